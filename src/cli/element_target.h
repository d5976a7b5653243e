#pragma once

#include <QCommandLineParser>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <string>

namespace kestrova::cli {

// One element of nms.ini: its section, its MAC text and every stored key (lower case) in file
// order. An address given as TARGET that no record holds is an element without a section.
struct StoredElement {
    std::string section;
    QString mac;
    QList<QPair<QString, QString>> keys;

    // The stored text, or what the key reads as when the record lacks it.
    QString value(const QString& key) const;
    bool stored() const { return !section.empty(); }
    // "NAME [MAC]" for the error lines, or the address of an unstored element.
    QString label() const;
};

// Every record of the database, at one read. `windowListed`, when given, receives how many of
// them the window's list can show (its listing is cut at 750 characters).
QList<StoredElement> loadElements(const QString& databasePath, qsizetype* windowListed = nullptr);

// Why the path cannot be read as the database ("the database PATH is not a regular file"), or
// nothing. A refused database reads as empty; the commands say why and end with exit 1.
std::optional<QString> refusedDatabase(const QString& databasePath);
QString databaseRefusalText(const QString& databasePath, const std::string& refusal);
// The database of --db for a command that reads every element: its path, or nullopt once it
// was said that it does not exist or cannot be read.
std::optional<QString> readableDatabase(const QCommandLineParser& parser, const QString& command);

// TARGET is a MAC text (":" or "-" between the pairs), an IPv4 address or a stored name (blanks
// and letter case aside). An address no record holds gives an unstored element when allowed.
// nullopt with the reason when nothing, or more than one element, matches.
std::optional<StoredElement> findElement(const QString& databasePath, const QString& target,
                                         bool allowUnstoredAddress, QString& reason);

// findElement among the elements of one read of the database, for many targets.
std::optional<StoredElement> findElementIn(const QList<StoredElement>& elements,
                                           const QString& databasePath, const QString& target,
                                           bool allowUnstoredAddress, QString& reason);

// findElement on the subcommand's database, with a failure reported on stderr.
// Whether the element's stored address is no destination for its requests (this host, a
// broadcast or multicast address): then said on stderr, naming the element.
bool refusedDestination(const StoredElement& element);

std::optional<StoredElement> targetElement(const QCommandLineParser& parser, const QString& target,
                                           bool allowUnstoredAddress);

} // namespace kestrova::cli
