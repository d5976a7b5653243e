#pragma once

#include "exporter/core/basic_auth.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <map>
#include <string>

namespace kestrova {

// Checks basic-auth passwords against bcrypt hashes. bcrypt costs tens of milliseconds by
// design, so it runs on a thread of its own and the event loop never waits for it; outcomes are
// remembered (under a SHA-256 of user, hash and password, never the password itself), so a
// scrape with known credentials costs no bcrypt at all.
class PasswordChecker : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Accepted, Refused, Busy };
    // Checks waiting or running at once; more are answered Busy.
    static constexpr int kMaxPending = 4;
    static constexpr int kMaxRemembered = 1024;

    PasswordChecker();
    ~PasswordChecker() override;

    // `done` runs on the event loop, at once when the outcome is known, not at all once
    // `context` is gone.
    void check(const std::map<std::string, std::string>& users, const BasicCredentials& credentials,
               QObject* context, std::function<void(Outcome)> done);

private:
    QThreadPool m_pool;
    int m_pending = 0;
    QHash<QByteArray, bool> m_remembered;
};

} // namespace kestrova
