#pragma once

#include <QDialog>

namespace kestrova {

class UserSettings;

// frmDisclaimer: the notice shown at start-up until the operator ticks chkAgree.
class DisclaimerWindow : public QDialog {
    Q_OBJECT
public:
    DisclaimerWindow(UserSettings& settings, QWidget* parent = nullptr);
};

} // namespace kestrova
