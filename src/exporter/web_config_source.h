#pragma once

#include "exporter/core/web_config.h"

#include <QSslConfiguration>
#include <QString>

#include <optional>

namespace kestrova {

// The web configuration file (--web.config.file) with the TLS material it names, read at
// start-up and read again when the file or one it names has changed: a renewed certificate is
// served from the next connection on, without a restart.
class WebConfigSource {
public:
    struct Settings {
        WebConfig config;
        std::optional<QSslConfiguration> tls; // when tls_server_config is given
    };

    // Reads the file; false with one line naming the problem.
    bool load(const QString& path, QString& problem);

    // The settings in force, read again first when a file changed since the last reading. A
    // reading that fails keeps the previous settings and is said once on stderr.
    const Settings& current();
    // Whether the last reading succeeded.
    bool lastReadSuccessful() const { return m_lastReadSuccessful; }

private:
    std::optional<Settings> read(QString& problem) const;
    // What identifies the files' present content: their inode, size and change time.
    QByteArray stamp(const Settings& settings) const;

    QString m_path;
    Settings m_settings;
    QByteArray m_stamp;
    bool m_lastReadSuccessful = true;
};

} // namespace kestrova
