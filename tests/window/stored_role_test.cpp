// Every stored role text read alike by the element view, the element list and the exporter: they
// share one stored-number reader, so a role the window shows as an ENCODER is an encoder in the
// exporter's labels too.

#include "database/element_list.h"
#include "element/core/mac_text.h"
#include "exporter/core/element_reading.h"
#include "session/session.h"
#include "support/main_window_fixture.h"

#include <QLabel>
#include <QTreeWidget>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

const QString kMac = QStringLiteral("00:11:22:33:44:01");

} // namespace

class StoredRoleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowAndExporterAgree_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("caption");
        const std::pair<const char*, const char*> cases[] = {
            {"1", "ENCODER"},   {"1.0", "ENCODER"}, {"+1", "ENCODER"},  {" 1 ", "ENCODER"},
            {"01", "ENCODER"},  {"2", "DECODER"},   {"\t2", "DECODER"}, {"2.0", "DECODER"},
            {"2e0", "DECODER"}, {"x", "UNKNOWN"},   {"", "UNKNOWN"},    {"0", "UNKNOWN"},
            {"3", "UNKNOWN"},   {"1x", "UNKNOWN"},  {"+-1", "UNKNOWN"}, {"0x1", "UNKNOWN"},
            {"1.5", "UNKNOWN"}, {"inf", "UNKNOWN"}, {"-1", "UNKNOWN"},
        };
        for (const auto& [stored, caption] : cases) {
            QTest::newRow(
                qPrintable(QStringLiteral("role=\"%1\"").arg(QString::fromLatin1(stored))))
                << QString::fromLatin1(stored) << QString::fromLatin1(caption);
        }
    }

    void windowAndExporterAgree() {
        QFETCH(QString, stored);
        QFETCH(QString, caption);
        MainWindowFixture nms(QStringLiteral("[001122334401]\nname=ONE\nrole=%1\n").arg(stored));

        // The list's picture: 6 for an encoder, 7 for any other element.
        QTreeWidgetItem* node = nms.node(kMac);
        QVERIFY(node);
        QCOMPARE(node->data(0, kNodePictureRole).toInt(),
                 caption == QLatin1String("ENCODER") ? 6 : 7);

        QVERIFY(nms.click(kMac));
        QCOMPARE(nms.c().lblElementType->text(), caption);

        const std::string section = Encode_MAC(kMac.toStdString());
        const ElementIdentity exported = readIdentity(nms.w().session().store().record(section));
        QCOMPARE(QString::fromStdString(exported.role), caption.toLower());
    }
};

QTEST_MAIN(StoredRoleTest)
#include "stored_role_test.moc"
