#include "protocol/event_record.h"

#include "element/core/mac_text.h"
#include "platform/eight_bit_text.h"
#include "platform/event_log.h"
#include "platform/platform.h"
#include "protocol/core/stored_config.h"
#include "session/platform_store.h"

namespace kestrova {

void logEvent(const Platform& platform, const std::string& section, const QString& what) {
    if (!platform.eventLog) {
        return;
    }
    const StoredRecord record = platformStore(platform).record(section);
    logEvent(platform,
             EventElement{fromEightBit(record.value("name")).trimmed(),
                          fromEightBit(Decode_MAC(section)), fromEightBit(record.value("ip"))},
             what);
}

void logEvent(const Platform& platform, const EventElement& element, const QString& what) {
    if (platform.eventLog) {
        platform.eventLog->record(element, what);
    }
}

void logEvent(const Platform& platform, const QString& what) {
    if (platform.eventLog) {
        platform.eventLog->record({}, what);
    }
}

QString changesText(const std::vector<FieldChange>& changes) {
    if (changes.empty()) {
        return QStringLiteral("no setting changed");
    }
    QStringList parts;
    for (const FieldChange& change : changes) {
        const bool text = change.key == "name";
        const QString before = fromEightBit(change.before);
        const QString after = fromEightBit(change.after);
        parts.append(text ? QStringLiteral("%1 \"%2\" \u2192 \"%3\"")
                                .arg(QString::fromStdString(change.key), before, after)
                          : QStringLiteral("%1 %2 \u2192 %3")
                                .arg(QString::fromStdString(change.key), before, after));
    }
    return parts.join(QStringLiteral(", "));
}

QString configSentText(const Platform& platform, const std::string& section, const ConfigView& sent,
                       ConfigForm form, int bufferMaximum) {
    const ConfigView stored =
        readStoredConfig(platformStore(platform).record(section), bufferMaximum).view;
    return QStringLiteral("Configuration sent: ") + changesText(configChanges(stored, sent, form));
}

QString refusedFields(const ReplyConfirmation& outcome) {
    QStringList fields;
    for (const ReplyStep& step : outcome.steps) {
        if (!step.mismatch.empty()) {
            // The message names the setting between quotes.
            fields.append(fromEightBit(step.mismatch).section(QLatin1Char('\''), 1, 1));
        }
    }
    if (outcome.role == Role::Unknown) {
        fields.append(QStringLiteral("role"));
    }
    return fields.join(QStringLiteral(", "));
}

} // namespace kestrova
