/*
 * Changes the settings of one network element over UDP and stores what the element confirms.
 * runSet turns key=value words into a map ordered by rank and hands it to sendConfiguration, which
 * other commands can call with changes of their own. There the stored record plus the changes is
 * checked, encoded into one command, printed or confirmed, and sent. awaitReply then picks the
 * matching answer out of the incoming datagrams, and that answer reaches the database only after
 * its MAC address has matched the chosen element.
 */
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/configuration_send.h"
#include "cli/element_target.h"
#include "cli/event_record.h"
#include "cli/neighbour_adapter.h"
#include "cli/recording_store.h"
#include "cli/udp_session.h"
#include "protocol/core/stored_config.h"

#include "element/core/edition.h"
#include "element/core/stored_value.h"
#include "platform/eight_bit_text.h"
#include "protocol/core/config_command.h"
#include "protocol/core/element_commands.h"
#include "protocol/core/element_fields.h"
#include "protocol/core/event_texts.h"
#include "protocol/core/feedback_record.h"
#include "protocol/core/reply_confirmation.h"
#include "protocol/core/save_checks.h"
#include "protocol/core/sender_check.h"
#include "session/platform_store.h"

#include <QMap>
#include <QTextStream>

#include <algorithm>
#include <iterator>

namespace kestrova::cli {

namespace {

constexpr int kReplyWaitMs = 3000; // timerRemoteSent
constexpr int kMacWaitMs = 20000;  // the window's MAC retrieval: about twenty ticks of 1 s

// Each byte gives two upper-case hex digits, padded with a zero and parted by blanks: the bytes 10
// and 255 print as "0A FF".
QString hexText(const std::vector<std::uint8_t>& bytes) {
    QStringList parts;
    for (const std::uint8_t byte : bytes) {
        parts << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    return parts.join(QLatin1Char(' '));
}

// The rank is the key's position in kSettableKeys, so that list sets the order in which changes
// are applied: a QMap keyed by rank is walked from the lowest up. An unknown key gets the rank one
// past the end, std::size(kSettableKeys), so it sorts last and can be told from a known one.
int keyRank(const QString& key) {
    const auto* begin = std::begin(kSettableKeys);
    const auto* found = std::find(begin, std::end(kSettableKeys), toEightBit(key));
    return static_cast<int>(found - begin);
}

// The element's answer to the configuration command: a feedback record from the address it
// carries or from the element's stored address, that passes the record checks.
struct Reply {
    // Empty when no acceptable reply came within the wait.
    std::optional<FeedbackRecord> record;
    // Text of the latest record that came from an accepted sender but failed Check_Feedback. It
    // stays set when a good reply follows, so it has a meaning only while `record` is empty.
    QString lastCheckFailure;
};

// The window decodes every reply into one record that keeps, for an encoder's reply, the decoder
// settings an earlier DECODER record left there, and stores them. The CLI has no earlier record:
// it starts from the element's own stored settings, read with the element view's defaults.
FeedbackRecord startingRecord(const StoredRecord& stored) {
    // The fields are single bytes, so a stored number outside 0 to 255 is brought to the nearer
    // end before the cast: 300 becomes 255 and -1 becomes 0, where a bare cast would wrap 300 to
    // 44.
    const auto setting = [&](const char* key) {
        return static_cast<std::uint8_t>(
            std::clamp(storedIntegerOf(key, stored.value(key)), 0, 255));
    };
    FeedbackRecord record;
    record.UDP_Response_Atten = setting("att");
    record.UDP_Response_SilDet_Mode = setting("sdm");
    record.UDP_Response_SilDet_Level = setting("sdl");
    record.UDP_Response_SilDet_Time = setting("sdt");
    return record;
}

// Tests the datagrams the session receives, for up to kReplyWaitMs. The lambda leaves its results
// in `reply` as a side effect: the accepted record, or the text of a failed check while the wait
// goes on.
Reply awaitReply(UdpSession& session, const std::string& storedIp, const FeedbackRecord& start) {
    Reply reply;
    const std::optional<Datagram> datagram = session.waitFor(
        [&](const Datagram& d) {
            const auto* data = reinterpret_cast<const std::uint8_t*>(d.data.constData());
            const auto length = static_cast<std::size_t>(d.data.size());
            // Length and sender are judged before the decoding, so a datagram of another kind or
            // from another sender is neither decoded nor leaves a failure text.
            if (classifyDatagram(length) != DatagramKind::Feedback ||
                !acceptFeedbackFrom(toEightBit(d.sender), data, length, storedIp)) {
                return false;
            }
            // A fresh copy for each datagram: fields decoded from a reply that fails its checks
            // must not carry over into the next one.
            FeedbackRecord record = start;
            Decode_Feedback(record, data, length);
            if (const auto failure = Check_Feedback(record)) {
                reply.lastCheckFailure = fromEightBit(*failure);
                return false;
            }
            reply.record = record;
            return true;
        },
        kReplyWaitMs);
    // Keeps the results in step: without an accepted datagram the caller sees no record.
    if (!datagram) {
        reply.record.reset();
    }
    return reply;
}

} // namespace

QList<QCommandLineOption> configurationOptions() {
    return {QCommandLineOption(QStringLiteral("dry-run"),
                               QStringLiteral("print the command's bytes, send nothing")),
            QCommandLineOption(QStringLiteral("yes"), QStringLiteral("do not ask before sending")),
            QCommandLineOption(QStringLiteral("edition"),
                               QStringLiteral("GPS or LL: the window edition whose buffer range "
                                              "applies"),
                               QStringLiteral("WORD")),
            interfaceOption(), databaseOption()};
}

// Gives other commands the same order that runSet uses, so that they fill SettingChanges alike.
int settingRank(const QString& key) {
    return keyRank(key);
}

// Only the form of the arguments is judged here: each word after TARGET needs something before its
// '=', and a known key may come once. Whether a key exists and its value fits is left to
// sendConfiguration.
int runSet(const QStringList& arguments) {
    const CommandUsage usage{
        QStringLiteral("set"),
        QStringLiteral(
            "set TARGET key=value... [--dry-run] [--yes] [--edition WORD] [--interface ADDR]\n"
            "       [--db PATH]"),
        QStringLiteral(
            "Changes an element's configuration as the window's \"Save changes\" does: the\n"
            "configuration command is built from the stored record plus the changes, with\n"
            "the window's checks and forms, sent to the element's port 2976, and each setting\n"
            "the element confirms in its reply (within 3 s) is stored in the database.\n"
            "Keys: name ip mask gw remote input type tx sfn buf sdm sdl sdt llo (values as\n"
            "nms.ini stores them; buf, sdm, sdl and sdt for a DECODER only).\n"
            "--dry-run prints the command's bytes and sends nothing."),
        configurationOptions(),
        2,
        -1};
    QCommandLineParser parser;
    int status = Success;
    const std::optional<QStringList> positional = parseCommand(usage, arguments, parser, status);
    if (!positional) {
        return status;
    }
    const QString target = positional->front();

    // The changes, each key once, applied in a fixed order (the transmission type before the
    // remote address it may bring in).
    SettingChanges changes;
    for (const QString& change : positional->mid(1)) {
        // The first '=' splits the word, so a value may hold more of them: "name=A=B" gives the
        // key "name" and the value "A=B". Blanks around the key are dropped and its case is
        // ignored; the value is kept as typed.
        const qsizetype equals = change.indexOf(QLatin1Char('='));
        const QString key = change.left(equals).trimmed().toLower();
        // -1 means there is no '=' and 0 that nothing stands before it. `key` is not used until
        // this test has passed, since left(-1) gives back the whole word.
        if (equals <= 0) {
            reportError(target, QStringLiteral("'%1' is not key=value").arg(change));
            return BadUsage;
        }
        const int rank = keyRank(key);
        // Unknown keys share one rank, so two different ones would look like a repeat; the second
        // half of the test leaves them out. A later unknown key replaces an earlier one in the
        // map.
        if (changes.contains(rank) && rank < static_cast<int>(std::size(kSettableKeys))) {
            reportError(target, QStringLiteral("the key '%1' is given twice").arg(key));
            return BadUsage;
        }
        changes.insert(rank, {key, change.mid(equals + 1)});
    }
    return sendConfiguration(parser, usage.name, target, changes, VersionSource::CommandLine);
}

// The order of the steps matters: refusals that need no network come first, then the dry run, the
// question, the sending, and the storing last. A return before confirmAndStoreReply leaves the
// element's stored settings as they were, though events may have been logged by then.
int sendConfiguration(const QCommandLineParser& parser, const QString& commandName,
                      const QString& target, const SettingChanges& changes, VersionSource source) {
    const QString edition = parser.value(QStringLiteral("edition"));
    // Without --edition the text is empty and goes on to editionFromCommandLine as it is; a given
    // word must be GPS or LL, in upper or lower case.
    if (!edition.isEmpty() && edition.compare(QLatin1String("gps"), Qt::CaseInsensitive) != 0 &&
        edition.compare(QLatin1String("ll"), Qt::CaseInsensitive) != 0) {
        reportError(commandName, QStringLiteral("unknown edition '%1' (GPS or LL)").arg(edition));
        return BadUsage;
    }
    const int bufferMaximum = kestrova::bufferMaximum(editionFromCommandLine(toEightBit(edition)));

    const QString path = databasePath(parser);
    // `false` rules out a bare address: the command is built from a stored record, and the MAC
    // address of the reply is later compared with the stored one.
    const std::optional<StoredElement> element = targetElement(parser, target, false);
    if (!element) {
        return Failed;
    }
    QString reason;
    const ElementStore store = recordingStore(path);
    // The record is read in one go; again after the question, which may wait a long time.
    StoredRecord stored = store.record(element->section);
    const RecordReader read = recordReader(stored);
    StoredConfig config = readStoredConfig(stored, bufferMaximum);
    // Copied now, because applyChange works on `config` and the move check needs the values from
    // before.
    const std::string ipBefore = config.view.ip;
    const std::string maskBefore = config.view.mask;
    // The changes come by rank, not in the order typed. The first refused one ends the command,
    // with nothing sent or stored.
    for (const auto& [key, value] : changes) {
        // The name's characters are judged before they become bytes (U+540D is no 0x0D).
        std::optional<std::string> refused;
        if (key == QLatin1String("name")) {
            refused = nameFault(value.toStdU32String());
        }
        // A name that nameFault refused does not get as far as the byte conversion; the other keys
        // come here directly.
        if (!refused) {
            refused = applyChange(config, toEightBit(key), toEightBit(value), read);
        }
        if (refused) {
            reportError(element->label(),
                        QStringLiteral("%1=%2: %3").arg(key, value, fromEightBit(*refused)));
            return BadUsage;
        }
    }

    // The element's address and mask together, the one check that needs both; an address and
    // mask it already has are no move.
    const ConfigView& view = config.view;
    if (const auto fault = elementMoveFault(view.ip, view.mask, ipBefore, maskBefore)) {
        reportError(element->label(), fromEightBit(*fault));
        return BadUsage;
    }
    // The checks of "Save changes", on the record plus the changes.
    SaveCheckInput check{true,
                         view.audioInput,
                         view.audioType,
                         view.txType,
                         fromEightBit(view.name).toStdU32String(),
                         view.ip,
                         view.mask,
                         view.gw,
                         view.remote,
                         store.exists(),
                         config.elementType == "DECODER",
                         view.silDetMode,
                         ipBefore,
                         maskBefore};
    // A refused change or address move ends with BadUsage, but this check ends with Failed: it
    // covers the whole record, so the fault may lie in a stored setting that was not given on the
    // command line.
    if (const auto failure = saveCheckFailure(check)) {
        reportError(element->label(), fromEightBit(*failure) + QStringLiteral(" Cannot save."));
        return Failed;
    }
    // The form follows from the element's role and stored version. It is kept because the log text
    // for the sent command needs it too.
    const ConfigForm form = chooseConfigForm(roleFromCaption(config.elementType), config.version);
    const std::vector<std::uint8_t> command = buildConfigCommand(form, view);
    // Ends before the question, the socket and the log, so a dry run prints the bytes that would
    // be sent and records nothing.
    if (parser.isSet(QStringLiteral("dry-run"))) {
        QTextStream(stdout) << hexText(command) << Qt::endl;
        return Success;
    }
    if (!confirmed(QStringLiteral("This configuration will be sent to %1 and saved to the local "
                                  "database. Are you sure?")
                       .arg(element->label()),
                   parser.isSet(QStringLiteral("yes")), reason)) {
        reportError(element->label(), reason);
        // The exit status hangs on the wording that `confirmed` leaves in `reason`: text beginning
        // with "needs" gives BadUsage, other text gives Failed.
        return reason.startsWith(QLatin1String("needs")) ? BadUsage : Failed;
    }

    // This second read supplies the address, the old settings for the log and the starting values
    // for the reply. The command keeps the bytes built before the question.
    stored = store.record(element->section);
    // When the change moves the element, the command still goes to the old address, which stays
    // the stored one until the reply is confirmed.
    const std::string storedIp = stored.value("ip");
    UdpSession session;
    const QString local = localAddress(parser, commandName);
    const QByteArray payload(reinterpret_cast<const char*>(command.data()),
                             static_cast<qsizetype>(command.size()));
    // The || keeps the order: sending is tried only once the local port is bound. The same port
    // number is used at both ends.
    if (!session.bind(local, NMS_UDP_PORT, reason) ||
        !session.send(fromEightBit(storedIp), NMS_UDP_PORT, payload, reason)) {
        reportError(element->label(), reason);
        return Failed;
    }
    // Logged only after a successful send; the text is made from the freshly read settings and the
    // ones sent.
    logEvent(store, *element,
             configSentText(readStoredConfig(stored, bufferMaximum).view, view, form));
    Reply reply = awaitReply(session, storedIp, startingRecord(stored));
    if (!reply.record) {
        logEvent(store, *element, kConfigTimedOutEvent);
        QString text = QStringLiteral("Waiting for a response from Network Element has timed "
                                      "out! Cannot save.");
        // Tells silence apart from an answer that arrived but was turned down.
        if (!reply.lastCheckFailure.isEmpty()) {
            text += QStringLiteral(" (a reply failed its checks: ") + reply.lastCheckFailure +
                    QLatin1Char(')');
        }
        reportError(element->label(), text);
        return Failed;
    }
    FeedbackRecord& record = *reply.record;

    // The reply must come from the element: its MAC address, as the window finds it.
    const std::optional<QString> mac =
        neighbourMac(fromEightBit(record.UDP_Response_IP), kMacWaitMs);
    // Without a MAC address the reply cannot be tied to the element, so the run ends before
    // anything of it is stored.
    if (!mac) {
        reportError(element->label(), QStringLiteral("An error occured while retrieving 'Element "
                                                     "MAC': Feedback is corrupted."));
        return Failed;
    }
    // An exact text comparison: letter case and separators from neighbourMac must be those of the
    // text decoded from the section name.
    if (*mac != element->mac) {
        reportError(element->label(),
                    QStringLiteral("The response received does not match the selected element "
                                   "(it came from %1). Cannot save this element info.")
                        .arg(*mac));
        return Failed;
    }
    // The buffer limit must be the edition's, as when the record was read; the other ranges keep
    // their defaults.
    ControlRanges ranges;
    ranges.bufferMaximum = bufferMaximum;
    const StoredReply storedReply =
        confirmAndStoreReply(store, element->section, record, view, ranges, source);
    if (storedReply.refused) {
        reportError(element->label(),
                    QStringLiteral("The data stored in your computer about this element, is "
                                   "corrupted. Cannot save this element info."));
        return Failed;
    }
    const ReplyConfirmation& outcome = storedReply.confirmation;
    // Logged before the mismatches are looked at, so a reply that confirms only some settings
    // leaves an event too.
    logEvent(store, *element, configOutcomeText(outcome));
    logVersionOutcome(store, element->section, storedReply.version);
    // Goes on after a mismatch, so each setting that failed gets its own line.
    for (const ReplyStep& step : outcome.steps) {
        if (!step.mismatch.empty()) {
            reportError(element->label(),
                        fromEightBit(step.mismatch) + QStringLiteral(" Feedback is corrupted."));
        }
    }
    // Does not return yet: the test below turns a mismatch as well as a failed write into Failed,
    // once their lines are out.
    if (!storedReply.written) {
        reportError(element->label(),
                    QStringLiteral("cannot write the confirmed settings to %1").arg(path));
    }
    if (outcome.mismatch || !storedReply.written) {
        // An unknown role is mentioned only beside one of those failures; by itself it does not
        // change the status here.
        if (outcome.role == Role::Unknown) {
            reportError(element->label(), QStringLiteral("the element reports no known role"));
        }
        return Failed;
    }
    QTextStream(stdout) << element->label()
                        << QStringLiteral(": New configuration has been sucessfuly saved and "
                                          "loaded!")
                        << Qt::endl;
    return Success;
}

} // namespace kestrova::cli
