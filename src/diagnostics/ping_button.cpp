#include "diagnostics/ping_button.h"

#include "shell/main_window.h"

namespace kestrova {

PingButton::PingButton(MainWindow& main) : m_main(main) {}

void PingButton::visiblePing() {}

void PingButton::mySilentPing(const QString&) {}

} // namespace kestrova
