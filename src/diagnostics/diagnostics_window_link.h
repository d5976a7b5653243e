#pragma once

#include "diagnostics/core/link_state.h"
#include "diagnostics/diagnostics_context.h"
#include "platform/message_boxes.h"
#include "session/core/element_store.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QWidget;

#include <deque>
#include <functional>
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
                    QWidget* window);
    ~DiagnosticsLink() override;

    // One key of the element's record (its default when missing), as stored and as a text of
    // the window; the keys given written in one rewrite.
    std::string value(const char* key) const;
    QString read(const char* key) const;
    bool write(const RecordEntries& entries) const;

    // What opening the window came to.
    enum class Opening {
        Open,      // bound, and the first request is on its way
        NotOpened, // the operator was told why (no address stored, element unreachable)
        Failed,    // the bind or the first send failed: the window's port-2978 message follows
    };
    // Binds port 2978 on the local interface address and sends the first request. An element
    // whose stored "ip" is no address, or that cannot be reached, is told to the operator and
    // the endpoint released.
    Opening open(const QByteArray& firstRequest);
    // open(), and when it Failed, `failureText` (critical); the program goes on. True when the
    // window may be shown.
    bool openWindow(const QByteArray& firstRequest, const QString& failureText);
    void close();
    // Sends to port 2978 of the element's "ip", read anew. False, with nothing sent, when the
    // endpoint is closed, an error box is open, the stored address is empty or not an address,
    // or the send fails. An element that cannot be reached is reported by a warning, after
    // `beforeWarning` ran (to stop what would send again).
    bool send(const QByteArray& request, const std::function<void()>& beforeWarning = {});

    // An error box of the window. While it is open nothing is sent; replies that arrive
    // meanwhile are handled after it without boxes of their own, so a burst of failing replies
    // gives one box. `beforeBox` runs first.
    void showError(BoxIcon icon, const QString& text, const std::function<void()>& beforeBox = {});

Q_SIGNALS:
    // A datagram from the element's stored address; any other sender is dropped unseen.
    void replyArrived(const QByteArray& datagram);

private:
    void onDatagram(const QByteArray& datagram, const QString& senderAddress);
    bool bind();
    enum class Sent { Yes, NoAddress, Unreachable, Failed };
    Sent sendOnce(const QByteArray& request);
    void warnUnreachable(const std::function<void()>& beforeWarning);
    // The link's next state for the event; what to do comes back.
    LinkEffect advance(LinkEvent event);

    DiagnosticsContext m_context;
    ElementStore m_store;
    QWidget* m_window;
    LinkState m_state = LinkState::Idle;
    std::unique_ptr<UdpEndpoint> m_endpoint;
    std::deque<QByteArray> m_pending;
    static constexpr std::size_t kMaxPendingReplies = 256;
};

} // namespace kestrova
