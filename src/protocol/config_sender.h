#pragma once

#include <QObject>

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

private:
    MainWindow& m_main;
};

} // namespace kestrova
