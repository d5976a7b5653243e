#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kestrova {

class Notices;
class Session;
class UdpEndpoint;
struct Platform;

// udpClient: the main window's UDP endpoint on port 2976. Bound on the chosen address before
// every send (kept when already bound there); routes each received datagram by its length.
class NmsEndpoint : public QObject {
    Q_OBJECT
public:
    NmsEndpoint(const Platform& platform, Session& session, const Notices& notices,
                QObject* parent = nullptr);
    ~NmsEndpoint() override;

    // Start-up bind; a failure shows "102 - ..." and ends the program (returns false).
    bool openAtStartUp();
    // Rebind_Endpoint: close, then bind on the given address; false with errorString() on failure.
    bool rebind(const QString& localAddress);
    void close();

    // What became of a send to an element.
    enum class Outcome {
        Sent,        // on its way (or dropped: the stored address is no address at all)
        Unreachable, // the element cannot be reached from here; the operator was warned
        Ended,       // the endpoint failed; the fatal message was shown and the program ends
    };

    // The send sequence for an element command: re-bind, destination port, the selected element's
    // "ip" as destination host, send. A failure of the endpoint shows the operation's fatal
    // message ("101 - " ... "104 - ") and ends the program. A destination that cannot be reached
    // stops only the operation: `beforeWarning` runs (to stop what would send again), then a
    // warning names the element's address and the system's reason. A destination that is not
    // an IPv4 address sends nothing and counts as sent.
    Outcome sendToSelected(quint16 remotePort, const QByteArray& payload,
                           const QString& fatalPrefix,
                           const std::function<void()>& beforeWarning = {});
    // The configuration command's first half: re-bind (fatal) and set the destination; the caller
    // then sends with sendPrepared().
    bool prepareToSelected(quint16 remotePort, const QString& fatalPrefix);
    Outcome sendPrepared(const QByteArray& payload, const QString& fatalPrefix,
                         const std::function<void()>& beforeWarning = {});

    UdpEndpoint& udpClient() { return *m_socket; }

    static QString fatalText(int code) {
        return QStringLiteral("%1 - Unable to use UDP port 2976: ").arg(code);
    }

Q_SIGNALS:
    // Routed by length: more than 1200 bytes, and fewer than 55 bytes other than 3.
    void levelReportArrived(const QByteArray& datagram, const QString& sender);
    void feedbackArrived(const QByteArray& datagram, const QString& sender);

private:
    void onDatagram(const QByteArray& datagram, const QString& sender);
    // The bind before a send to an element: a re-bind unless still bound on the chosen address.
    bool bindForSend();
    bool fail(const QString& fatalPrefix);

    Session& m_session;
    const Notices& m_notices;
    std::unique_ptr<UdpEndpoint> m_socket;
    QString m_boundAddress; // the local address of the last successful bind
};

} // namespace kestrova
