/*
 * Turns an element's reply into an ordered list of steps and stores the ones that succeeded.
 * confirmReply compares the settings sent with those reported, and also corrects out-of-range
 * decoder values in the caller's record. confirmAndStoreReply runs it, gathers the keys of the
 * confirmed steps, writes them in one go, flushes, and then hands the stored record to the
 * history. A mismatch does not stop the rest: its own key is left out and the others are still
 * written.
 */
#include "protocol/core/reply_confirmation.h"

#include "element/core/stored_keys.h"
#include "protocol/core/name_text.h"

#include <algorithm>

namespace kestrova {

namespace {

std::string number(int value) {
    return std::to_string(value);
}

// Leading and trailing blanks removed, upper case: how a typed name meets the reported one.
std::string comparableName(const std::string& name) {
    // A name of blanks only has no first character to cut from and compares as empty; past this
    // test the search for the last one must succeed.
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = name.find_last_not_of(' ');
    return upperCase(name.substr(first, last - first + 1));
}

// The minimum must not exceed the maximum, as std::clamp requires, and both have to fit in a byte
// for the cast to keep the value.
std::uint8_t held(int value, int minimum, int maximum) {
    return static_cast<std::uint8_t>(std::clamp(value, minimum, maximum));
}

class Steps {
public:
    explicit Steps(ReplyConfirmation& out) : m_out(out) {}
    void write(const char* key, std::string value) {
        m_out.steps.push_back({key, std::move(value), {}});
    }
    void confirm(bool equal, const char* key, std::string value, const char* message) {
        if (equal) {
            write(key, std::move(value));
            return;
        }
        // A failed step carries only its message. The empty key and value mark that there is
        // nothing to store.
        m_out.mismatch = true;
        m_out.steps.push_back({{}, {}, message});
    }

private:
    ReplyConfirmation& m_out;
};

} // namespace

ReplyConfirmation confirmReply(FeedbackRecord& r, const ConfigView& sent,
                               const ControlRanges& ranges) {
    ReplyConfirmation out;
    Steps steps(out);

    // The settings the operator edited, confirmed one by one.
    // Compared as sent: a longer stored name went out cut to 16 characters.
    steps.confirm(comparableName(r.UDP_Response_Name) == comparableName(Pad_Name(sent.name)),
                  "name", Pad_Name(sent.name), "An error occured while saving 'Element Name':");
    // Addresses are compared as text, character by character, so the same address written with
    // other zeros or blanks counts as a mismatch.
    steps.confirm(r.UDP_Response_IP == sent.ip, "ip", sent.ip,
                  "An error occured while saving 'Element IP':");
    steps.confirm(r.UDP_Response_Mask == sent.mask, "mask", sent.mask,
                  "An error occured while saving 'Element Mask':");
    steps.confirm(r.UDP_Response_GW == sent.gw, "gw", sent.gw,
                  "An error occured while saving 'Element GW':");
    steps.confirm(r.UDP_Response_Audio_Input == sent.audioInput, "input", number(sent.audioInput),
                  "An error occured while saving 'Audio Input':");
    steps.confirm(r.UDP_Response_Audio_Type == sent.audioType, "type", number(sent.audioType),
                  "An error occured while saving 'Audio Type':");
    steps.confirm(r.UDP_Response_TX_Type == sent.txType, "tx", number(sent.txType),
                  "An error occured while saving 'Audio TX':");

    // The role as reported.
    steps.write("role", number(r.UDP_Response_Role));
    out.role = roleFromNumber(r.UDP_Response_Role);
    // The role key is already among the steps and gets stored; an unknown role only sets the flag,
    // without a message step.
    if (out.role == Role::Unknown) {
        out.mismatch = true;
    }

    // The decoder address or multicast group.
    const bool multicastKey = r.UDP_Response_TX_Type > 0 || r.UDP_Response_Role == 2;
    // The key follows what the element reports, not what was sent: a transmission type of 0 with
    // role 2 still gives "multi", while type 0 with another role gives "remote".
    steps.confirm(sent.remote == r.UDP_Response_Remote_IP, multicastKey ? "multi" : "remote",
                  sent.remote,
                  r.UDP_Response_TX_Type > 0 ? "An error occured while saving 'Multicast IP':"
                                             : "An error occured while saving 'Remote IP':");

    // Serial number, version and decoder settings as reported, within the controls' ranges.
    steps.write("sn", number(r.UDP_Response_Serial));
    steps.write("ver", versionText(r));
    // Only the lower end is held: with the default minimum a reported 5 becomes 14, and 40 stays
    // 40. The result goes back into the record, so the caller sees the value that is stored.
    r.UDP_Response_Atten =
        static_cast<std::uint8_t>(std::max<int>(r.UDP_Response_Atten, ranges.attenuationMinimum));
    steps.write("att", number(r.UDP_Response_Atten));
    r.UDP_Response_Buffer =
        static_cast<std::uint8_t>(std::min<int>(r.UDP_Response_Buffer, ranges.bufferMaximum));
    steps.write("buf", number(r.UDP_Response_Buffer));
    // Anything but 0 or 1 counts as off rather than being cut to 1.
    if (r.UDP_Response_SFN > 1) {
        r.UDP_Response_SFN = 0;
    }
    steps.write("sfn", number(r.UDP_Response_SFN));
    steps.write("sdm", number(r.UDP_Response_SilDet_Mode));
    r.UDP_Response_SilDet_Level =
        held(r.UDP_Response_SilDet_Level, ranges.thresholdMinimum, ranges.thresholdMaximum);
    steps.write("sdl", number(r.UDP_Response_SilDet_Level));
    r.UDP_Response_SilDet_Time =
        held(r.UDP_Response_SilDet_Time, ranges.timeoutMinimum, ranges.timeoutMaximum);
    steps.write("sdt", number(r.UDP_Response_SilDet_Time));
    if (r.UDP_Response_Low_Latency > 1) {
        r.UDP_Response_Low_Latency = 0;
    }
    steps.write("llo", number(r.UDP_Response_Low_Latency));
    return out;
}

StoredReply confirmAndStoreReply(const ElementStore& store, const std::string& section,
                                 FeedbackRecord& reply, const ConfigView& sent,
                                 const ControlRanges& ranges, VersionSource source) {
    StoredReply out;
    // Tested before confirmReply, so a refused reply leaves the caller's record unchanged and the
    // confirmation empty.
    if (tooManyKeysToStore(store.record(section).keyCount())) {
        out.refused = true;
        return out;
    }
    out.confirmation = confirmReply(reply, sent, ranges);
    RecordEntries entries;
    for (const ReplyStep& step : out.confirmation.steps) {
        // Skipping a failed step means that this write passes no new value for its key.
        if (step.mismatch.empty()) {
            entries.emplace_back(step.key, step.value);
        }
    }
    out.written = store.writeRecord(section, entries);
    store.flush();
    // The record is read back from the store, so the version holds its full set of entries and not
    // just the keys written now. A failed write records no version.
    if (RecordHistory* history = store.history(); out.written && history != nullptr) {
        out.version = history->recordStored(section, store.record(section).entries(), source);
    }
    return out;
}

} // namespace kestrova
