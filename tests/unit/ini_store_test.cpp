/*
 * Runs the INI store against real files, each test in a temporary folder of its own. A test
 * usually puts exact bytes on disk, calls the store, then compares the returned values and the
 * whole file text, so letter case, line ends, blanks and the place of new lines are all fixed by
 * the expectations. Two parameterised fixtures build on the common one and repeat a test over
 * line-end styles and over starting files. The failure tests restrict the process, the folder or
 * the file, then check that the old content survives and no temporary stays behind. A restriction
 * on the process must be lifted before the test ends, because later tests share it.
 */
#include "session/core/ini_store.h"

#include "platform/core/ini_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// Gives a test an empty folder and the path of an INI file that does not exist yet. A test that
// wants a file calls putFile first; one that does not starts from the missing-file case.
class IniStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique suffix over the X characters in place, so the pattern has to
        // be a writable string, and m_dir is taken from it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "ini_store_test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_path = (m_dir / "nms.ini").string();
    }
    void TearDown() override {
        std::error_code ec;
        // A test may have taken away the write right on the folder. Without giving it back, an
        // ordinary user could not remove the entries inside, and the folder would stay on disk.
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_dir, ec);
    }

    // Replaces the whole file. The stream is a temporary that closes at the end of the statement,
    // so the bytes are in the file before the next store call opens it.
    void putFile(const std::string& content) const {
        std::ofstream(m_path, std::ios::binary) << content;
    }
    // Returns the raw bytes, line ends included. A missing file gives an empty string, just as an
    // empty file does, so a test that must tell them apart uses fileExists.
    std::string fileText() const {
        std::ifstream in(m_path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool fileExists() const { return fs::exists(m_path); }
    // Names in the folder other than nms.ini: temporary files a write must not leave behind.
    std::vector<std::string> strayFiles() const {
        std::vector<std::string> names;
        // The folder is listed in no particular order, so compare the result only with an empty
        // list or a single name, or sort it first.
        for (const auto& entry : fs::directory_iterator(m_dir)) {
            if (entry.path().filename() != "nms.ini") {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    fs::path m_dir;
    std::string m_path;
};

// --- Reads and writes -----------------------------------------------------------------------

TEST_F(IniStoreTest, KeyWrittenInAnyCaseIsStoredUpperAndFoundInAnyCase) {
    // The value is padded with blanks on purpose: they must reach the file and come back, while
    // blanks around a key name in a lookup are dropped.
    ASSERT_TRUE(WriteToINI("001A2B3C4D5E", "name", "STUDIO          ", m_path));
    EXPECT_EQ(fileText(), "[001A2B3C4D5E]\nNAME=STUDIO          \n");
    for (const char* key : {"name", "NAME", "NaMe", " name "}) {
        EXPECT_EQ(ReadFromINI("001A2B3C4D5E", key, m_path, "dflt"), "STUDIO          ") << key;
    }
    EXPECT_EQ(ReadFromINI("001a2b3c4d5e", "name", m_path, "dflt"), "STUDIO          ");
}

TEST_F(IniStoreTest, MissingFileGivesDefaultsAndIsNeverCreatedByReadsOrDeletes) {
    // Each call below meets a path with no file. Lookups fall back to the caller's default, and
    // the listings leave the caller's vector alone instead of clearing it.
    EXPECT_EQ(ReadFromINI("S", "ip", m_path, "192.168.1.91"), "192.168.1.91");
    EXPECT_EQ(GetLongFromINI("S", "buf", m_path, 7), 7);
    EXPECT_FALSE(CheckIfIniKeyExists("S", "ip", m_path));
    EXPECT_FALSE(CheckIfIniSectionExists("S", m_path));
    EXPECT_EQ(GetSectionKeyCount("S", m_path), 0);
    std::vector<std::string> list{"kept"};
    LoadIniSectionsLB(list, m_path);
    LoadIniSectionKeysLB("S", list, m_path);
    EXPECT_EQ(list, std::vector<std::string>{"kept"});
    EXPECT_TRUE(LoadIniSectionsArray(m_path).empty());
    // Having nothing to delete or rename counts as success, so a caller cannot learn from the
    // result whether the entry was there.
    EXPECT_TRUE(DeleteIniKey("S", "ip", m_path));
    EXPECT_TRUE(DeleteIniSection("S", m_path));
    RenameIniKey("S", "ip", "addr", m_path);
    EXPECT_TRUE(RenameIniSection("S", "T", m_path));
    EXPECT_FALSE(fileExists());
}

TEST_F(IniStoreTest, MissingSectionOrKeyGivesDefault) {
    putFile("[A]\nip=1.2.3.4\n");
    EXPECT_EQ(ReadFromINI("B", "ip", m_path, "d"), "d");
    EXPECT_EQ(ReadFromINI("A", "mask", m_path, ""), "");
    EXPECT_EQ(ReadFromINI("A", "i", m_path, "d"), "d"); // no prefix match
}

TEST_F(IniStoreTest, WritesReplaceInPlaceAppendKeysToTheirSectionAndSectionsToTheFile) {
    putFile("; element database\n[A]\nIP=1.1.1.1\nMASK=255.0.0.0\n\n[B]\nIP=2.2.2.2\n");
    ASSERT_TRUE(WriteToINI("a", "ip", "10.0.0.1", m_path));
    ASSERT_TRUE(WriteToINI("A", "gw", "10.0.0.254", m_path));
    ASSERT_TRUE(WriteToINI("C", "ip", "3.3.3.3", m_path));
    // GW lands right after the last entry of [A], before the blank line that sets off [B], so the
    // visual grouping of the file survives. The new section goes at the very end, without a blank
    // line of its own.
    EXPECT_EQ(fileText(), "; element database\n[A]\nIP=10.0.0.1\nMASK=255.0.0.0\nGW=10.0.0.254\n"
                          "\n[B]\nIP=2.2.2.2\n[C]\nIP=3.3.3.3\n");
}

TEST_F(IniStoreTest, HandWrittenKeyInLowerCaseIsReplacedInUpperCase) {
    putFile("[A]\nip=1.1.1.1\n");
    ASSERT_TRUE(WriteToINI("A", "IP", "2.2.2.2", m_path));
    // A write replaces the whole line, name included, rather than only the text after the equals
    // sign.
    EXPECT_EQ(fileText(), "[A]\nIP=2.2.2.2\n");
}

TEST_F(IniStoreTest, ValuesAreStoredAndReadBackExactly) {
    // Values that resemble INI syntax must not be interpreted: only the first "=" of a line
    // separates, and quotes are ordinary characters. The last value holds bytes that are not valid
    // UTF-8, so no text conversion may take place.
    const std::vector<std::string> values = {"",    " padded  ",  "a=b=c",    "; not a comment",
                                             "[x]", "\"quoted\"", "\xE9t\xE9"};
    for (const std::string& value : values) {
        ASSERT_TRUE(WriteToINI("S", "v", value, m_path));
        // The default differs from every value in the list, so the empty value is seen to be
        // stored and not merely missing.
        EXPECT_EQ(ReadFromINI("S", "v", m_path, "dflt"), value);
    }
}

TEST_F(IniStoreTest, BlanksAroundNamesAreIgnoredButTheValueIsKeptAsWritten) {
    putFile("  [ A ]  \n  ip = 1.2.3.4\nname=TX  \n");
    // Everything after the "=" is value, so the blank that follows it comes back too, while the
    // blank before it belongs to the name and is dropped.
    EXPECT_EQ(ReadFromINI("A", "ip", m_path, "d"), " 1.2.3.4");
    EXPECT_EQ(ReadFromINI("A", "name", m_path, "d"), "TX  ");
}

TEST_F(IniStoreTest, LinesBeforeTheFirstSectionAndCommentsAreNoEntries) {
    putFile("ip=0.0.0.0\n[A]\n;ip=9.9.9.9\n; [B]\n\nip=1.2.3.4\nx=[B]\n");
    EXPECT_EQ(ReadFromINI("A", "ip", m_path, "d"), "1.2.3.4");
    // The two entries are ip and x. The line above the header belongs to no section, the commented
    // lines and the blank one do not count, and "[B]" inside a value opens no section.
    EXPECT_EQ(GetSectionKeyCount("A", m_path), 2);
    EXPECT_EQ(LoadIniSectionsArray(m_path), std::vector<std::string>{"A"});
}

TEST_F(IniStoreTest, RepeatedSectionOrKeyReadsAndWritesTheFirst) {
    putFile("[A]\nip=1\nip=2\n[a]\nip=3\n");
    EXPECT_EQ(ReadFromINI("A", "ip", m_path, "d"), "1");
    ASSERT_TRUE(WriteToINI("A", "ip", "9", m_path));
    // The second ip line and the second section stay as they were. Reads stop at the first match
    // as well, so a write is always visible to the next read.
    EXPECT_EQ(fileText(), "[A]\nIP=9\nip=2\n[a]\nip=3\n");
}

TEST_F(IniStoreTest, LongValueIsStoredWholeAndReadCutTo749) {
    const std::string value(800, 'v');
    ASSERT_TRUE(WriteToINI("S", "k", value, m_path));
    // The cut happens on reading only: the file holds all 800 characters, of which a read returns
    // the first 749. A default passes through the same limit, as the 760-character one shows.
    EXPECT_NE(fileText().find(value), std::string::npos);
    EXPECT_EQ(ReadFromINI("S", "k", m_path, ""), std::string(749, 'v'));
    EXPECT_EQ(ReadFromINI("S", "missing", m_path, std::string(760, 'd')), std::string(749, 'd'));
    EXPECT_EQ(ReadFromINI("S", "missing", m_path, std::string(749, 'd')).size(), 749u);
}

TEST_F(IniStoreTest, WriteThatTheFileCannotHoldIsRefusedAndChangesNothing) {
    putFile("[A]\nIP=1.1.1.1\n");
    struct Case {
        const char* what;
        std::string section, key, value;
    };
    // Each case would read back as something else if written out. The line feed would turn the
    // rest of the value into an entry of its own, and "a=b" with value 1 would come back as key a
    // with value "b=1". The NUL case passes its length, since a plain literal would end at the
    // NUL.
    const std::vector<Case> cases = {
        {"line feed in value", "A", "name", "TX\nIP=6.6.6.6"},
        {"carriage return in value", "A", "name", "TX\r"},
        {"NUL in value", "A", "name", std::string("T\0X", 3)},
        {"= in key", "A", "a=b", "1"},
        {"empty key", "A", "  ", "1"},
        {"] in section", "A]", "ip", "1"},
        {"empty section", "", "ip", "1"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(WriteToINI(c.section, c.key, c.value, m_path)) << c.what;
        EXPECT_EQ(fileText(), "[A]\nIP=1.1.1.1\n") << c.what;
    }
}

// --- Line ends ------------------------------------------------------------------------------

struct LineEndCase {
    const char* name;
    const char* eol;
};

// GoogleTest finds this overload by argument type and uses it to show the parameter in messages,
// by name instead of as raw bytes.
void PrintTo(const LineEndCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the folder fixture with a test parameter, so the same test body runs once for each
// line-end style.
class IniLineEndTest : public IniStoreTest, public ::testing::WithParamInterface<LineEndCase> {
protected:
    // Ends each item, the last included, with the style under test. Input and expectation are both
    // built here, so they differ only in their lines.
    std::string lines(std::initializer_list<std::string> items) const {
        std::string out;
        for (const std::string& item : items) {
            out += item + GetParam().eol;
        }
        return out;
    }
};

TEST_P(IniLineEndTest, ReadsWithoutLineEndCharactersAndWritesInTheFilesStyle) {
    putFile(lines({"[A]", "ip=1.2.3.4", "name=TX  "}));
    EXPECT_EQ(ReadFromINI("A", "ip", m_path, "d"), "1.2.3.4");
    // The blanks before the line end are part of the value, so only the line-end characters may be
    // stripped, not all trailing white space.
    EXPECT_EQ(ReadFromINI("A", "name", m_path, "d"), "TX  ");
    std::vector<std::string> keys;
    LoadIniSectionKeysLB("A", keys, m_path);
    EXPECT_EQ(keys, (std::vector<std::string>{"ip", "name"}));

    ASSERT_TRUE(WriteToINI("A", "gw", "1.2.3.254", m_path));
    ASSERT_TRUE(WriteToINI("B", "ip", "5.6.7.8", m_path));
    // An added key and an added section header both take the style already in the file. The
    // untouched entries keep their lower-case names.
    EXPECT_EQ(fileText(),
              lines({"[A]", "ip=1.2.3.4", "name=TX  ", "GW=1.2.3.254", "[B]", "IP=5.6.7.8"}));
}

// The last argument supplies the suffix of each test's name, for which GoogleTest accepts only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Styles, IniLineEndTest,
                         ::testing::Values(LineEndCase{"LF", "\n"}, LineEndCase{"CRLF", "\r\n"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(IniStoreTest, LastLineWithoutLineEndIsReadAndEndedOnRewrite) {
    putFile("[A]\r\nip=1.2.3.4");
    EXPECT_EQ(ReadFromINI("A", "ip", m_path, "d"), "1.2.3.4");
    ASSERT_TRUE(WriteToINI("A", "gw", "1", m_path));
    EXPECT_EQ(fileText(), "[A]\r\nip=1.2.3.4\r\nGW=1\r\n");
}

TEST_F(IniStoreTest, UnterminatedLastLineEndingInCarriageReturnsKeepsItsValue) {
    // The last line ends in two CRs and no LF: one CR belongs to the value.
    putFile("[S]\np=v\r\r");
    ASSERT_EQ(ReadFromINI("S", "p", m_path, "d"), "v\r");
    ASSERT_TRUE(WriteToINI("S", "q", "1", m_path));
    // The rewrite has to end this line, since another now follows it. Ending it must neither
    // swallow the CR that belongs to the value nor add one.
    EXPECT_EQ(ReadFromINI("S", "p", m_path, "d"), "v\r");
    EXPECT_EQ(ReadFromINI("S", "q", m_path, "d"), "1");
}

TEST_F(IniStoreTest, UntouchedLinesKeepTheirOwnLineEnds) {
    putFile("[A]\r\nip=1\nmask=2\r\n");
    ASSERT_TRUE(WriteToINI("A", "gw", "3", m_path));
    // Line ends are not unified: the lone LF after ip=1 stays, though the lines around it and the
    // added one use CRLF.
    EXPECT_EQ(fileText(), "[A]\r\nip=1\nmask=2\r\nGW=3\r\n");
}

TEST_F(IniStoreTest, ByteOrderMarkIsSkippedOnReadAndKeptOnRewrite) {
    putFile("\xEF\xBB\xBF[A]\nip=1\n");
    // Were the three mark bytes taken as text, the first line would not begin with "[" and section
    // A would not be found.
    EXPECT_EQ(ReadFromINI("A", "ip", m_path, "d"), "1");
    EXPECT_EQ(LoadIniSectionsArray(m_path), std::vector<std::string>{"A"});
    ASSERT_TRUE(WriteToINI("A", "ip", "2", m_path));
    EXPECT_EQ(fileText(), "\xEF\xBB\xBF[A]\nIP=2\n");
}

TEST_F(IniStoreTest, EmptyFileGetsLfLines) {
    putFile("");
    ASSERT_TRUE(WriteToINI("A", "ip", "1", m_path));
    // With no line to take a style from, LF is used.
    EXPECT_EQ(fileText(), "[A]\nIP=1\n");
}

// --- Key and section tests ------------------------------------------------------------------

TEST_F(IniStoreTest, KeyExistsForEveryStoredValueIncludingTheProbeDefaults) {
    // A check that reads with a default and compares would take a stored value equal to that
    // default for a missing key. The values A and B, and the empty one, guard against that.
    putFile("[A]\nva=A\nvb=B\nempty=\nplain=x\n");
    for (const char* key : {"va", "VB", "empty", "plain"}) {
        EXPECT_TRUE(CheckIfIniKeyExists("A", key, m_path)) << key;
    }
    EXPECT_FALSE(CheckIfIniKeyExists("A", "missing", m_path));
    EXPECT_FALSE(CheckIfIniKeyExists("B", "va", m_path));
}

TEST_F(IniStoreTest, SectionExistsOnlyWithAtLeastOneEntry) {
    // A header alone, or one followed only by comments and blank lines, counts as no section. A
    // line without an equals sign does count as an entry, so BARE exists.
    putFile("[EMPTY]\n[COMMENTED]\n; ip=1\n\n[FULL]\nip=1\n[BARE]\nno-equals-sign\n");
    EXPECT_FALSE(CheckIfIniSectionExists("EMPTY", m_path));
    EXPECT_FALSE(CheckIfIniSectionExists("COMMENTED", m_path));
    EXPECT_TRUE(CheckIfIniSectionExists("full", m_path));
    EXPECT_TRUE(CheckIfIniSectionExists("BARE", m_path));
    EXPECT_FALSE(CheckIfIniSectionExists("MISSING", m_path));
}

TEST_F(IniStoreTest, KeyCountCountsEntriesThatFitTheListing) {
    std::string nineteen = "[A]\n";
    for (int i = 0; i < 19; ++i) {
        nineteen += "k" + std::to_string(i) + "=v\n";
    }
    putFile(nineteen + "[B]\nx=1\n");
    EXPECT_EQ(GetSectionKeyCount("A", m_path), 19);
    EXPECT_EQ(GetSectionKeyCount("b", m_path), 1);
    EXPECT_EQ(GetSectionKeyCount("C", m_path), 0);

    // 40 entries of 20 characters: each takes 21 with its NUL, 35 fit in 749.
    std::string long40 = "[L]\n";
    for (int i = 10; i < 50; ++i) {
        long40 += "k" + std::to_string(i) + "=" + std::string(16, 'v') + "\n";
    }
    putFile(long40);
    // 35 entries take 35 x 21 = 735 characters and a 36th would need 756. The count therefore
    // reports what the listing holds, not the 40 entries in the file.
    EXPECT_EQ(GetSectionKeyCount("L", m_path), 35);
}

TEST_F(IniStoreTest, EntryOf748CharactersIsTheLongestThatIsListed) {
    // In A the entry is 2 + 746 = 748 characters, 749 with its NUL, and just fits. In B it is one
    // longer and is left out whole, not cut.
    putFile("[A]\nk=" + std::string(746, 'v') + "\n[B]\nk=" + std::string(747, 'v') + "\n");
    EXPECT_EQ(GetSectionKeyCount("A", m_path), 1);
    EXPECT_EQ(GetSectionKeyCount("B", m_path), 0);
    EXPECT_TRUE(CheckIfIniSectionExists("B", m_path)); // it has an entry, listed or not
}

TEST_F(IniStoreTest, KeyListingAppendsKeysAsSpelledInTheFile) {
    putFile("[A]\nip=192.168.1.10\n  Mask = 255.255.255.0\nbare line\n=nokey\n");
    std::vector<std::string> keys{"previous"};
    LoadIniSectionKeysLB("a", keys, m_path);
    // Names are trimmed but keep their letter case. A line without "=" is listed whole, and a line
    // that starts with "=" gives an empty name, so callers must expect both.
    EXPECT_EQ(keys, (std::vector<std::string>{"previous", "ip", "Mask", "bare line", ""}));
}

// --- GetLongFromINI -------------------------------------------------------------------------

TEST_F(IniStoreTest, LongValueIsReadAsDecimalLikeAtoi) {
    struct Case {
        const char* stored;
        std::int32_t expected;
    };
    // Leading blanks and a sign are accepted and reading stops at the first character that is not
    // a digit, so "3.49" gives 3 and "0x10" gives 0. Numbers outside the 32-bit range stop at its
    // nearest end instead of wrapping.
    const Case cases[] = {
        {"42", 42},
        {"  -7x", -7},
        {"+5", 5},
        {"3.49", 3},
        {"abc", 0},
        {"", 0},
        {"0x10", 0},
        {"2147483647", INT32_MAX},
        {"99999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-99999999999", INT32_MIN},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteToINI("A", "n", c.stored, m_path));
        // The default of -1 tells a stored text without a number, which gives 0, from a key that
        // was not found.
        EXPECT_EQ(GetLongFromINI("A", "n", m_path, -1), c.expected) << '"' << c.stored << '"';
    }
    EXPECT_EQ(GetLongFromINI("A", "missing", m_path, 1234), 1234);
}

// --- Section listings -----------------------------------------------------------------------

std::string sectionsFile(int count) {
    // Each name has 12 characters, 8 fixed and 4 hexadecimal digits, so it takes 13 in a listing
    // with its NUL. The buffer arithmetic in the listing test depends on this width.
    std::string text;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "001A2B3C%04X", i);
        text += std::string("[") + name + "]\nROLE=1\n";
    }
    return text;
}

TEST_F(IniStoreTest, SectionListingAppendsNamesInFileOrderWithoutClearing) {
    putFile("[B]\nx=1\n[A]\n[c]\ny=2\n");
    std::vector<std::string> list{"old"};
    LoadIniSectionsLB(list, m_path);
    // The first function appends to what the caller passes in, the second returns a fresh list.
    // Both include A, although it has no entries and would not pass the existence check.
    EXPECT_EQ(list, (std::vector<std::string>{"old", "B", "A", "c"}));
    EXPECT_EQ(LoadIniSectionsArray(m_path), (std::vector<std::string>{"B", "A", "c"}));
}

TEST_F(IniStoreTest, SectionListingsHoldWholeNamesWithinTheirBuffers) {
    // 90 names need 90 x 13 + 1 = 1171 characters, more than either buffer holds, so both listings
    // have to be cut.
    putFile(sectionsFile(90));
    std::vector<std::string> list;
    LoadIniSectionsLB(list, m_path);
    ASSERT_EQ(list.size(), 57u); // 57 x 13 + 1 <= 750; a cut 58th name is dropped
    // Hexadecimal 38 is 56, the 57th name counting from 0. The next name would need 58 x 13 + 1 =
    // 755 characters.
    EXPECT_EQ(list.back(), "001A2B3C0038");
    const std::vector<std::string> array = LoadIniSectionsArray(m_path);
    ASSERT_EQ(array.size(), 78u); // 78 x 13 + 1 <= 1024
    // Hexadecimal 4D is 77, the 78th name. One more would need 79 x 13 + 1 = 1028 characters.
    EXPECT_EQ(array.back(), "001A2B3C004D");
}

TEST_F(IniStoreTest, EmptyFileHasNoSections) {
    putFile("");
    EXPECT_TRUE(LoadIniSectionsArray(m_path).empty());
    std::vector<std::string> list;
    LoadIniSectionsLB(list, m_path);
    EXPECT_TRUE(list.empty());
}

// --- Deletions ------------------------------------------------------------------------------

TEST_F(IniStoreTest, DeleteKeyRemovesOnlyThatEntry) {
    putFile("[A]\nIP=1\nMASK=2\n[B]\nIP=3\n");
    EXPECT_TRUE(DeleteIniKey("a", "ip", m_path));
    EXPECT_EQ(fileText(), "[A]\nMASK=2\n[B]\nIP=3\n");
    // Deleting from a section that lacks the key, or from a section that is not there, succeeds
    // and leaves the bytes alone.
    EXPECT_TRUE(DeleteIniKey("A", "missing", m_path));
    EXPECT_TRUE(DeleteIniKey("C", "ip", m_path));
    EXPECT_EQ(fileText(), "[A]\nMASK=2\n[B]\nIP=3\n");
}

TEST_F(IniStoreTest, DeleteSectionRemovesEveryCopyWithItsEntries) {
    putFile("[A]\nIP=1\n\n[B]\nIP=2\n[a]\nIP=3\n");
    EXPECT_TRUE(DeleteIniSection("A", m_path));
    // The blank line after the first copy goes with it. Both copies must go: if only the first
    // were removed, reads would start to find the second, and IP would come back as 3.
    EXPECT_EQ(fileText(), "[B]\nIP=2\n");
    EXPECT_EQ(ReadFromINI("A", "ip", m_path, "gone"), "gone");
}

// --- Renames --------------------------------------------------------------------------------

TEST_F(IniStoreTest, RenameKeyMovesTheValueToTheEndOfTheSection) {
    putFile("[A]\nip=1.2.3.4\nmask=255.0.0.0\n");
    RenameIniKey("A", "IP", "addr", m_path);
    // The value moves under the new name, in upper case, to where an added key would go. The other
    // line is not respelled.
    EXPECT_EQ(fileText(), "[A]\nmask=255.0.0.0\nADDR=1.2.3.4\n");
}

TEST_F(IniStoreTest, RenameOfMissingKeyChangesNothing) {
    const std::string before = "[A]\nip=1.2.3.4\n";
    putFile(before);
    RenameIniKey("A", "gw", "gateway", m_path);
    RenameIniKey("B", "ip", "addr", m_path);
    EXPECT_EQ(fileText(), before);
}

TEST_F(IniStoreTest, RenameKeyToItsOwnNameInOtherCaseKeepsTheEntry) {
    // Both names mean the same entry here. Writing the new name and then deleting the old one
    // would delete the only copy, so the entry is respelled where it stands.
    putFile("[A]\nip=1.2.3.4\nmask=2\n");
    RenameIniKey("A", "ip", "Ip", m_path);
    EXPECT_EQ(fileText(), "[A]\nIP=1.2.3.4\nmask=2\n");
}

TEST_F(IniStoreTest, RenameSectionCopiesEntriesWholeAndRemovesTheOld) {
    putFile("[OLD]\nname=a=b\nip=1\n[OTHER]\nx=1\n");
    EXPECT_TRUE(RenameIniSection("old", "NEW", m_path));
    // Entries are copied as ordinary writes, which puts their names in upper case, and the new
    // section comes last. The value "a=b" shows that an entry is split at its first equals sign
    // only.
    EXPECT_EQ(fileText(), "[OTHER]\nx=1\n[NEW]\nNAME=a=b\nIP=1\n");
    EXPECT_EQ(ReadFromINI("NEW", "name", m_path, ""), "a=b");
}

TEST_F(IniStoreTest, RenameSectionStopsAtEntryWithoutEqualsSignAndKeepsTheOld) {
    putFile("[OLD]\nip=1\nbroken line\nmask=2\n");
    EXPECT_FALSE(RenameIniSection("OLD", "NEW", m_path));
    // What was copied before the broken line stays in the new section, and the old section is kept
    // whole. After a false result both sections may therefore exist, but no entry is lost.
    EXPECT_EQ(fileText(), "[OLD]\nip=1\nbroken line\nmask=2\n[NEW]\nIP=1\n");
}

TEST_F(IniStoreTest, RenameSectionToItsOwnNameInOtherCaseKeepsTheEntries) {
    putFile("[abc]\nip=1\n");
    EXPECT_TRUE(RenameIniSection("ABC", "Abc", m_path));
    // Only the header is respelled. The lower-case ip shows that the entries were not copied, and
    // deleting the old name afterwards would have removed them.
    EXPECT_EQ(fileText(), "[Abc]\nip=1\n");
}

// Copying what the listing holds and deleting the old section would lose the entries it cut.
TEST_F(IniStoreTest, RenameSectionWhoseListingIsCutChangesNothing) {
    // Each entry is 34 characters, 35 with its NUL, so the 30 entries need 1050 while the listing
    // holds 749. Only 21 would be copied and the other 9 lost.
    std::string text = "[OLD]\n";
    for (int i = 10; i < 40; ++i) {
        text += "k" + std::to_string(i) + "=" + std::string(30, 'v') + "\n";
    }
    putFile(text);
    EXPECT_FALSE(RenameIniSection("OLD", "NEW", m_path));
    EXPECT_EQ(fileText(), text);
}

// --- Whole records --------------------------------------------------------------------------

struct RecordCase {
    const char* name;
    std::string before; // "<missing>": no file
};

// Adds the starting file as a parameter to the folder fixture.
class IniRecordTest : public IniStoreTest, public ::testing::WithParamInterface<RecordCase> {};

// The file after a record is byte for byte the one that key-by-key writes leave.
TEST_P(IniRecordTest, RecordLeavesTheFileThatItsKeysWrittenOneByOneLeave) {
    // The refused key sits in the middle to show that the entries after it are still stored. The
    // key ip comes twice, so the later value must win, and the last entry has an empty value.
    const std::vector<std::pair<std::string, std::string>> record{
        {"name", "TX SITE         "}, {"ip", "10.0.0.7"}, {"bad=key", "x"}, {"Role", "2"},
        {"ip", "10.0.0.8"},           {"llo", ""}};
    // Puts the starting file back, so that both ways of writing begin from the same bytes. The
    // removal comes first because the missing-file case must not find what the previous pass
    // wrote.
    const auto start = [&] {
        std::error_code ec;
        fs::remove(m_path, ec);
        if (GetParam().before != "<missing>") {
            putFile(GetParam().before);
        }
    };
    start();
    for (const auto& [key, value] : record) {
        // The result is ignored because one of the keys is refused; the text left in the file is
        // what counts here.
        WriteToINI("001A2B3C4D5E", key, value, m_path);
    }
    const std::string keyByKey = fileText();
    start();
    EXPECT_FALSE(WriteRecordToINI("001A2B3C4D5E", record, m_path)); // "bad=key" is refused
    EXPECT_EQ(fileText(), keyByKey);
    EXPECT_TRUE(strayFiles().empty());
}

// The last case makes the record replace ip in place, keep the foreign key sn, and add its other
// keys before [Z] in CRLF style, under a header spelled in lower case.
INSTANTIATE_TEST_SUITE_P(
    Files, IniRecordTest,
    ::testing::Values(RecordCase{"Missing", "<missing>"}, RecordCase{"Empty", ""},
                      RecordCase{"OtherSections", "[A]\nIP=1\n\n[B]\nx=2\n"},
                      RecordCase{"SameSectionHalfThere",
                                 "[001a2b3c4d5e]\r\nip=old\r\nsn=9\r\n[Z]\r\nq=1\r\n"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(IniStoreTest, FlushOfTheDatabaseSucceedsOnlyForAFileThatIsThere) {
    EXPECT_FALSE(ini::flushToDisk(m_path));
    putFile("[A]\nIP=1\n");
    EXPECT_TRUE(ini::flushToDisk(m_path));
}

// --- Failed writes --------------------------------------------------------------------------

// A write larger than the file-size limit fails half-way, as on a full disk; this works for
// root too, unlike permission bits.
TEST_F(IniStoreTest, WriteThatFailsHalfWayLeavesTheOldFileWholeAndNoTemporary) {
    const std::string before = "[A]\nIP=1.2.3.4\n";
    putFile(before);
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write call fail with an error that the store can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again afterwards without privileges. The
    // old file has 15 bytes; with the long name it would have 221, well over 64.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The results are kept and checked only after the limit is lifted, because the limit holds for
    // the whole process, including test output that goes to a file.
    const bool written = WriteToINI("A", "name", std::string(200, 'N'), m_path);
    const bool deleted = DeleteIniKey("A", "ip", m_path); // fits: must still succeed
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_TRUE(deleted);
    // The deletion worked on the old content: IP is gone, and nothing of the failed name was left
    // to be carried over.
    EXPECT_EQ(fileText(), "[A]\n");
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(IniStoreTest, WriteIntoAMissingOrNonFolderFailsWithoutCreatingAnything) {
    const std::string inMissing = (m_dir / "absent" / "nms.ini").string();
    // The store does not create missing folders on the way to the file.
    EXPECT_FALSE(WriteToINI("A", "ip", "1", inMissing));
    putFile("[A]\nIP=1\n");
    EXPECT_FALSE(WriteToINI("A", "ip", "2", m_path + "/nms.ini")); // folder is a file
    EXPECT_EQ(fileText(), "[A]\nIP=1\n");
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(IniStoreTest, TargetThatIsAFolderIsNotReplaced) {
    fs::create_directory(m_path);
    // A folder at the target path makes the write fail; it is neither removed nor written into.
    EXPECT_FALSE(WriteToINI("A", "ip", "1", m_path));
    EXPECT_TRUE(fs::is_directory(m_path));
}

TEST_F(IniStoreTest, WriteIntoReadOnlyFolderFailsAndKeepsTheFile) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permission bits do not stop root; the file-size test covers this";
    }
    putFile("[A]\nIP=1\n");
    // The file itself stays writable; only the folder refuses new names. The store replaces a file
    // by renaming a temporary in the same folder, so this alone must make the write fail.
    fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(WriteToINI("A", "ip", "2", m_path));
    EXPECT_EQ(ReadFromINI("A", "ip", m_path, ""), "1");
}

TEST_F(IniStoreTest, StaleTemporaryFromAKilledWriterIsIgnored) {
    putFile("[A]\nIP=1\n");
    const fs::path stale = m_dir / ".nms.ini.tmp-AbC123";
    std::ofstream(stale) << "[A]\nIP=half";
    EXPECT_EQ(ReadFromINI("A", "ip", m_path, ""), "1");
    ASSERT_TRUE(WriteToINI("A", "ip", "2", m_path));
    EXPECT_EQ(ReadFromINI("A", "ip", m_path, ""), "2");
    // Exactly the old temporary remains: the new write removed its own and left alone one that it
    // did not create.
    EXPECT_EQ(strayFiles(), std::vector<std::string>{stale.filename().string()});
}

// The rename needs only the folder's write right; a file its user may not write must still stay.
TEST_F(IniStoreTest, FileItsUserMayNotWriteIsNotReplaced) {
    const std::string before = "[A]\nIP=1\n";
    putFile(before);
    fs::permissions(m_path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Starts as true so that the test can pass only if an attempt was really made and refused.
    bool written = true;
    if (::geteuid() == 0) {
        // Root may write any file: the writer runs as an unprivileged user in a folder it may
        // write, on a file owned by root.
        fs::permissions(m_dir, fs::perms::all);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The group is dropped first, since after setuid the process may no longer change it.
            // The child reports by exit code: 0 for refused, 1 for written, 2 for rights not
            // dropped. It leaves through _exit so that it does not run the parent's test clean-up.
            const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
            ::_exit(!dropped ? 2 : WriteToINI("A", "ip", "2", m_path) ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        // Code 2 is checked separately, or a child that kept its root rights would be counted as a
        // refused write.
        ASSERT_NE(WEXITSTATUS(status), 2) << "cannot become an unprivileged user";
        written = WEXITSTATUS(status) == 1;
    } else {
        written = WriteToINI("A", "ip", "2", m_path);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(fileText(), before);
    // Unchanged rights show that the file was not swapped for a new one with the same text.
    EXPECT_EQ(fs::status(m_path).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(IniStoreTest, RewriteKeepsTheFilesGroupWhereAllowed) {
    gid_t other = 65534;
    // Root may give a file to any group, another user only to a group of their own. The first
    // getgroups call returns just the number of groups, the second fills the list.
    if (::geteuid() != 0) {
        std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
        ::getgroups(static_cast<int>(groups.size()), groups.data());
        // The group must differ from the process's own, which a newly created file would normally
        // get anyway; the test would then prove nothing.
        const auto it =
            std::find_if(groups.begin(), groups.end(), [](gid_t g) { return g != ::getegid(); });
        if (it == groups.end()) {
            GTEST_SKIP() << "the user belongs to no second group";
        }
        other = *it;
    }
    putFile("[A]\nIP=1\n");
    // An owner of -1 leaves the owner as it is and changes the group only.
    ASSERT_EQ(::chown(m_path.c_str(), static_cast<uid_t>(-1), other), 0);
    fs::permissions(m_path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(WriteToINI("A", "ip", "2", m_path));
    struct stat st {};
    ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, other);
    // 0640 is read and write for the owner plus read for the group, as set before the write. The
    // replacement is a new file, so group and mode have to be carried over to it.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(IniStoreTest, RewriteKeepsTheFilesPermissionsAndSymbolicLink) {
    const fs::path real = m_dir / "real.ini";
    std::ofstream(real) << "[A]\nIP=1\n";
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, m_path);
    // Renaming a temporary onto the link's own path would put a plain file in place of the link
    // and leave the real file old. The write has to go to the file the link points to.
    ASSERT_TRUE(WriteToINI("A", "ip", "2", m_path));
    EXPECT_TRUE(fs::is_symlink(m_path));
    // Reads through the real path, so the new value cannot come from a file that replaced the
    // link.
    EXPECT_EQ(ReadFromINI("A", "ip", real.string(), ""), "2");
    EXPECT_EQ(fs::status(real).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// One read answers every lookup as the calls that open the file each time do, including the
// file's odd corners: letter case, blanks, a repeated section or key, an entry without "=".
TEST_F(IniStoreTest, SnapshotAnswersAsTheCallsThatReadTheFileEachTime) {
    putFile("[001A2B3C4D01]\nNAME=STUDIO\n ip = 10.0.0.1 \nflag\nName=SECOND\n"
            "[Other]\nKEY=1\n[001a2b3c4d01]\nNAME=LATER\nextra=2\n");
    const IniSnapshot snapshot(m_path);
    std::vector<std::string> sections;
    LoadIniSectionsLB(sections, m_path);
    EXPECT_EQ(snapshot.sections(), sections);
    // Both spellings of the repeated section are asked for and must give the same answers as the
    // direct calls, as must a section and a key that do not exist.
    for (const std::string section : {"001A2B3C4D01", "001a2b3c4d01", "Other", "absent"}) {
        std::vector<std::string> keys;
        LoadIniSectionKeysLB(section, keys, m_path);
        EXPECT_EQ(snapshot.keys(section), keys) << section;
        for (const std::string key : {"name", "IP", "flag", "extra", "KEY", "absent"}) {
            EXPECT_EQ(snapshot.read(section, key, "default"),
                      ReadFromINI(section, key, m_path, "default"))
                << section << " " << key;
        }
    }
    // The comparisons above would also pass if both ways were wrong alike, so two answers are
    // checked against fixed text.
    EXPECT_EQ(snapshot.read("001A2B3C4D01", "name", ""), "STUDIO");
    EXPECT_EQ(snapshot.read("001A2B3C4D01", "ip", ""), " 10.0.0.1 "); // values keep their blanks

    // What it read stays: a later write is seen by a new snapshot only.
    ASSERT_TRUE(WriteToINI("001A2B3C4D01", "name", "CHANGED", m_path));
    EXPECT_EQ(snapshot.read("001A2B3C4D01", "name", ""), "STUDIO");
    EXPECT_EQ(IniSnapshot(m_path).read("001A2B3C4D01", "name", ""), "CHANGED");
}

TEST_F(IniStoreTest, SnapshotOfAMissingFileIsEmpty) {
    // Building a snapshot without a file is no error: the listings are empty and a read returns
    // the caller's default.
    const IniSnapshot snapshot(m_path);
    EXPECT_TRUE(snapshot.sections().empty());
    EXPECT_TRUE(snapshot.keys("any").empty());
    EXPECT_EQ(snapshot.read("any", "key", "fallback"), "fallback");
}

} // namespace
} // namespace kestrova
