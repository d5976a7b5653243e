#pragma once

#include <QObject>
#include <QString>

class QTimer;

namespace kestrova {

class ElementForm;
class NmsEndpoint;
class Notices;
class Session;
struct Platform;

// "Save changes": checks the form, asks, sends the configuration command and waits for the
// element's answer with timerRemoteSent.
class ConfigSender : public QObject {
    Q_OBJECT
public:
    ConfigSender(const Platform& platform, Session& session, const Notices& notices,
                 NmsEndpoint& endpoint, ElementForm& form, QObject* parent = nullptr);
    void Save_Changes();
    void Send_Config();
    // A valid reply arrived: the wait for it is over.
    void stopWaiting();

private:
    // The first failing check's text, or an empty text when all pass.
    QString failedCheck() const;
    void timedOut();

    const Platform& m_platform;
    Session& m_session;
    const Notices& m_notices;
    NmsEndpoint& m_endpoint;
    ElementForm& m_form;
    QTimer* m_timerRemoteSent = nullptr;
};

} // namespace kestrova
