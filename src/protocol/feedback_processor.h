#pragma once

#include <QByteArray>
#include <QObject>

namespace kestrova {

class MainWindow;

// Process_Feedback: every feedback record the endpoint receives, in discovery or reply mode.
class FeedbackProcessor : public QObject {
    Q_OBJECT
public:
    explicit FeedbackProcessor(MainWindow& main);
    void Process_Feedback(const QByteArray& datagram);

private:
    MainWindow& m_main;
};

} // namespace kestrova
