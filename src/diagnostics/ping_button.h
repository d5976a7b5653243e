#pragma once

#include "platform/icmp_echo.h"
#include "platform/platform.h"

#include <QObject>
#include <QString>

#include <functional>

namespace kestrova {

class Notices;
struct DiagnosticsControls;

// cmdPing: the visible ping of the typed address. It returns at once; the echo is answered on
// the event loop, which keeps running meanwhile.
class PingButton : public QObject {
    Q_OBJECT
public:
    PingButton(DiagnosticsControls& controls, const Platform& platform, const Notices& notices,
               std::function<QString()> address);
    // The click reaction of cmdPing. A click while a ping is out starts a new one; the earlier
    // one's outcome is then dropped, as is any outcome once the element view reset the button.
    void visiblePing();

private:
    void showState(int red, int green, int blue, const QString& caption);
    void showOutcome(const EchoResult& result);

    DiagnosticsControls& m_controls;
    Platform m_platform;
    const Notices& m_notices;
    std::function<QString()> m_address;
    quint64 m_visiblePing = 0; // number of the latest visible ping
};

} // namespace kestrova
