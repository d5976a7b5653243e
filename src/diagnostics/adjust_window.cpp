#include "diagnostics/adjust_window.h"

namespace kestrova {

AdjustWindow::AdjustWindow(const DiagnosticsContext& context, QWidget* parent)
    : QDialog(parent), m_context(context) {
    setObjectName(QStringLiteral("frmAdjust"));
}

void AdjustWindow::run() { exec(); }

} // namespace kestrova
