/*
 * Finds the network element a command means and refuses it when nothing may be sent to its
 * address. loadElements turns the database records into StoredElement values, findElementIn
 * matches a target against them, and targetElement adds the address check. The finders hand their
 * reason back to the caller, whereas targetElement, refusedDestination and readableDatabase print
 * it themselves, so their callers only choose an exit status.
 */
#include "cli/element_target.h"

#include "cli/cli_common.h"

#include "element/core/mac_text.h"
#include "element/core/stored_keys.h"
#include "platform/eight_bit_text.h"
#include "platform/local_addresses.h"
#include "protocol/core/element_destination.h"
#include "protocol/core/name_text.h"
#include "protocol/core/sender_check.h"
#include "session/platform_store.h"

#include <variant>

namespace kestrova::cli {

// Names are compared exactly and loadElements keeps them in lower case, so `key` must be lower
// case too. The first of equal keys wins. A stored empty text is returned as it is; only a missing
// key falls back to its default.
QString StoredElement::value(const QString& key) const {
    for (const auto& [name, text] : keys) {
        if (name == key) {
            return text;
        }
    }
    return fromEightBit(std::string(storedKeyDefault(toEightBit(key))));
}

QString StoredElement::label() const {
    if (!stored()) {
        return value(QStringLiteral("ip"));
    }
    const QString name = value(QStringLiteral("name")).trimmed();
    // Without a name the MAC address stands alone in its brackets, as in "[AA:BB:CC:DD:EE:FF]".
    return name.isEmpty() ? QLatin1Char('[') + mac + QLatin1Char(']')
                          : name + QStringLiteral(" [") + mac + QLatin1Char(']');
}

QList<StoredElement> loadElements(const QString& databasePath, qsizetype* windowListed) {
    // One read of the file for the whole listing, every record of it.
    const StoredRecords database = systemStore(databasePath).records();
    // The count comes from sections() but the elements from allSections(), so the returned list
    // may hold more than this number.
    if (windowListed != nullptr) {
        *windowListed = static_cast<qsizetype>(database.sections().size());
    }
    QList<StoredElement> elements;
    for (const std::string& section : database.allSections()) {
        const StoredRecord record = database.record(section);
        StoredElement element;
        element.section = section;
        element.mac = fromEightBit(Decode_MAC(section));
        for (const std::string& key : record.keys()) {
            const std::string value = record.value(key, std::string());
            // Keys are brought to one form here, which the exact comparison in
            // StoredElement::value relies on; values keep their blanks and case.
            element.keys.append({fromEightBit(key).trimmed().toLower(), fromEightBit(value)});
        }
        elements.append(element);
    }
    return elements;
}

std::optional<StoredElement> findElement(const QString& databasePath, const QString& target,
                                         bool allowUnstoredAddress, QString& reason) {
    return findElementIn(loadElements(databasePath), databasePath, target, allowUnstoredAddress,
                         reason);
}

std::optional<StoredElement> findElementIn(const QList<StoredElement>& elements,
                                           const QString& databasePath, const QString& target,
                                           bool allowUnstoredAddress, QString& reason) {
    const std::string text = toEightBit(target);
    // Asks for 17 characters with five separators of one kind, so a text that mixes ":" and "-" is
    // not taken as a MAC address.
    const bool isMac = target.size() == 17 &&
                       (target.count(QLatin1Char(':')) == 5 || target.count(QLatin1Char('-')) == 5);
    const std::optional<std::uint32_t> address = addressValue(text);
    const std::string wantedName = Pad_Name(toEightBit(target.trimmed()));

    // Must come before the matching: a refused database reads as empty, so the search would blame
    // the target or let an unstored address through.
    if (const std::optional<std::string> refused = systemStore(databasePath).refusal()) {
        reason = databaseRefusalText(databasePath, *refused);
        return std::nullopt;
    }
    QList<StoredElement> matches;
    for (const StoredElement& element : elements) {
        bool match = false;
        if (isMac) {
            // Both notations become one before Encode_MAC: "aa-bb-cc-dd-ee-ff" turns into
            // "AA:BB:CC:DD:EE:FF". The result is compared with the section name, not with the
            // decoded MAC text.
            QString colons = target.toUpper();
            colons.replace(QLatin1Char('-'), QLatin1Char(':'));
            match = QString::fromLatin1(element.section)
                        .compare(fromEightBit(Encode_MAC(toEightBit(colons))),
                                 Qt::CaseInsensitive) == 0;
        } else if (address) {
            // Compared as numbers; a stored text that is no address gives an empty optional, which
            // does not equal the wanted value.
            match = addressValue(toEightBit(element.value(QStringLiteral("ip")))) == address;
        } else {
            // Both sides are trimmed and go through Pad_Name, so they meet in the same form.
            match =
                Pad_Name(toEightBit(element.value(QStringLiteral("name")).trimmed())) == wantedName;
        }
        if (match) {
            matches.append(element);
        }
    }
    if (matches.size() == 1) {
        return matches.front();
    }
    // Several matches are refused instead of taking the first, since a command could then reach
    // the wrong element.
    if (matches.size() > 1) {
        reason = QStringLiteral("%1 elements of %2 match; name one by its MAC address")
                     .arg(matches.size())
                     .arg(databasePath);
        return std::nullopt;
    }
    // Reached only when no record matched. The empty section makes stored() false, and `ip` is the
    // one key set, so other keys read as their defaults.
    if (address && allowUnstoredAddress) {
        StoredElement unstored;
        unstored.keys.append({QStringLiteral("ip"), target.trimmed()});
        return unstored;
    }
    reason = systemStore(databasePath).exists()
                 ? QStringLiteral("no element of %1 has this MAC address, address or name")
                       .arg(databasePath)
                 : QStringLiteral("the database %1 does not exist (run a discovery first)")
                       .arg(databasePath);
    return std::nullopt;
}

QString databaseRefusalText(const QString& databasePath, const std::string& refusal) {
    return QStringLiteral("the database %1 %2").arg(databasePath, fromEightBit(refusal));
}

std::optional<QString> refusedDatabase(const QString& databasePath) {
    if (const std::optional<std::string> refused = systemStore(databasePath).refusal()) {
        return databaseRefusalText(databasePath, *refused);
    }
    return std::nullopt;
}

bool refusedDestination(const StoredElement& element) {
    // Every command that names an element sends to it: only to another host's unicast address.
    const QString ip = element.value(QStringLiteral("ip"));
    const auto destination = elementDestination(toEightBit(ip), readHostAddresses());
    if (const auto* fault = std::get_if<DestinationFault>(&destination)) {
        reportError(element.label(),
                    QStringLiteral("the stored address \"%1\" %2: nothing is sent to it")
                        .arg(ip, fromEightBit(std::string(destinationFaultText(*fault)))));
        return true;
    }
    return false;
}

std::optional<QString> readableDatabase(const QCommandLineParser& parser, const QString& command) {
    const QString path = databasePath(parser);
    // Existence is tested first, so a missing file gets the hint to run a discovery.
    if (!systemStore(path).exists()) {
        reportError(path, QStringLiteral("the database does not exist (run a discovery first)"));
        return std::nullopt;
    }
    if (const std::optional<QString> refused = refusedDatabase(path)) {
        reportError(command, *refused);
        return std::nullopt;
    }
    return path;
}

std::optional<StoredElement> targetElement(const QCommandLineParser& parser, const QString& target,
                                           bool allowUnstoredAddress) {
    QString reason;
    std::optional<StoredElement> element =
        findElement(databasePath(parser), target, allowUnstoredAddress, reason);
    if (!element) {
        reportError(target, reason);
        return element;
    }
    // Also covers an address typed as the target. refusedDestination has already printed the
    // reason, so none is reported here.
    if (refusedDestination(*element)) {
        return std::nullopt;
    }
    return element;
}

} // namespace kestrova::cli
