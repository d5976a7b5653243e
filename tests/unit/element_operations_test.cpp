// The shared operations on nms.ini (what the window, kestrova-cli and the exporter all call) and
// the element store they go through: each record in one rewrite, the same bytes the key-by-key
// writes of before left, one flush where the operator relies on it.

#include "history/core/git_history.h"
#include "protocol/core/bring_back.h"
#include "protocol/core/discovery_entries.h"
#include "protocol/core/event_texts.h"
#include "protocol/core/reply_confirmation.h"
#include "protocol/core/stored_config.h"
#include "session/core/element_store.h"
#include "session/core/ini_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// The file system as the store asks it, with each flush counted.
class CountingFiles final : public DatabaseFiles {
public:
    explicit CountingFiles(std::string path) : m_path(std::move(path)) {}
    bool exists() const override { return fs::exists(m_path); }
    bool flush() override {
        ++flushes;
        return true;
    }

    int flushes = 0;

private:
    std::string m_path;
};

class ElementOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "element_operations-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_path = (m_dir / "nms.ini").string();
        m_files = std::make_shared<CountingFiles>(m_path);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    ElementStore store() const { return ElementStore(m_path, m_files); }
    void putFile(const std::string& content, const std::string& path) const {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string fileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path m_dir;
    std::string m_path;
    std::shared_ptr<CountingFiles> m_files;
};

FeedbackRecord decoderReply() {
    FeedbackRecord r;
    r.UDP_Response_IP = "10.77.0.12";
    r.UDP_Response_Mask = "255.255.255.0";
    r.UDP_Response_GW = "10.77.0.1";
    r.UDP_Response_Remote_IP = "239.1.1.1";
    r.UDP_Response_Audio_Input = 0;
    r.UDP_Response_Audio_Type = 1;
    r.UDP_Response_TX_Type = 1;
    r.UDP_Response_Name = "TX SITE         ";
    r.UDP_Response_Role = 2;
    r.UDP_Response_Serial = 2002;
    r.UDP_Response_Ver_Major = 3;
    r.UDP_Response_Ver_Minor = 5;
    r.UDP_Response_SFN = 1;
    r.UDP_Response_Buffer = 10;
    r.UDP_Response_Atten = 200;
    r.UDP_Response_SilDet_Level = 37;
    r.UDP_Response_SilDet_Time = 43;
    return r;
}

ConfigView sentAs(const FeedbackRecord& r) {
    ConfigView v;
    v.name = "TX SITE";
    v.ip = r.UDP_Response_IP;
    v.mask = r.UDP_Response_Mask;
    v.gw = r.UDP_Response_GW;
    v.remote = r.UDP_Response_Remote_IP;
    v.audioInput = r.UDP_Response_Audio_Input;
    v.audioType = r.UDP_Response_Audio_Type;
    v.txType = r.UDP_Response_TX_Type;
    return v;
}

// A discovered record is one rewrite holding what WriteToINI of each entry in turn would leave,
// next to the records already there; no flush (the caller flushes once per discovery).
TEST_F(ElementOperationsTest, DiscoveredRecordLeavesTheKeyByKeyBytes) {
    const std::string before = "[AABBCCDDEEFF]\nNAME=OLD\n\n[001A2B3C4D02]\nIP=1.2.3.4\n";
    const std::string byKey = (m_dir / "by-key.ini").string();
    putFile(before, m_path);
    putFile(before, byKey);
    const FeedbackRecord record = decoderReply();
    for (const auto& [key, value] : discoveryEntries(record)) {
        ASSERT_TRUE(WriteToINI("001A2B3C4D02", key, value, byKey));
    }
    ASSERT_TRUE(storeDiscoveredRecord(store(), "001A2B3C4D02", record).stored);
    EXPECT_EQ(fileText(m_path), fileText(byKey));
    EXPECT_EQ(m_files->flushes, 0);
}

// The reply's confirmed keys in one rewrite, the same bytes as key by key, and one flush; a
// setting the element did not confirm is reported and not stored.
TEST_F(ElementOperationsTest, ConfirmedReplyIsStoredOnceAndFlushed) {
    FeedbackRecord reply = decoderReply();
    ConfigView sent = sentAs(reply);
    sent.gw = "10.77.0.254"; // the element kept its old gateway
    const std::string before = "[001A2B3C4D02]\nNAME=OLD\nGW=10.77.0.1\nSDL=99\n";
    putFile(before, m_path);

    FeedbackRecord forKeys = reply;
    const ReplyConfirmation expected = confirmReply(forKeys, sent, ControlRanges{});
    const std::string byKey = (m_dir / "by-key.ini").string();
    putFile(before, byKey);
    for (const ReplyStep& step : expected.steps) {
        if (step.mismatch.empty()) {
            ASSERT_TRUE(WriteToINI("001A2B3C4D02", step.key, step.value, byKey));
        }
    }

    const StoredReply stored = confirmAndStoreReply(store(), "001A2B3C4D02", reply, sent,
                                                    ControlRanges{}, VersionSource::Save);
    EXPECT_FALSE(stored.refused);
    EXPECT_TRUE(stored.written);
    EXPECT_TRUE(stored.confirmation.mismatch);
    EXPECT_EQ(fileText(m_path), fileText(byKey));
    EXPECT_EQ(ReadFromINI("001A2B3C4D02", "gw", m_path, ""), "10.77.0.1");
    EXPECT_EQ(ReadFromINI("001A2B3C4D02", "name", m_path, ""), "TX SITE         ");
    EXPECT_EQ(m_files->flushes, 1);
}

// A record already holding as many keys as this program writes is not written to or flushed.
TEST_F(ElementOperationsTest, ReplyToAFullRecordIsRefused) {
    std::string full = "[001A2B3C4D02]\n";
    for (int i = 0; i < 21; ++i) {
        full += "K" + std::to_string(i) + "=1\n";
    }
    putFile(full, m_path);
    FeedbackRecord reply = decoderReply();
    const StoredReply stored = confirmAndStoreReply(store(), "001A2B3C4D02", reply, sentAs(reply),
                                                    ControlRanges{}, VersionSource::Save);
    EXPECT_TRUE(stored.refused);
    EXPECT_EQ(fileText(m_path), full);
    EXPECT_EQ(m_files->flushes, 0);
}

// A record read once into the view the window shows: missing keys read as their defaults.
TEST_F(ElementOperationsTest, StoredConfigTakesEachKeysDefault) {
    putFile("[0A]\nrole=2.0\nsdt=x\n[0B]\nrole=+1\ntx=1\n", m_path);
    const StoredConfig decoder = readStoredConfig(store().record("0A"), 22);
    EXPECT_EQ(decoder.elementType, "DECODER");
    EXPECT_EQ(decoder.view.remote, "239.255.255.239");
    EXPECT_EQ(decoder.view.buffer, 1);
    EXPECT_EQ(decoder.view.silDetLevel, 37);
    EXPECT_EQ(decoder.view.silDetTime, 43);
    EXPECT_EQ(decoder.version, "2.00");
    const StoredConfig encoder = readStoredConfig(store().record("0B"), 22);
    EXPECT_EQ(encoder.elementType, "ENCODER");
    EXPECT_EQ(encoder.view.remote, "239.255.255.239");
}

// "Bring back elements": the records of the database kept before a discovery emptied it,
// re-added where the discovery stored none, never over a stored record, within 57 elements.
RecordEntries named(const std::string& name) {
    return {{"NAME", name}, {"IP", "10.0.0.1"}, {"ROLE", "1"}};
}

// Four elements were stored; the discovery heard two of them, one under a new name. The two it
// missed come back as they were; the two it stored keep what it stored.
TEST_F(ElementOperationsTest, MissedElementsComeBackAndHeardOnesKeepTheirAnswer) {
    const KeptDatabase kept = {{"00000000000A", named("A")},
                               {"00000000000B", named("B")},
                               {"00000000000C", named("C")},
                               {"00000000000D", named("D")}};
    ASSERT_TRUE(store().writeRecord("00000000000B", named("B NEW")));
    ASSERT_TRUE(store().writeRecord("00000000000d", named("D NEW"))); // section names ignore case

    const BroughtBack result = bringBackElements(store(), kept);

    EXPECT_EQ(result.brought, 2);
    EXPECT_EQ(result.leftOut, 0);
    EXPECT_TRUE(result.flushed);
    EXPECT_EQ(m_files->flushes, 1);
    EXPECT_EQ(store().value("00000000000A", "name"), "A");
    EXPECT_EQ(store().value("00000000000B", "name"), "B NEW");
    EXPECT_EQ(store().value("00000000000C", "name"), "C");
    EXPECT_EQ(store().value("00000000000D", "name"), "D NEW");
    EXPECT_EQ(store().records().sections().size(), 4U);

    // Twice is once: nothing more to bring back, nothing flushed.
    const BroughtBack again = bringBackElements(store(), kept);
    EXPECT_EQ(again.brought, 0);
    EXPECT_EQ(m_files->flushes, 1);
}

// 56 elements are stored: one of the three missing ones fits, the others are left out.
TEST_F(ElementOperationsTest, NoMoreThanTheListingHolds) {
    for (int i = 0; i < 56; ++i) {
        char section[13];
        std::snprintf(section, sizeof section, "0000000001%02X", i);
        ASSERT_TRUE(store().writeRecord(section, named("S")));
    }
    const KeptDatabase kept = {
        {"00000000000A", named("A")}, {"00000000000B", named("B")}, {"00000000000C", named("C")}};

    const BroughtBack result = bringBackElements(store(), kept);

    EXPECT_EQ(result.brought, 1);
    EXPECT_EQ(result.leftOut, 2);
    EXPECT_EQ(store().value("00000000000A", "name"), "A");
    EXPECT_EQ(store().records().sections().size(), 57U);
}

// The shared operations record what they store: a discovery answer as "discovery", a confirmed
// reply with the caller's source, a live setting as the program's own; only an answer that none
// of them explains reads as changed outside the program, in the event log's words.
TEST_F(ElementOperationsTest, OperationsRecordTheirVersions) {
    ElementStore recording = store();
    auto history = std::make_shared<GitHistory>((m_dir / "history").string(), "alice");
    recording.setHistory(history);
    FeedbackRecord answer = decoderReply();

    const StoredAnswer first = storeDiscoveredRecord(recording, "001A2B3C4D02", answer);
    EXPECT_TRUE(first.stored);
    EXPECT_TRUE(first.version.written);
    EXPECT_TRUE(first.version.outside.empty());

    FeedbackRecord reply = decoderReply();
    reply.UDP_Response_Name = "STUDIO          ";
    ConfigView sent = sentAs(reply);
    sent.name = "STUDIO";
    const StoredReply saved = confirmAndStoreReply(recording, "001A2B3C4D02", reply, sent,
                                                   ControlRanges{}, VersionSource::CommandLine);
    EXPECT_TRUE(saved.version.written);
    ASSERT_TRUE(recording.write("001A2B3C4D02", "att", "30")); // the live attenuation

    answer.UDP_Response_Name = "STUDIO          ";
    answer.UDP_Response_Atten = 30;
    EXPECT_FALSE(storeDiscoveredRecord(recording, "001A2B3C4D02", answer).version.written);

    answer.UDP_Response_Name = "ELSEWHERE       ";
    answer.UDP_Response_Buffer = 12;
    const StoredAnswer changed = storeDiscoveredRecord(recording, "001A2B3C4D02", answer);
    EXPECT_TRUE(changed.version.written);
    EXPECT_EQ(
        outsideChangeText(changed.version.outside),
        "Changed outside the program: name \"STUDIO\" \u2192 \"ELSEWHERE\", buf 10 \u2192 12");

    const std::vector<RecordVersion> versions = history->versions("001A2B3C4D02");
    ASSERT_EQ(versions.size(), 4U);
    EXPECT_TRUE(versions[0].changedOutside);
    EXPECT_EQ(versions[1].source, VersionSource::Save); // the live setting
    EXPECT_EQ(versions[2].source, VersionSource::CommandLine);
    EXPECT_EQ(versions[3].source, VersionSource::Discovery);
}

} // namespace
} // namespace kestrova
