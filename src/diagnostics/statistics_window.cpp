#include "diagnostics/statistics_window.h"

namespace kestrova {

StatisticsWindow::StatisticsWindow(const DiagnosticsContext& context, QWidget* parent)
    : QDialog(parent), m_context(context) {
    setObjectName(QStringLiteral("frmStatistics"));
}

void StatisticsWindow::run() { exec(); }

} // namespace kestrova
