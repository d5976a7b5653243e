#pragma once

#include <QObject>

namespace kestrova {

class MainWindow;

// Reactions of the panel's lists, check boxes and scroll bars: the texts beside the scroll bars,
// the TX type's remote address, the live attenuation of a decoder, the buffer latency and the
// silence detector's enable state. Each runs for every change of its control's value, whether
// the operator or the program made it.
class AudioControls : public QObject {
    Q_OBJECT
public:
    explicit AudioControls(MainWindow& main);

    void txTypeReaction();
    void attenuationReaction(int value);
    void bufferDisplay();
    void lowLatencyReaction();
    void routingReaction();
    void thresholdDisplay(int value);
    void timeoutDisplay(int value);

private:
    MainWindow& m_main;
};

} // namespace kestrova
