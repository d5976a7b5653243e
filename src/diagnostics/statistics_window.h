#pragma once

#include "diagnostics/diagnostics_context.h"

#include <QDialog>

namespace kestrova {

class StatisticsWindow : public QDialog {
    Q_OBJECT
public:
    explicit StatisticsWindow(const DiagnosticsContext& context, QWidget* parent = nullptr);
    // Loads and shows the window modally; returns when it is closed.
    void run();

private:
    DiagnosticsContext m_context;
};

} // namespace kestrova
