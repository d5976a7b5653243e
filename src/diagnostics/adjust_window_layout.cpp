// Builds frmAdjust's two groups: the adjustments and the measurements.
#include "diagnostics/adjust_window.h"
#include "platform/opening_size.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrova {

namespace {

// Hands back the same pointer with its own type, so an object can be created, named and stored in
// one expression.
template <typename T> T* named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// The label shows "-" until another text is set. Making the text selectable lets the operator copy
// a reading with the mouse.
QLabel* valueLabel(QWidget* parent, const char* name) {
    auto* label = named(new QLabel(QStringLiteral("-"), parent), name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The longest time text, so the window does not jump as values change.
    label->setMinimumWidth(
        label->fontMetrics().horizontalAdvance(QStringLiteral("-2147 mS, 483 uS, 648 nS")));
    return label;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = named(new QPushButton(text, parent), name);
    // Qt makes push buttons inside a QDialog auto-default, so Enter could press one. Turning this
    // off means Enter does not trigger a command merely because a button has the focus.
    b->setAutoDefault(false);
    return b;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text,
                    const QString& toolTip) {
    auto* box = named(new QCheckBox(text, parent), name);
    box->setToolTip(toolTip);
    return box;
}

} // namespace

// Creates the child widgets and timers and fills the member pointers, so it must run once, before
// other code uses those members. The steps are ordered: the layout has to be complete before its
// size is asked for.
void AdjustWindow::buildWindow() {
    setWindowTitle(QStringLiteral("SFN Adjustment"));
    // The two groups on the left, the history chart beside them.
    auto* groups = new QVBoxLayout;
    groups->addWidget(buildAdjustments());
    groups->addWidget(buildMeasurements());
    // The stretch takes the spare height, so both groups stay at the top when the window grows.
    groups->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(groups);
    // The chart alone has a stretch factor, so extra width goes to it and not to the groups.
    layout->addWidget(buildChart(), 1);
    // Comes after all widgets are in the layout, because sizeHint() is worked out from them.
    resize(openingSize(*this, sizeHint()));

    m_Timer1 = named(new QTimer(this), "Timer1");
    m_Timer1->setInterval(250);
    // Timer1 fires once, 250 ms after it is started, and starting it again while it runs begins
    // the wait anew. Timer2 repeats each second. Neither is started here.
    m_Timer1->setSingleShot(true);
    m_Timer2 = named(new QTimer(this), "Timer2");
    m_Timer2->setInterval(1000);
}

// The grid has three columns: the caption and its value share row 0, the scroll bar spans row 1,
// and the button and both check boxes fill row 2.
QWidget* AdjustWindow::buildAdjustments() {
    auto* group = new QGroupBox(QStringLiteral("Adjustments:"), this);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(16);

    grid->addWidget(new QLabel(QStringLiteral("Latency compensation:"), group), 0, 0);
    m_lblAdditionalDelay = valueLabel(group, "lblAdditionalDelay");
    grid->addWidget(m_lblAdditionalDelay, 0, 1, 1, 2);

    m_scrlAdditionalDelay = named(new QScrollBar(Qt::Horizontal, group), "scrlAdditionalDelay");
    // A scroll bar clamps its value to its range, which is 0 to 99 by default, so the range has to
    // be in place before a delay is set.
    m_scrlAdditionalDelay->setRange(kDelayMinimum, kDelayMaximum);
    m_scrlAdditionalDelay->setSingleStep(1);
    m_scrlAdditionalDelay->setPageStep(100);
    m_scrlAdditionalDelay->setMinimumWidth(360);
    // Scroll bars take no focus by default; this one belongs in the window's Tab chain.
    m_scrlAdditionalDelay->setFocusPolicy(Qt::StrongFocus);
    grid->addWidget(m_scrlAdditionalDelay, 1, 0, 1, 3);

    m_cmdSet = button(group, "cmdSet", QStringLiteral("&Set"));
    m_chkAutoServo = checkBox(group, "chkAutoServo", QStringLiteral("Auto &delay compensation"),
                              QStringLiteral("Enables auto compansation of Network latency"));
    m_chkAutoClear = checkBox(group, "chkAutoClear", QStringLiteral("Auto clea&r counters"),
                              QStringLiteral("Clear counters after each 'Set' command"));
    grid->addWidget(m_cmdSet, 2, 0, Qt::AlignLeft);
    grid->addWidget(m_chkAutoServo, 2, 1);
    grid->addWidget(m_chkAutoClear, 2, 2);
    grid->setColumnStretch(1, 1);
    return group;
}

// Puts a row of buttons above a two-column grid of captions and values. The grid is built from a
// table.
QWidget* AdjustWindow::buildMeasurements() {
    auto* group = new QGroupBox(QStringLiteral("Measurements:"), this);
    auto* layout = new QVBoxLayout(group);

    m_cmdRefresh = button(group, "cmdRefresh", QStringLiteral("&Refresh"));
    m_chkAutoUpdate = checkBox(group, "chkAutoUpdate", QStringLiteral("&Auto"),
                               QStringLiteral("Auto refresh (every 1 sec)"));
    m_cmdResetStats = button(group, "cmdResetStats", QStringLiteral("&Clear"));
    m_cmdResetStats->setToolTip(QStringLiteral("Reset counters to zero"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdRefresh);
    buttons->addWidget(m_chkAutoUpdate);
    buttons->addStretch(1);
    buttons->addWidget(m_cmdResetStats);
    layout->addLayout(buttons);

    struct Row {
        const char* caption;
        QLabel** value;
        const char* name;
    };
    // Each row holds the address of a label member, so the loop can create the label and fill the
    // member in one pass. The table order is the order on screen, and a member without a row would
    // not be set here.
    const Row rows[] = {
        {"Network latency (MIN):", &m_lblCurrentDelayMIN, "lblCurrentDelayMIN"},
        {"Network latency (MAX):", &m_lblCurrentDelayMAX, "lblCurrentDelayMAX"},
        {"Network latency (AVG):", &m_lblCurrentDelayAVG, "lblCurrentDelayAVG"},
        {"MAC interface latency:", &m_lblFixedLatencyMAC, "lblFixedLatencyMAC"},
        {"Audio interface latency:", &m_lblFixedLatencyAUDIO, "lblFixedLatencyAUDIO"},
        {"Latency summary (MIN):", &m_lblDelaySumMIN, "lblDelaySumMIN"},
        {"Latency summary (MAX):", &m_lblDelaySumMAX, "lblDelaySumMAX"},
        {"Latency summary (AVG):", &m_lblDelaySumAVG, "lblDelaySumAVG"},
    };
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const Row& r : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(r.caption), group), row, 0, Qt::AlignRight);
        *r.value = valueLabel(group, r.name);
        // Reads the member that the line before has just filled, so these two steps cannot be
        // swapped.
        grid->addWidget(*r.value, row, 1);
        ++row;
    }
    layout->addLayout(grid);
    return group;
}

} // namespace kestrova
