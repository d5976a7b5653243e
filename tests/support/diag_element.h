#pragma once

// Tests of the diagnostics windows (statistics, SFN adjustment): driving a window and reading its
// labels; and on loopback, an element played by a socket on 127.0.0.2:2978 while the window binds
// 127.0.0.1:2978 (the whole of 127/8 reaches the loopback device) and a stranger may send from
// 127.0.0.3.

#include "diagnostics/diagnostics_context.h"
#include "protocol/core/diag_protocol.h"
#include "support/fake_platform.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>

namespace kestrova::testing {

inline const QHostAddress kWorkstation{QStringLiteral("127.0.0.1")};
inline const QHostAddress kElementAddress{QStringLiteral("127.0.0.2")};
inline const QHostAddress kStrangerAddress{QStringLiteral("127.0.0.3")};
inline constexpr quint16 kDiagPort = 2978;
inline constexpr const char* kDiagSection = "00112233AABB";
inline const QString kProgramTitle = QStringLiteral("Tarvolen Kestrova Manager");

// One side of port 2978 on a loopback address: records what reaches it and can answer.
class DiagPeer : public QObject {
public:
    explicit DiagPeer(const QHostAddress& address);
    bool bound() const { return m_bound; }
    const QList<QByteArray>& received() const { return m_received; }
    // Milliseconds since the last clear() at which each datagram arrived.
    const QList<qint64>& arrivals() const { return m_arrivals; }
    void clear();
    // To the window's port on the workstation (or at another local address).
    void send(const QByteArray& datagram, const QHostAddress& workstation = kWorkstation);

private:
    QUdpSocket m_socket;
    QList<QByteArray> m_received;
    QList<qint64> m_arrivals;
    QElapsedTimer m_clock;
    bool m_bound = false;
};

// One 32-bit field of a statistics record.
struct DiagValue {
    DiagField offset;
    qint32 value;
};

// A statistics record of `length` bytes: zeros but for the given big-endian fields.
QByteArray diagRecord(std::initializer_list<DiagValue> fields, int length = 61);

// The text of the window's label of that object name, or a text that names it as missing.
QString labelText(const QWidget& window, const char* name);

// Opens a diagnostics window, runs `act` inside its modal loop, then closes it whatever `act`
// did.
template <typename Window> void driveWindow(Window& window, const std::function<void()>& act) {
    QTimer::singleShot(0, &window, [&window, act] {
        act();
        window.close();
    });
    window.run();
}

// The frame of a diagnostics window test: before every case a fresh platform whose nms.ini is
// `database` and the element at 127.0.0.2; after it, every box was expected and answered and the
// program did not end. Test classes derive from it and add their cases.
class DiagWindowTest : public QObject {
    Q_OBJECT

protected:
    explicit DiagWindowTest(QString database) : m_database(std::move(database)) {}

    // The context the main window passes for the element of kDiagSection.
    DiagnosticsContext context(const QString& elementType = QStringLiteral("DECODER"));
    // The request every opening sends first; forgotten once it came.
    void expectFirstRequest(const QByteArray& request);

    // Runs a window for the element and closes it as soon as it shows; whether it showed.
    template <typename Window> bool runShown() {
        bool shown = false;
        Window window(context());
        QTimer::singleShot(0, &window, [&] {
            shown = window.isVisible();
            window.close();
        });
        window.run();
        return shown;
    }

    // Opens a window whose load fails (the case set up the cause; with `holdPort`, another
    // program holds the workstation's port 2978): the window is never shown, the one box is the
    // critical `message`, and the program goes on.
    template <typename Window> void expectLoadFailure(bool holdPort, const QString& message) {
        std::unique_ptr<DiagPeer> holder;
        if (holdPort) {
            holder = std::make_unique<DiagPeer>(kWorkstation);
            QVERIFY(holder->bound());
        }
        m_test->boxes().expect(BoxAnswer::Ok);
        QVERIFY(!runShown<Window>());
        QCOMPARE(m_test->boxes().texts(), QStringList{message});
        QCOMPARE(m_test->boxes().shown().first().title, kProgramTitle);
        QCOMPARE(m_test->boxes().shown().first().icon, BoxIcon::Critical);
        QVERIFY(!m_test->programExit().terminated());
    }

    // Opens a window for an element whose stored address is no address: the window is never
    // shown, the one box is a warning naming the stored text, and the program goes on.
    template <typename Window> void expectNotOpened(const QString& storedIp) {
        m_test->boxes().expect(BoxAnswer::Ok);
        QVERIFY(!runShown<Window>());
        QCOMPARE(m_test->boxes().shown().size(), 1);
        QCOMPARE(m_test->boxes().shown().first().icon, BoxIcon::Warning);
        QVERIFY2(m_test->boxes().texts().first().contains(QLatin1Char('"') + storedIp +
                                                          QLatin1Char('"')),
                 qPrintable(m_test->boxes().texts().first()));
        QVERIFY(!m_test->programExit().terminated());
    }

    // The rows of the "Clear" cases: columns answer (to the question) and sent (what reaches
    // the element: RstStats after Yes, nothing after No).
    static void addClearAnswers();
    // The question "Clear" asks before it resets the element's counters.
    static void checkResetQuestion(const ShownBox& box);

    std::unique_ptr<TestPlatform> m_test;
    std::unique_ptr<DiagPeer> m_element;

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

private:
    QString m_database;
};

} // namespace kestrova::testing
