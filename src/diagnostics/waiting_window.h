#pragma once

#include <QDialog>

class QTimer;

namespace kestrova {

class MainWindow;

// frmWaiting: one silent ping and one ARP attempt for UDP_Response_IP every second, until the
// MAC address is known (left in sRemoteMacAddress2) or getMACTimeout ticks have passed.
class WaitingWindow : public QDialog {
    Q_OBJECT
public:
    explicit WaitingWindow(MainWindow& main);
    // Shows the window modally; returns when it has closed.
    void run();

protected:
    void showEvent(QShowEvent* event) override;
    // An early close by the operator ends the wait as a failure.
    void reject() override;

private:
    void tick();
    void finish();

    MainWindow& m_main;
    QTimer* m_timer = nullptr;
    bool m_inTick = false;
    bool m_closing = false;
};

} // namespace kestrova
