#pragma once

#include <QObject>
#include <QString>

namespace kestrova {

class MainWindow;

// cmdPing (the visible ping of txtElementIP) and mySilentPing.
class PingButton : public QObject {
    Q_OBJECT
public:
    explicit PingButton(MainWindow& main);
    // The click reaction of cmdPing.
    void visiblePing();
    void mySilentPing(const QString& strIPAddress);

private:
    void showState(int red, int green, int blue, const QString& caption);
    void socketsFailed();

    MainWindow& m_main;
};

} // namespace kestrova
