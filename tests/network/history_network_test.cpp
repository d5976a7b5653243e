// A restore through the window in the test network: an emulated decoder discovered (a version),
// renamed through "Save changes" (another), then its discovered version loaded into the form from
// the history window and saved, confirmed by the element's reply and kept as the newest version.

#include "history/core/git_history.h"
#include "historyview/history_window.h"
#include "support/window_controls.h"
#include "test_bed.h"

#include "database/tree_view_panel.h"
#include "protocol/config_sender.h"
#include "session/session.h"
#include "shell/main_window.h"
#include "support/fake_platform.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace kestrova;
using namespace kestrova::testing;

namespace {
// Compared as a whole with the text of the last box, so it has to match the program's wording
// letter for letter.
const QString kSuccess = QStringLiteral("New configuration has been sucessfuly saved and loaded!");
} // namespace

// Drives one decoder through the real main window and reads the outcome back from three places:
// the stored database, the version history and the element's own state. The init step already runs
// a discovery, so the case begins with one version recorded.
class HistoryNetworkTest : public NetbedTest {
    Q_OBJECT

private:
    // The window works on the platform and the history, and the history lives in the folder;
    // cleanup therefore releases them in its own order instead of leaving it to the members'
    // destruction.
    std::unique_ptr<TestPlatform> m_test;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<QTemporaryDir> m_folder;
    // Shared with the window's session through setHistory, so the test reads the same object the
    // program writes to.
    std::shared_ptr<GitHistory> m_history;

    WindowControls c() { return controlsOf(*m_window); }
    // The second element of the bed, a decoder because odd indexes are decoders. It has to be the
    // element that decoderIp() addresses, since control() talks to that one.
    QString decoderMac() const { return m_bed->elementMacs.value(1); }
    // Database and history know an element by its MAC without colons: 02:AA:00:00:00:99 would be
    // 02AA00000099.
    std::string section() const {
        return QString(decoderMac()).remove(QLatin1Char(':')).toStdString();
    }
    QString stored(const char* key) const {
        return m_test->stored(QString::fromStdString(section()), key);
    }
    QString control(const QString& command) const {
        return controlElement(*m_bed, m_bed->decoderIp(), command);
    }
    // Runs a discovery as well as selecting, which is what records the first version.
    bool selectDecoder() {
        return discoverAndSelect(*m_window, decoderMac()) == QLatin1String("DECODER");
    }
    // "Save changes", its question answered yes, and the success box of the confirmed reply.
    bool saveConfirmed() {
        // Counted from the boxes already shown, so that the helper can run more than once in a
        // case. The answers are queued before Save_Changes because the question appears during
        // that call. The text is read only after both boxes have come; a missing box gives false
        // after 8 seconds.
        const qsizetype before = m_test->boxes().shown().size();
        m_test->boxes().expect(BoxAnswer::Yes);
        m_test->boxes().expect(BoxAnswer::Ok);
        m_window->configSender().Save_Changes();
        return QTest::qWaitFor([&] { return m_test->boxes().shown().size() == before + 2; },
                               8000) &&
               m_test->boxes().texts().last() == kSuccess;
    }

private Q_SLOTS:
    void init() {
        m_test = std::make_unique<TestPlatform>();
        m_folder = std::make_unique<QTemporaryDir>();
        m_history = std::make_shared<GitHistory>(
            m_folder->filePath(QStringLiteral("history")).toStdString(), "tester");
        m_window = mainWindowOnBed(*m_test);
        QVERIFY(m_window);
        // Set before selectDecoder, or the discovery would leave no version in this history.
        m_window->session().setHistory(m_history);
        QCOMPARE(control(QStringLiteral("RESET received")), QStringLiteral("OK"));
        QVERIFY(selectDecoder());
    }

    void cleanup() {
        // The window goes first, while the platform and history it uses still exist, and the
        // folder last, after the history kept in it.
        m_window.reset();
        checkCleanEnd(std::move(m_test));
        m_history.reset();
        m_folder.reset();
    }

    void discoveredVersionRestoredThroughSave() {
        // Kept untrimmed, because the final checks compare the restored name exactly, padding
        // included.
        const QString discovered = stored("name");
        std::vector<RecordVersion> versions = m_history->versions(section());
        QCOMPARE(versions.size(), std::size_t{1});
        QCOMPARE(versions.front().source, VersionSource::Discovery);
        QVERIFY(c().lblStoredAt->text().startsWith(
            QStringLiteral("Stored values: found by discovery ")));

        c().txtElementName->setText(QStringLiteral("TX NORTH"));
        QVERIFY(saveConfirmed());
        QCOMPARE(stored("name").trimmed(), QStringLiteral("TX NORTH"));
        // Versions come newest first, so front() is now the save and the discovery has moved to
        // second place.
        QCOMPARE(m_history->versions(section()).front().source, VersionSource::Save);
        QVERIFY(c().lblStoredAt->text().startsWith(
            QStringLiteral("Stored values: confirmed by the element ")));

        m_window->findChild<QAction*>(QStringLiteral("Toolbar1_11"))->trigger();
        auto* window = m_window->findChild<HistoryWindow*>(QStringLiteral("frmHistory"));
        QVERIFY(window);
        auto* list = window->findChild<QTreeWidget*>(QStringLiteral("lstVersions"));
        QCOMPARE(list->topLevelItemCount(), 2);
        // Cleared first so that the discovered version is the only one selected when the button is
        // clicked. It is in row 1, below the newer save in row 0.
        list->clearSelection();
        list->topLevelItem(1)->setSelected(true); // the discovered one
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdLoadVersion")),
                          Qt::LeftButton);
        QCOMPARE(c().txtElementName->text().trimmed(), discovered.trimmed());
        // isHidden() reads the label's own state, so the check does not depend on the main window
        // being on screen.
        QVERIFY(!m_window->findChild<QLabel*>(QStringLiteral("lblUnsavedEdits"))->isHidden());
        // Loading sent nothing: the element still has the saved name.
        QVERIFY(keyValues(control(QStringLiteral("GET state")))
                    .value(QStringLiteral("name"))
                    .startsWith(QLatin1String("TX NORTH")));

        // The second save waits for two further boxes, not for those of the first.
        QVERIFY(saveConfirmed());
        QVERIFY(keyValues(control(QStringLiteral("GET state")))
                    .value(QStringLiteral("name"))
                    .startsWith(discovered.trimmed()));
        QCOMPARE(stored("name"), discovered);
        // A restore adds a version and rewinds nothing: discovery, rename and restore make three,
        // with the restore in front.
        versions = m_history->versions(section());
        QCOMPARE(versions.size(), std::size_t{3});
        QCOMPARE(versions.front().source, VersionSource::Save);
        bool nameBack = false;
        for (const FieldChange& change : versions.front().changes) {
            // One matching change is enough, whatever else the version altered. The key is
            // compared without regard to case, the value exactly.
            nameBack |= QString::fromStdString(change.key).toLower() == QLatin1String("name") &&
                        QString::fromStdString(change.after) == discovered;
        }
        QVERIFY(nameBack);
        QCOMPARE(list->topLevelItemCount(), 3); // the window follows the confirmed store
    }
};

QTEST_MAIN(HistoryNetworkTest)
#include "history_network_test.moc"
