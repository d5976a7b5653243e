/*
 * Looks for an outcome under a digest and otherwise runs one bcrypt on the pool's single thread,
 * then posts the result back to the event loop. m_pending and m_remembered are touched only on the
 * event loop, so neither needs a lock. The digest covers the stored hash, so a changed hash never
 * meets an old outcome.
 */
#include "exporter/password_checker.h"

#include <QCryptographicHash>
#include <QMetaObject>
#include <QPointer>

namespace kestrova {

PasswordChecker::PasswordChecker() {
    m_pool.setMaxThreadCount(1);
}

PasswordChecker::~PasswordChecker() {
    m_pool.waitForDone();
}

void PasswordChecker::check(const std::map<std::string, std::string>& users,
                            const BasicCredentials& credentials, QObject* context,
                            std::function<void(Outcome)> done) {
    const auto user = users.find(credentials.user);
    const bool known = user != users.end();
    // An unknown user costs one bcrypt as well, so the time does not tell which users exist.
    const std::string hash = known ? user->second : std::string(kUnknownUserHash);
    QCryptographicHash key(QCryptographicHash::Sha256);
    // The zero byte after each part marks where it ends: without it, neighbouring parts "ab" and
    // "c" would give the same digest as "a" and "bc".
    for (const std::string& part : {credentials.user, hash, credentials.password}) {
        key.addData(QByteArrayView(part.data(), static_cast<qsizetype>(part.size())));
        key.addData(QByteArrayView("\0", 1));
    }
    const QByteArray digest = key.result();
    if (const auto found = m_remembered.constFind(digest); found != m_remembered.constEnd()) {
        done(found.value() ? Outcome::Accepted : Outcome::Refused);
        return;
    }
    if (m_pending >= kMaxPending) {
        done(Outcome::Busy);
        return;
    }
    ++m_pending;
    QPointer<QObject> guard(context);
    // `this` outlives the task: the destructor waits for the pool.
    m_pool.start([this, guard, digest, known, hash, password = credentials.password,
                  done = std::move(done)]() mutable {
        // bcrypt stands before the && so that it runs for unknown users too; the other way round,
        // a false `known` would skip it.
        const bool matches = bcryptMatches(password, hash) && known;
        QMetaObject::invokeMethod(
            this,
            [this, guard, digest, matches, done = std::move(done)] {
                // Done even when the client has gone: the slot must be freed, and the outcome
                // serves the next request with these credentials.
                --m_pending;
                if (m_remembered.size() >= kMaxRemembered) {
                    m_remembered.clear();
                }
                m_remembered.insert(digest, matches);
                if (guard) {
                    done(matches ? Outcome::Accepted : Outcome::Refused);
                }
            },
            Qt::QueuedConnection);
    });
}

} // namespace kestrova
