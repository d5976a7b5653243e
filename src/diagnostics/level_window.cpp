/*
 * Builds the audio level dialog and keeps it current. Reports arrive through showReport, which
 * feeds a peak meter and a one-minute history. A timer that runs only while the window is visible
 * calls refresh, which reads the meter at the present time and passes the values to the bar, the
 * readouts and the chart. All times come from now(), so meter, history and chart share one clock.
 * Setting a "shown at" time to -1 makes the next refresh write the readouts at once, whatever
 * their slower pace.
 */
#include "diagnostics/level_window.h"

#include "diagnostics/level_strip_chart.h"
#include "diagnostics/peak_meter_view.h"
#include "platform/user_settings.h"
#include "session/session.h"
#include "text/number_text.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

// With a fall of 20 dB in 1.7 s, one step of 50 ms lowers the bar by about 0.6 dB.
constexpr int kRefreshMs = 50; // 20 pictures a second, as many as reports: a fall looks smooth
// Numbers that change faster than this cannot be read; the chart moves a few pixels at a time.
constexpr double kReadoutRefreshSeconds = 0.2;
// Half a second is 1/120 of the chart's 60 s, so a plot 560 pixels wide moves by just under 5
// pixels per redraw.
constexpr double kChartRefreshSeconds = 0.5;
const QString kAlignmentKey = QStringLiteral("Level Alignment");

// The level is kept as the combo box item's data and the text is only shown. The order matters:
// the entry's place is the combo box index, and the first entry is the fallback when the stored
// setting matches none.
struct AlignmentChoice {
    double dbfs;
    const char* text;
};
constexpr AlignmentChoice kAlignments[] = {{-18.0, "-18 dBFS (EBU R 68)"},
                                           {-20.0, "-20 dBFS (SMPTE RP 155)"}};

// An infinite level has no digits to format, so it is written as "-oo", with two letters standing
// for the infinity sign.
QString levelText(double dbfs) {
    if (!std::isfinite(dbfs)) {
        return QStringLiteral("-oodBFS");
    }
    return fixedNumberText(dbfs, 1) + QStringLiteral("dBFS");
}

// The floor is tested first because a bar at or below it lights nothing, although levelZone would
// still have to put it in some zone. The topmost zone leaves the switch by break, so the function
// ends in a return on every path.
QString zoneText(double bar, double alignment) {
    if (bar <= MeterScale::kFloorDbfs) {
        return QStringLiteral("Below the scale");
    }
    switch (levelZone(bar, alignment)) {
    case LevelZone::Normal:
        return QStringLiteral("Normal");
    case LevelZone::AboveAlignment:
        return QStringLiteral("Above alignment");
    case LevelZone::AbovePermittedMaximum:
        break;
    }
    return QStringLiteral("Above permitted maximum");
}

// A label whose text changes many times a second keeps one size for its longest text: a change
// of text then repaints the label alone instead of laying out the whole window again.
void fixSize(QLabel* label, const QStringList& longestTexts) {
    // The width is measured with the label's present font, frame and margin, so these must be set
    // before the call. A later change of font would not be measured again.
    const QFontMetrics fm(label->font());
    int width = 0;
    for (const QString& text : longestTexts) {
        width = std::max(width, fm.horizontalAdvance(text));
    }
    const int frame = 2 * label->frameWidth() + 2 * label->margin();
    label->setFixedSize(width + frame + fm.averageCharWidth(), fm.height() + frame + 2);
}

// Returns the widget with its own type, so that creating, naming and assigning fit in one
// expression.
template <typename T> T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Spares the label the work of a new text when refresh, 20 times a second, comes up with the same
// one.
void setTextIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text) {
        label->setText(text);
    }
}

} // namespace

// The order of construction matters: the clock runs before anything calls now(), and every widget
// exists before chooseAlignment, showElement and refresh write to it. The chart keeps a reference
// to m_history, so that member must be replaced by assignment and never moved elsewhere.
LevelWindow::LevelWindow(Session& session, UserSettings& settings, QWidget* parent)
    : QDialog(parent), m_session(session), m_settings(settings),
      m_history(1, LevelStripChart::kSpanSeconds) {
    setObjectName(QStringLiteral("frmLevel"));
    setWindowTitle(QStringLiteral("Audio level"));
    setModal(false);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_clock.start();

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_lblLevelElement = named(new QLabel(this), "lblLevelElement");
    QFont bold = m_lblLevelElement->font();
    bold.setBold(true);
    m_lblLevelElement->setFont(bold);
    m_lblLevelState = named(new QLabel(QStringLiteral("No data"), this), "lblLevelState");
    m_lblLevelState->setFont(bold);
    fixSize(m_lblLevelState, {QStringLiteral("No data"), QStringLiteral("Receiving")});
    m_lblLevelState->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(m_lblLevelElement, 1);
    top->addWidget(m_lblLevelState);
    layout->addLayout(top);
    m_lblLevelMonitoring = named(new QLabel(this), "lblLevelMonitoring");
    m_lblLevelMonitoring->setWordWrap(true);
    layout->addWidget(m_lblLevelMonitoring);

    m_picLevelMeter = named(new PeakMeterView(this), "picLevelMeter");
    layout->addWidget(m_picLevelMeter);

    // Readouts in tabular digits, a size larger, so a glance reads them.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(font().pointSizeF() * 1.3);
    digits.setBold(true);
    auto* readouts = new QGridLayout;
    // Makes one column of the readout grid, with the caption in row 0 and the value in row 1. The
    // fixed size is taken from "-100.0dBFS", ten characters, which leaves room for the shorter
    // "-oodBFS".
    const auto readout = [&](const char* name, const QString& caption, int column,
                             const QString& tip) {
        auto* label = named(new QLabel(QStringLiteral("-oodBFS"), this), name);
        label->setFont(digits);
        fixSize(label, {QStringLiteral("-100.0dBFS")});
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setToolTip(tip);
        auto* title = new QLabel(caption, this);
        title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        title->setBuddy(label);
        readouts->addWidget(title, 0, column);
        readouts->addWidget(label, 1, column);
        return label;
    };
    m_lblLevelPeak = readout("lblLevelPeak", QStringLiteral("Peak"), 0,
                             QStringLiteral("The bar: instant rise, 20 dB fall in 1.7 s"));
    m_lblLevelHeld = readout("lblLevelHeld", QStringLiteral("Held"), 1,
                             QStringLiteral("The hold mark: the highest peak of the last second"));
    m_lblLevelMaximum =
        readout("lblLevelMaximum", QStringLiteral("Maximum since reset"), 2,
                QStringLiteral("The highest peak since the window opened or was reset"));
    m_lblLevelOver = named(new QLabel(this), "lblLevelOver");
    m_lblLevelOver->setFont(digits);
    m_lblLevelOver->setAlignment(Qt::AlignCenter);
    m_lblLevelOver->setFrameShape(QFrame::Box);
    m_lblLevelOver->setMargin(4);
    fixSize(m_lblLevelOver, {QStringLiteral("OVER")});
    // Without this the label would not paint its own Window colour, and the red that refresh sets
    // in its palette would not appear.
    m_lblLevelOver->setAutoFillBackground(true);
    m_lblLevelOver->setToolTip(
        QStringLiteral("A peak reached -0.1 dBFS or above since the last reset"));
    readouts->addWidget(new QLabel(QStringLiteral("Clip"), this), 0, 3);
    readouts->addWidget(m_lblLevelOver, 1, 3);
    m_lblLevelZone = named(new QLabel(QStringLiteral("-"), this), "lblLevelZone");
    m_lblLevelZone->setFont(bold);
    fixSize(m_lblLevelZone,
            {QStringLiteral("Above permitted maximum"), QStringLiteral("Below the scale")});
    readouts->addWidget(new QLabel(QStringLiteral("Zone"), this), 0, 4);
    readouts->addWidget(m_lblLevelZone, 1, 4);
    // The empty column 5 takes all the spare width, which pushes the Reset button in column 6 to
    // the right edge.
    readouts->setColumnStretch(5, 1);
    m_cmdLevelReset = named(new QPushButton(QStringLiteral("&Reset"), this), "cmdLevelReset");
    m_cmdLevelReset->setToolTip(QStringLiteral("Start the maximum and the OVER indicator again"));
    // Push buttons in a QDialog are auto-default, so pressing Enter elsewhere in the window could
    // otherwise reset the readings.
    m_cmdLevelReset->setAutoDefault(false);
    readouts->addWidget(m_cmdLevelReset, 1, 6);
    layout->addLayout(readouts);

    auto* alignmentRow = new QHBoxLayout;
    auto* alignmentLabel = new QLabel(QStringLiteral("&Alignment level:"), this);
    m_cmbLevelAlignment = named(new QComboBox(this), "cmbLevelAlignment");
    for (const AlignmentChoice& choice : kAlignments) {
        m_cmbLevelAlignment->addItem(QString::fromLatin1(choice.text), choice.dbfs);
    }
    alignmentLabel->setBuddy(m_cmbLevelAlignment);
    m_lblLevelPermitted = named(new QLabel(this), "lblLevelPermitted");
    alignmentRow->addWidget(alignmentLabel);
    alignmentRow->addWidget(m_cmbLevelAlignment);
    alignmentRow->addWidget(m_lblLevelPermitted);
    alignmentRow->addStretch();
    layout->addLayout(alignmentRow);

    m_picLevelChart = named(new LevelStripChart(m_history, this), "picLevelChart");
    layout->addWidget(m_picLevelChart, 1);

    // The timer is only prepared here; showEvent starts it and hideEvent stops it.
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &LevelWindow::refresh);
    connect(m_cmdLevelReset, &QPushButton::clicked, this, &LevelWindow::resetReadings);
    connect(&session, &Session::selectionChanged, this, &LevelWindow::showElement);
    connect(&session, &Session::roleChanged, this, &LevelWindow::showElement);

    // Text that is not a number parses as 0, matches no choice and so selects index 0, the -18
    // dBFS entry. The exact comparison works because both levels are whole numbers, which a double
    // holds exactly.
    const double stored = settings.value(kAlignmentKey, QString()).toDouble();
    const auto chosen =
        std::find_if(std::begin(kAlignments), std::end(kAlignments),
                     [stored](const AlignmentChoice& c) { return c.dbfs == stored; });
    const int index =
        chosen == std::end(kAlignments) ? 0 : static_cast<int>(chosen - std::begin(kAlignments));
    m_cmbLevelAlignment->setCurrentIndex(index);
    // Called directly because setCurrentIndex emits nothing when the index is already current, as
    // 0 is once items are added. Connecting the signal only afterwards keeps the choice from being
    // applied twice.
    chooseAlignment(index);
    connect(m_cmbLevelAlignment, &QComboBox::currentIndexChanged, this,
            &LevelWindow::chooseAlignment);
    showElement();
    showMonitoring(false, false);
    refresh();
    resize(sizeHint().expandedTo(QSize(640, 440)));
}

// Counts from the construction of the window: 1,500,000,000 ns gives 1.5. QElapsedTimer is used
// rather than the time of day so that setting the system clock does not disturb the meter's fall.
double LevelWindow::now() const {
    return static_cast<double>(m_clock.nsecsElapsed()) / 1e9;
}

// Works while the window is hidden too, so the meter and the chart are up to date when it is shown
// again. The meter gets the peak as reported, while the history gets it raised to the scale's
// floor, since the chart cannot place a lower value. The first report has no predecessor and is
// never marked as following a gap.
void LevelWindow::showReport(std::optional<double> dbfs) {
    const double t = now();
    const double peak = dbfs.value_or(kNoLevelDbfs);
    m_meter.report(peak, t);
    // After a gap without reports the chart starts a new line rather than bridge it.
    const bool afterGap = m_lastReportAt && t - *m_lastReportAt > MeterTimes::kNoDataSeconds;
    m_history.add(t, {{std::max(peak, MeterScale::kFloorDbfs), afterGap}});
    m_lastReportAt = t;
}

// `startedHere` counts only while `on` is true.
void LevelWindow::showMonitoring(bool on, bool startedHere) {
    QString text;
    if (!on) {
        text = QStringLiteral("Audio monitoring is off: no level is requested (\"Start audio "
                              "monitoring\" or the meter button starts it).");
    } else if (startedHere) {
        text = QStringLiteral("Audio monitoring was off: this window started it (\"Stop audio "
                              "monitoring\" ends it).");
    } else {
        text = QStringLiteral("Audio monitoring is on.");
    }
    m_lblLevelMonitoring->setText(text);
}

void LevelWindow::showElement() {
    const bool encoder = m_session.role() == Role::Encoder && m_session.hasSelection();
    QString text = QStringLiteral("No encoder is selected");
    if (encoder) {
        const QString name = m_session.readSelected("name").trimmed();
        const QString ip = m_session.readSelected("ip").trimmed();
        // The two-argument arg() fills both places in one pass, so a name that itself contains
        // "%2" is shown unchanged. An element without a name is shown by its MAC.
        text = QStringLiteral("%1 (%2)").arg(name.isEmpty() ? m_session.selectedMac() : name, ip);
    }
    setTextIfChanged(m_lblLevelElement, text);
    // The readings belong to the element they came from.
    if (m_session.selectedMac() != m_shownMac) {
        m_shownMac = m_session.selectedMac();
        m_meter.clear();
        m_history = ReadingHistory(1, LevelStripChart::kSpanSeconds);
        m_lastReportAt.reset();
        m_readoutsShownAt = -1;
        refresh();
    }
}

// Only the meter is reset; the chart keeps its last minute.
void LevelWindow::resetReadings() {
    m_meter.reset(now());
    m_readoutsShownAt = -1;
    refresh();
}

// Also runs once during construction, so the setting is written back then and an unknown stored
// value is replaced by the level in use. The readouts are made due because the zone name depends
// on the alignment.
void LevelWindow::chooseAlignment(int index) {
    m_alignment = m_cmbLevelAlignment->itemData(index).toDouble();
    m_settings.setValue(kAlignmentKey, numberText(m_alignment));
    m_picLevelMeter->setAlignment(m_alignment);
    m_picLevelChart->setAlignment(m_alignment);
    m_lblLevelPermitted->setText(
        QStringLiteral("Permitted maximum: %1 dBFS")
            .arg(numberText(m_alignment + MeterScale::kPermittedAboveAlignmentDb)));
    m_readoutsShownAt = -1;
    refresh();
}

// Refreshing before the base class handles the event spares the user a first picture with values
// from before the window was hidden.
void LevelWindow::showEvent(QShowEvent* event) {
    m_refresh.start();
    refresh();
    QDialog::showEvent(event);
}

void LevelWindow::hideEvent(QHideEvent* event) {
    m_refresh.stop();
    QDialog::hideEvent(event);
}

// The bar is updated on every call, the readouts and the chart at their own slower pace. All
// values are read for the same `t`, so the bar and its hold mark belong together.
void LevelWindow::refresh() {
    const double t = now();
    const bool live = m_meter.hasData(t);
    const double bar = m_meter.bar(t);
    const double held = m_meter.held(t);
    m_picLevelMeter->setLevels(bar, held, live);
    setTextIfChanged(m_lblLevelState,
                     live ? QStringLiteral("Receiving") : QStringLiteral("No data"));
    for (QLabel* readout : {m_lblLevelPeak, m_lblLevelHeld, m_lblLevelMaximum}) {
        readout->setEnabled(live);
    }
    // Due after 0.2 s, about every fourth call, or at once when data starts or stops, so the
    // numbers never lag behind the "No data" state. A shown time of -1 is always due, as `t` is
    // not negative.
    const bool readoutsDue = t - m_readoutsShownAt >= kReadoutRefreshSeconds ||
                             t < m_readoutsShownAt || live != m_readoutsLive;
    if (readoutsDue) {
        m_readoutsShownAt = t;
        m_readoutsLive = live;
        setTextIfChanged(m_lblLevelPeak, levelText(bar));
        setTextIfChanged(m_lblLevelHeld, levelText(held));
        setTextIfChanged(m_lblLevelZone, live ? zoneText(bar, m_alignment) : QStringLiteral("-"));
    }
    setTextIfChanged(m_lblLevelMaximum, levelText(m_meter.maximum().value_or(kNoLevelDbfs)));
    const bool over = m_meter.over();
    // The label's text serves as the record of what is shown. Empty text with `over` true, or
    // "OVER" with `over` false, means the two disagree; only then are the text and the palette
    // changed.
    if (m_lblLevelOver->text().isEmpty() == over) {
        m_lblLevelOver->setText(over ? QStringLiteral("OVER") : QString());
        QPalette palette = m_lblLevelOver->palette();
        palette.setColor(QPalette::Window,
                         over ? QColor(220, 30, 20) : this->palette().color(QPalette::Window));
        palette.setColor(QPalette::WindowText, over ? QColor(255, 255, 255)
                                                    : this->palette().color(QPalette::WindowText));
        m_lblLevelOver->setPalette(palette);
    }
    if (t - m_chartShownAt >= kChartRefreshSeconds || t < m_chartShownAt) {
        m_chartShownAt = t;
        m_picLevelChart->showAt(t);
    }
}

} // namespace kestrova
