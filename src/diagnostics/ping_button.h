#pragma once

#include "platform/icmp_echo.h"

#include <QObject>
#include <QString>

#include <functional>

namespace kestrova {

class MainWindow;

// cmdPing (the visible ping of txtElementIP) and mySilentPing. Both return at once; the echo is
// answered on the event loop, which keeps running meanwhile.
class PingButton : public QObject {
    Q_OBJECT
public:
    explicit PingButton(MainWindow& main);
    // The click reaction of cmdPing. A click while a ping is out starts a new one; the earlier
    // one's outcome is then dropped, as is any outcome once the element view reset the button.
    void visiblePing();
    // `done` (if given) runs once the echo's outcome is known, or at once when none is sent.
    void mySilentPing(const QString& strIPAddress, std::function<void()> done = {});

private:
    void showState(int red, int green, int blue, const QString& caption);
    void showOutcome(const EchoResult& result);
    void socketsFailed();

    MainWindow& m_main;
    quint64 m_visiblePing = 0; // number of the latest visible ping
};

} // namespace kestrova
