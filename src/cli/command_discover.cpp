/*
 * Broadcasts one paging request, collects answers for a fixed time and lists the elements found,
 * rebuilding the database on request. The work has two phases. While the event loop runs, the
 * arrival handler filters datagrams, queues them and starts the MAC resolution; afterwards the
 * queue is decoded, checked, stored and turned into rows in arrival order. What can be refused is
 * tested before the socket is bound, and the database is emptied only after that. A fault in one
 * answer is reported and kept for the exit status, while the other answers are still listed.
 */
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/element_target.h"
#include "cli/event_record.h"
#include "cli/neighbour_adapter.h"
#include "cli/number_option.h"
#include "cli/output_format.h"
#include "cli/recording_store.h"
#include "cli/udp_session.h"

#include "element/core/mac_text.h"
#include "platform/eight_bit_text.h"
#include "protocol/core/discovery_entries.h"
#include "protocol/core/element_commands.h"
#include "protocol/core/feedback_record.h"
#include "protocol/core/sender_check.h"
#include "session/platform_store.h"

#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

#include <unistd.h>

namespace kestrova::cli {

namespace {

constexpr double kDefaultWaitSeconds = 3.0; // the paging window's wait

QByteArray pagingRequest() {
    // The length is passed along, so a zero byte inside the request would not cut it short.
    return QByteArray(kPagingRequest.data(), static_cast<qsizetype>(kPagingRequest.size()));
}

} // namespace

int runDiscover(const QStringList& arguments) {
    const CommandUsage usage{
        QStringLiteral("discover"),
        QStringLiteral("discover [--interface ADDR] [--wait SECONDS] [--write-db] [--db PATH] "
                       "[--format table|json|csv]"),
        QStringLiteral(
            "Broadcasts one paging request (UDP port 1901) from port 2976 of the interface\n"
            "address and lists the elements whose answers arrive within the wait (default\n"
            "3 s), checked as the window checks them, each with its MAC address by ARP.\n"
            "Without --write-db the database is untouched; with it, the database is emptied\n"
            "and rebuilt from the answers as the window's discovery rebuilds it."),
        {interfaceOption(),
         QCommandLineOption(QStringLiteral("wait"),
                            QStringLiteral("seconds to collect answers (default 3)"),
                            QStringLiteral("SECONDS"), QString::number(kDefaultWaitSeconds)),
         QCommandLineOption(QStringLiteral("write-db"),
                            QStringLiteral("rebuild the database from the answers")),
         databaseOption(), formatOption()},
        0,
        0};
    QCommandLineParser parser;
    int status = Success;
    if (!parseCommand(usage, arguments, parser, status)) {
        return status;
    }
    const std::optional<Format> format = requestedFormat(parser, usage.name);
    // The wait is read only when the format was accepted, so one test below covers both options
    // and a bad format is not followed by a second complaint.
    const std::optional<double> waitOption =
        format ? numberOption(parser, usage.name, QStringLiteral("wait"), positiveSeconds(600))
               : std::nullopt;
    if (!waitOption) {
        return BadUsage;
    }
    const double wait = *waitOption;
    const QString path = databasePath(parser);
    const bool writeDb = parser.isSet(QStringLiteral("write-db"));

    // Without --write-db the path is not tested, because the command then neither reads nor writes
    // the database.
    if (const std::optional<QString> refused = writeDb ? refusedDatabase(path) : std::nullopt) {
        reportError(usage.name, *refused);
        return Failed;
    }
    // Chosen (and said) only once the database is known to be usable.
    const QString local = localAddress(parser, usage.name);

    UdpSession session;
    QString reason;
    if (!session.bind(local, NMS_UDP_PORT, reason)) {
        reportError(usage.name, reason);
        return Failed;
    }
    // The database is emptied only once the endpoint is had, as the window does.
    const ElementStore store = recordingStore(path);
    if (writeDb) {
        // Kept first, so that the elements this discovery does not hear can be brought back.
        if (const std::optional<std::string> notKept = keepDatabaseBeforeEmptying(store)) {
            logHistoryFault(*notKept);
        }
        // A failure here returns before the request is sent, so no answers are gathered for a
        // database that cannot take them.
        if (const std::optional<EmptyingFault> fault = store.empty()) {
            reportError(path, QStringLiteral("cannot empty the database: ") +
                                  QString::fromStdString(fault->reason));
            return Failed;
        }
    }

    // Answers in arrival order; only records that carry their sender's address are taken (no
    // element is selected here).
    QList<Datagram> answers;
    DiscoveryNeighbours neighbours;
    // The counter rewrites its own line with a carriage return, which makes sense only on a
    // terminal; a redirected stderr gets the plain error lines alone.
    const bool terminal = ::isatty(STDERR_FILENO);
    QTextStream progress(stderr);
    // Connected before the request goes out, so that the first answer already finds its handler.
    // The handler keeps references to the locals above, which is why it is disconnected once the
    // wait is over.
    QObject::connect(&session, &UdpSession::arrived, &session, [&](const Datagram& d) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(d.data.constData());
        const auto length = static_cast<std::size_t>(d.data.size());
        // The length decides the kind before the content is looked at. Datagrams that fail either
        // test are dropped without a message and do not count as answers.
        if (classifyDatagram(length) != DatagramKind::Feedback ||
            !acceptFeedbackFrom(toEightBit(d.sender), data, length, std::string())) {
            return;
        }
        answers.append(d);
        // The resolution starts here and not in the loop below, so that it runs during the wait
        // and not one element after another afterwards.
        neighbours.answerArrived(d.sender);
        if (terminal) {
            progress << QStringLiteral("\rpaging: %1 answers").arg(answers.size()) << Qt::flush;
        }
    });
    if (!session.send(QString::fromLatin1(kPagingBroadcastAddress), PAGING_UDP_PORT,
                      pagingRequest(), reason)) {
        reportError(usage.name, reason);
        return Failed;
    }
    QEventLoop loop;
    // Seconds become whole milliseconds and the rest is cut: 0.25 gives 250 and 3 gives 3000. Even
    // 600 s, the limit passed above, is only 600000 and fits an int.
    QTimer::singleShot(static_cast<int>(wait * 1000), &loop, &QEventLoop::quit);
    // The full time is always spent here. Nobody knows how many elements will answer, so no count
    // of answers can end the wait early.
    loop.exec();
    // From here on the list of answers is fixed. A late datagram can no longer append to it while
    // the loop below walks over it.
    QObject::disconnect(&session, &UdpSession::arrived, nullptr, nullptr);
    if (terminal && !answers.isEmpty()) {
        progress << Qt::endl;
    }

    // Each answer decoded and checked, its MAC taken from the resolution started as it arrived,
    // then stored. As in
    // the window, every answer is decoded into one record in arrival order (a short answer keeps
    // what an earlier one left), so both store the same bytes.
    QList<Row> rows;
    QStringList macs;
    bool failed = false;
    DiscoveryStoreTally tally;
    FeedbackRecord record;
    for (const Datagram& answer : answers) {
        Decode_Feedback(record, reinterpret_cast<const std::uint8_t*>(answer.data.constData()),
                        static_cast<std::size_t>(answer.data.size()));
        // A refused answer is skipped and the others go on, but the command will end with status 1
        // even if they all succeed.
        if (const auto failure = Check_Feedback(record)) {
            reportError(answer.sender, fromEightBit(*failure));
            failed = true;
            continue;
        }
        // The lookup uses the address written in the record, while the resolution was started
        // under the datagram's sender. The test at arrival took only records that carry their
        // sender's address, which ties the two together.
        const std::optional<QString> mac =
            neighbours.discoveredMac(fromEightBit(record.UDP_Response_IP));
        if (!mac) {
            reportError(answer.sender, QStringLiteral("An error occured while retrieving "
                                                      "'Element MAC': Feedback is corrupted."));
            failed = true;
            continue;
        }
        // The database section is named by the encoded form of the MAC, while the row and the list
        // of duplicates use the text as it was resolved.
        const std::string section = Encode_MAC(toEightBit(*mac));
        QList<QPair<QString, QString>> entries;
        for (const auto& [key, value] : discoveryEntries(record)) {
            entries.append({fromEightBit(key), fromEightBit(value)});
        }
        const Row row = recordRow(*mac, entries);
        if (writeDb) {
            // Each answer is stored, a repeated one too, so a later answer of the same element is
            // written after the earlier one. The tally gathers the results for one message after
            // the loop.
            const StoredAnswer stored = storeDiscoveredRecord(store, section, record);
            tally.count(stored.stored);
            logVersionOutcome(store, section, stored.version);
        }
        // An element that answered twice is listed once, with its last answer.
        if (const qsizetype earlier = macs.indexOf(*mac); earlier >= 0) {
            rows[earlier] = row;
        } else {
            macs << *mac;
            rows << row;
        }
    }
    // Told once for the whole discovery, as the window does.
    if (const std::optional<std::string> notStored = tally.failure()) {
        reportError(path, fromEightBit(*notStored));
        failed = true;
    }
    // One flush for the whole discovery, as the window's.
    if (writeDb && !store.flush()) {
        reportError(path, QStringLiteral("cannot put the database on the disk"));
        failed = true;
    }
    // The list is printed even when something failed above: stdout holds what was found, stderr
    // and the exit status tell of the rest.
    QTextStream(stdout) << formatRows(*format, rows,
                                      {QStringLiteral("mac"), QStringLiteral("name"),
                                       QStringLiteral("role"), QStringLiteral("ip"),
                                       QStringLiteral("ver"), QStringLiteral("sn")});
    if (rows.isEmpty()) {
        reportError(usage.name, QStringLiteral("no element answered within %1 s").arg(wait));
        return Failed;
    }
    return failed ? Failed : Success;
}

} // namespace kestrova::cli
