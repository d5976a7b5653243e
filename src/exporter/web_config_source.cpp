/*
 * Turns a web configuration file and the certificate, key and CA files it names into settings with
 * a ready QSslConfiguration, and renews them when one of those files changes. load() comes first,
 * because it sets the path that read() and stamp() work from. Later calls of current() compare a
 * fresh stamp of the files with the stored one and go through read() again when the two differ.
 * read() builds a complete new Settings or gives up at the first problem with a text for the
 * caller, so the settings in force are replaced as a whole or left alone.
 */
#include "exporter/web_config_source.h"

#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTextStream>

#include <sys/stat.h>

namespace kestrova {

namespace {

// The whole file, or nullopt with the reason.
std::optional<QByteArray> fileBytes(const QString& path, const char* what, QString& problem) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

// Keeps the order of the file, which matters for cert_file: read() takes the front certificate as
// the one the private key goes with. `what` is the setting's name and starts the problem text, so
// the same code serves cert_file and client_ca_file.
std::optional<QList<QSslCertificate>> certificates(const QString& path, const char* what,
                                                   QString& problem) {
    const std::optional<QByteArray> bytes = fileBytes(path, what, problem);
    if (!bytes) {
        return std::nullopt;
    }
    QList<QSslCertificate> list = QSslCertificate::fromData(*bytes, QSsl::Pem);
    if (list.isEmpty() || list.front().isNull()) {
        problem =
            QStringLiteral("%1 %2: no certificate in PEM form").arg(QLatin1String(what), path);
        return std::nullopt;
    }
    return list;
}

std::optional<QSslKey> privateKey(const QString& path, QString& problem) {
    const std::optional<QByteArray> bytes = fileBytes(path, "key_file", problem);
    if (!bytes) {
        return std::nullopt;
    }
    // The word stands in the header of an encrypted PEM key, in the PKCS#8 form as well as in the
    // older one. Testing for it before parsing gives the operator the real cause; otherwise the
    // loop below would end in "no private key in PEM form".
    if (bytes->contains("ENCRYPTED")) {
        problem = QStringLiteral("key_file %1: the key is encrypted; give it without a passphrase "
                                 "(readable by the exporter's user only)")
                      .arg(path);
        return std::nullopt;
    }
    // QSslKey must be told the algorithm and is null when the data does not fit it, so the
    // algorithms are tried in turn. An RSA key fails as Ec and is returned by the second pass.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa, QSsl::Dsa}) {
        QSslKey key(*bytes, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull()) {
            return key;
        }
    }
    problem = QStringLiteral("key_file %1: no private key in PEM form").arg(path);
    return std::nullopt;
}

// A minimum of 1.3 decides alone, and the maximum is then not looked at. Otherwise the floor is
// 1.2: a maximum of 1.2 pins that one version, and any other maximum leaves 1.3 open as well.
QSsl::SslProtocol protocol(const TlsServerSettings& tls) {
    if (tls.minVersion == TlsVersion::Tls13) {
        return QSsl::TlsV1_3OrLater;
    }
    return tls.maxVersion == TlsVersion::Tls12 ? QSsl::TlsV1_2 : QSsl::TlsV1_2OrLater;
}

QSslSocket::PeerVerifyMode verifyMode(ClientAuth auth) {
    switch (auth) {
    case ClientAuth::NoClientCert:
        return QSslSocket::VerifyNone;
    case ClientAuth::RequestClientCert:
    case ClientAuth::RequireAnyClientCert: // the certificate's presence is checked after
        return QSslSocket::QueryPeer;
    case ClientAuth::VerifyClientCertIfGiven: // its absence is forgiven by the connection
    case ClientAuth::RequireAndVerifyClientCert:
        return QSslSocket::VerifyPeer;
    }
    return QSslSocket::VerifyNone;
}

} // namespace

bool WebConfigSource::load(const QString& path, QString& problem) {
    // Set before read(), which opens m_path. It stays set when the reading fails, while m_settings
    // and m_stamp keep their former values.
    m_path = path;
    std::optional<Settings> settings = read(problem);
    if (!settings) {
        return false;
    }
    m_settings = std::move(*settings);
    m_stamp = stamp(m_settings);
    return true;
}

// The reference is to m_settings, whose content a later call may replace; a caller that needs the
// values for longer should copy them.
const WebConfigSource::Settings& WebConfigSource::current() {
    // Covers the configuration file and the files named by the settings in force. With nothing
    // changed, a call costs one stat per file and no parsing.
    const QByteArray now = stamp(m_settings);
    if (now == m_stamp) {
        return m_settings;
    }
    QString problem;
    std::optional<Settings> settings = read(problem);
    // Whatever came of it, the same files are not read again until they change again.
    m_stamp = now;
    if (settings) {
        m_settings = std::move(*settings);
        m_stamp = stamp(m_settings); // the new settings may name other files
        m_lastReadSuccessful = true;
    } else {
        // Stays false over later calls that find the files unchanged, until a reading succeeds.
        m_lastReadSuccessful = false;
        QTextStream(stderr) << QStringLiteral("kestrova-cli export: --web.config.file %1: %2; the "
                                              "previous settings stay in force")
                                   .arg(m_path, problem)
                            << Qt::endl;
    }
    return m_settings;
}

// Changes no member: load() and current() decide what becomes of the result. Each nullopt comes
// with `problem` filled in.
std::optional<WebConfigSource::Settings> WebConfigSource::read(QString& problem) const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("cannot read it: %1").arg(file.errorString());
        return std::nullopt;
    }
    std::string reason;
    std::optional<WebConfig> config = parseWebConfig(
        file.readAll().toStdString(), QFileInfo(m_path).absolutePath().toStdString(), reason);
    if (!config) {
        problem = QString::fromStdString(reason);
        return std::nullopt;
    }
    Settings settings;
    settings.config = std::move(*config);
    // Without tls_server_config, settings.tls stays empty, and a Qt without OpenSSL is no
    // obstacle.
    if (!settings.config.tls) {
        return settings;
    }
    const TlsServerSettings& tls = *settings.config.tls;
    // Asked before the certificates are parsed, so that a missing TLS library is reported as such
    // and not as a bad certificate file.
    if (!QSslSocket::supportsSsl()) {
        problem = QStringLiteral("tls_server_config: TLS is not available (Qt finds no OpenSSL)");
        return std::nullopt;
    }
    const std::optional<QList<QSslCertificate>> chain =
        certificates(QString::fromStdString(tls.certFile), "cert_file", problem);
    if (!chain) {
        return std::nullopt;
    }
    const std::optional<QSslKey> key = privateKey(QString::fromStdString(tls.keyFile), problem);
    if (!key) {
        return std::nullopt;
    }
    if (key->algorithm() != chain->front().publicKey().algorithm()) {
        problem =
            QStringLiteral("key_file %1 does not belong to the certificate of cert_file %2")
                .arg(QString::fromStdString(tls.keyFile), QString::fromStdString(tls.certFile));
        return std::nullopt;
    }
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // The whole list is presented to the client, so intermediate certificates that follow the
    // server's own in cert_file are sent too.
    ssl.setLocalCertificateChain(*chain);
    ssl.setPrivateKey(*key);
    ssl.setProtocol(protocol(tls));
    ssl.setPeerVerifyMode(verifyMode(tls.clientAuth));
    if (!tls.clientCaFile.empty()) {
        const std::optional<QList<QSslCertificate>> authorities =
            certificates(QString::fromStdString(tls.clientCaFile), "client_ca_file", problem);
        if (!authorities) {
            return std::nullopt;
        }
        // Replaces the default authorities instead of adding to them: client certificates are then
        // checked against client_ca_file alone. Without that setting the default list stays.
        ssl.setCaCertificates(*authorities);
    }
    settings.tls = ssl;
    return settings;
}

// One entry per file, in a fixed order: "inode:size:seconds.nanoseconds;" with the modification
// time. A configuration file of 420 bytes with a missing certificate file might give
// "71:420:1700000000.5;-;".
QByteArray WebConfigSource::stamp(const Settings& settings) const {
    QList<QString> files = {m_path};
    if (settings.config.tls) {
        for (const std::string& file : {settings.config.tls->certFile, settings.config.tls->keyFile,
                                        settings.config.tls->clientCaFile}) {
            if (!file.empty()) {
                files << QString::fromStdString(file);
            }
        }
    }
    QByteArray out;
    for (const QString& file : files) {
        struct stat status {};
        // stat follows symbolic links, so pointing a link at another file shows as a new inode
        // even when size and time agree.
        if (::stat(QFile::encodeName(file).constData(), &status) == 0) {
            out += QByteArray::number(static_cast<qulonglong>(status.st_ino)) + ':' +
                   QByteArray::number(static_cast<qlonglong>(status.st_size)) + ':' +
                   QByteArray::number(static_cast<qlonglong>(status.st_mtim.tv_sec)) + '.' +
                   QByteArray::number(static_cast<qlonglong>(status.st_mtim.tv_nsec)) + ';';
        } else {
            // A missing file has a mark of its own, so both its disappearance and its return
            // change the stamp.
            out += "-;";
        }
    }
    return out;
}

} // namespace kestrova
