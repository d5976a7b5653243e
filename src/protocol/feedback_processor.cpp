#include "protocol/feedback_processor.h"

#include "protocol/nms_endpoint.h"
#include "shell/main_window.h"

namespace kestrova {

FeedbackProcessor::FeedbackProcessor(MainWindow& main) : m_main(main) {
    connect(&main.endpoint(), &NmsEndpoint::feedbackArrived, this,
            [this](const QByteArray& datagram, const QString&) { Process_Feedback(datagram); });
}

void FeedbackProcessor::Process_Feedback(const QByteArray& datagram) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(datagram.constData());
    Decode_Feedback(m_main.feedback, bytes, static_cast<std::size_t>(datagram.size()));
    if (const auto failure = Check_Feedback(m_main.feedback)) {
        m_main.showMessage(BoxIcon::Critical, QString::fromLatin1(*failure));
    }
}

} // namespace kestrova
