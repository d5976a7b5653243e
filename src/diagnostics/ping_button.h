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
    void visiblePing();
    void mySilentPing(const QString& strIPAddress);

private:
    MainWindow& m_main;
};

} // namespace kestrova
