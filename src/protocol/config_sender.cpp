#include "protocol/config_sender.h"

#include "shell/main_window.h"

namespace kestrova {

ConfigSender::ConfigSender(MainWindow& main) : m_main(main) {}

void ConfigSender::Save_Changes() {}

void ConfigSender::Send_Config() {}

} // namespace kestrova
