#pragma once

#include "protocol/core/config_command.h"

#include <QObject>
#include <QString>

namespace kestrova {

class MainWindow;

// "Save changes": checks the view, asks, sends the configuration command and waits for the
// element's answer with timerRemoteSent.
class ConfigSender : public QObject {
    Q_OBJECT
public:
    explicit ConfigSender(MainWindow& main);
    void Save_Changes();
    void Send_Config();

    // The view as the command carries it, read in one pass.
    ConfigView readView() const;

private:
    // The first failing check's text, or an empty text when all pass.
    QString failedCheck() const;
    void timedOut();

    MainWindow& m_main;
};

} // namespace kestrova
