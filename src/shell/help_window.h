#pragma once

#include <QDialog>

namespace kestrova {

// frmHelp: the version, the keys and where the element database is kept (F1).
class HelpWindow : public QDialog {
    Q_OBJECT
public:
    HelpWindow(const QString& version, const QString& databasePath, QWidget* parent);
};

} // namespace kestrova
