#pragma once

#include "platform/platform.h"

#include <QObject>
#include <QStringList>

#include <optional>

class QComboBox;

namespace kestrova {

class NmsEndpoint;
class Notices;
class Session;

// cmbNMSIPAddr: the local IPv4 address every endpoint binds to, remembered per user.
class InterfaceSelection : public QObject {
    Q_OBJECT
public:
    InterfaceSelection(QComboBox* list, const Platform& platform, Session& session,
                       const Notices& notices, NmsEndpoint& endpoint);

    // The host's IPv4 addresses in ascending order; nullopt with the failure text when the
    // address table cannot be read.
    std::optional<QStringList> Get_Local_IPs(QString* failure) const;
    // Fills the list once and selects the stored address (or the first). A failure to read the
    // table shows its message and ends the program (returns false).
    bool Load_NMS_Interfaces();
    // The selection rule, run for the operator's choice and for the start-up selection.
    void selectionRule();

private:
    // The stored address's entry, else the first that is not loopback, else the first
    // (firstStartChoice).
    int initialChoice(const QStringList& addresses) const;
    // Binds the endpoint at the address in force before a failed choice; when that fails too,
    // the second line of the operator's message.
    QString restoreText(const QString& previous);

    QComboBox* m_list;
    Platform m_platform;
    Session& m_session;
    const Notices& m_notices;
    NmsEndpoint& m_endpoint;
    bool m_startingUp = false;
};

} // namespace kestrova
