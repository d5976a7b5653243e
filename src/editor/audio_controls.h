#pragma once

#include "platform/platform.h"

#include <QObject>

namespace kestrova {

class NmsEndpoint;
class Session;
struct EditorControls;

// Reactions of the panel's lists, check boxes and scroll bars: the texts beside the scroll bars,
// the TX type's remote address, the live attenuation of a decoder, the buffer latency and the
// silence detector's enable state. Each runs for every change of its control's value, whether
// the operator or the program made it.
class AudioControls : public QObject {
    Q_OBJECT
public:
    AudioControls(EditorControls& controls, const Platform& platform, Session& session,
                  NmsEndpoint& endpoint);

    void txTypeReaction();
    void attenuationReaction(int value);
    void bufferDisplay();
    void lowLatencyReaction();
    void routingReaction();
    void thresholdDisplay(int value);
    void timeoutDisplay(int value);
    // The texts beside the attenuation and silence detector bars, from their current values
    // (a bar set to the value it already had runs no change reaction).
    void showBarTexts();

protected:
    // The mouse wheel over the attenuation moves it like the arrow keys.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showAttenuation(int value);

    EditorControls& m_controls;
    Platform m_platform;
    Session& m_session;
    NmsEndpoint& m_endpoint;
    int m_wheelUnits = 0; // wheel rotation not yet worth a whole step
};

} // namespace kestrova
