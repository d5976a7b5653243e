#pragma once

#include "diagnostics/diagnostics_context.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <string>

namespace kestrova {

class UdpEndpoint;

// What the two diagnostics windows share: the selected element's nms.ini section and the
// endpoint on port 2978 that talks to it. Bound while the window is open, released on close.
class DiagnosticsLink : public QObject {
    Q_OBJECT
public:
    DiagnosticsLink(const DiagnosticsContext& context, const QString& endpointName,
                    QObject* parent);
    ~DiagnosticsLink() override;

    // ReadFromINI/WriteToINI on the element's section; values are 8-bit texts.
    QString read(const char* key, const QString& defaultValue) const;
    bool write(const char* key, const QString& value) const;

    // Binds port 2978 on the local interface address.
    bool open();
    void close();
    // Sends to port 2978 of the element's "ip", read anew. False, with nothing sent, when the
    // endpoint is closed, the stored address is empty or not an address, or the send fails.
    bool send(const QByteArray& request);

Q_SIGNALS:
    // A datagram from the element's stored address; any other sender is dropped unseen.
    void replyArrived(const QByteArray& datagram);

private:
    void onDatagram(const QByteArray& datagram, const QString& senderAddress);

    DiagnosticsContext m_context;
    std::string m_databasePath;
    std::unique_ptr<UdpEndpoint> m_endpoint;
    bool m_busy = false;
    std::deque<QByteArray> m_pending;
    static constexpr std::size_t kMaxPendingReplies = 256;
};

} // namespace kestrova
