// Pictures of the two history charts with the readings of an emulated SFN decoder: the
// statistics window with "Auto refresh (1 s)" on and a "Clear" part-way, and the SFN adjustment
// window with "Auto" on. Runs inside tools/netbed; started by tools/chart-shots, which says where
// the pictures go.

#include "diagnostics/adjust_window.h"
#include "diagnostics/statistics_window.h"
#include "element/core/mac_text.h"
#include "support/fake_platform.h"
#include "support/netbed_environment.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Runs each step at its time (ms after the window opens) inside the window's modal loop, then
// closes the window after the last.
void drive(QDialog& window, const std::vector<std::pair<int, std::function<void()>>>& steps) {
    int last = 0;
    for (const auto& [at, step] : steps) {
        QTimer::singleShot(at, &window, step);
        last = std::max(last, at);
    }
    QTimer::singleShot(last + 100, &window, [&window] { window.close(); });
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const int seconds = argc > 2 ? QByteArray(argv[2]).toInt() : 60;
    const std::optional<TestBed> bed = testBed();
    if (!bed || bed->decoderIp().isEmpty()) {
        std::fprintf(stderr, "chart-shots-probe: run me inside tools/netbed\n");
        return 2;
    }
    QDir().mkpath(folder);
    TestPlatform test;
    const std::string section = Encode_MAC(bed->elementMacs.value(1).toStdString());
    test.writeDatabase(QStringLiteral("[%1]\nip=%2\nname=TX SITE\nsfn=1\ndly=0\nsrv=0\n")
                           .arg(QString::fromStdString(section), bed->decoderIp()));
    const DiagnosticsContext context{test.platform(), section, Role::Decoder, bed->nmsIp};
    const int span = seconds * 1000;

    test.boxes().expect(BoxAnswer::Yes); // "Clear" part-way
    StatisticsWindow statistics(context);
    statistics.resize(statistics.sizeHint());
    drive(statistics,
          {{100, [&] { statistics.findChild<QCheckBox*>("chkStatsAuto")->setChecked(true); }},
           {span * 2 / 3, [&] { statistics.findChild<QPushButton*>("cmdResetStats")->click(); }},
           {span,
            [&] { statistics.grab().save(folder + QStringLiteral("/statistics-emulator.png")); }}});
    statistics.run();

    AdjustWindow adjust(context);
    adjust.resize(adjust.sizeHint());
    drive(adjust,
          {{100, [&] { adjust.findChild<QCheckBox*>("chkAutoUpdate")->setChecked(true); }},
           {span, [&] { adjust.grab().save(folder + QStringLiteral("/sfn-emulator.png")); }}});
    adjust.run();
    std::printf("pictures in %s; boxes shown: %d\n", qPrintable(folder),
                static_cast<int>(test.boxes().shown().size()));
    return 0;
}
