/*
 * Builds the row of diagnostics controls and connects it to the ping, the level monitor and the
 * diagnostics windows. The controls live in one shared struct that is handed to the ping and level
 * helpers. Statistics and adjustment windows are created for one run each, while the level window
 * is kept and reused as long as it exists. The hidden check box chkGetVolume carries the
 * monitoring state: the panel reads it when the level window opens and passes its changes on to
 * that window.
 */
#include "diagnostics/diagnostics_panel.h"

#include "diagnostics/adjust_window.h"
#include "diagnostics/diagnostics_context.h"
#include "diagnostics/diagnostics_controls.h"
#include "diagnostics/level_bar.h"
#include "diagnostics/level_monitor.h"
#include "diagnostics/level_window.h"
#include "diagnostics/peak_meter_view.h"
#include "diagnostics/ping_button.h"
#include "diagnostics/statistics_window.h"
#include "platform/notices.h"
#include "session/session.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

namespace kestrova {

namespace {

const QColor kRestingPing(255, 255, 192);

// The level meter button's picture: bars rising through the meter's zone colours, drawn at two
// sizes so that it stays sharp on a scaled screen.
QIcon levelMeterIcon() {
    QIcon icon;
    for (const int side : {16, 32}) {
        QPixmap picture(side, side);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        // The picture is drawn in units of a 16 by 16 grid. At side 32 the scale is 2, so the bar
        // at x = 13 starts at pixel 26.
        p.scale(side / 16.0, side / 16.0);
        const struct {
            int x, top;
            LevelZone zone;
        } bars[] = {{1, 10, LevelZone::Normal},
                    {5, 7, LevelZone::Normal},
                    {9, 4, LevelZone::AboveAlignment},
                    {13, 1, LevelZone::AbovePermittedMaximum}};
        for (const auto& bar : bars) {
            // Each bar stands on the base line at y = 15, so a top of 10 gives a height of 5 and a
            // top of 1 a height of 14.
            p.fillRect(QRectF(bar.x, bar.top, 3, 15 - bar.top), zoneColour(bar.zone, true, true));
        }
        p.fillRect(QRectF(0, 15, 16, 1), QColor(60, 60, 60));
        icon.addPixmap(picture);
    }
    return icon;
}

template <typename T> T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// The values follow the order of the members in DiagnosticsContext, so a change of that order has
// to be repeated here.
DiagnosticsContext diagnosticsContext(const Platform& platform, const Session& session) {
    return {platform, session.selectedSection(), session.role(), session.strLocalNMSIPAddress()};
}

DiagnosticsPanel::DiagnosticsPanel(const Platform& platform, Session& session,
                                   const Notices& notices, NmsEndpoint& endpoint,
                                   std::function<QString()> pingAddress, QWidget* parent)
    : QGroupBox(QStringLiteral("Diagnostics:"), parent), m_platform(platform), m_session(session),
      m_notices(notices), m_controls(std::make_unique<DiagnosticsControls>()) {
    setObjectName(QStringLiteral("frmDiagnostics"));
    DiagnosticsControls& c = *m_controls;
    auto* grid = new QGridLayout(this);
    c.cmdPing = named(new QPushButton(QStringLiteral("<Click to test>"), this), "cmdPing");
    c.cmdPing->setToolTip(QStringLiteral("Test ping from NMS"));
    // As wide as its widest caption, so a ping result does not move the row.
    c.cmdPing->setMinimumWidth(c.cmdPing->sizeHint().width());
    c.cmdGetStats = named(new QPushButton(QStringLiteral("Get..."), this), "cmdGetStats");
    c.cmdGetStats->setToolTip(QStringLiteral("Fetch statistical counters"));
    // Stays disabled until setStatisticsEnabled(true) is called.
    c.cmdGetStats->setEnabled(false);
    c.VUMeter = named(new LevelBar(this), "VUMeter");
    c.VUMeter->setEnabled(false);
    c.lblVolume = named(new QLabel(QStringLiteral("-oodBFS"), this), "lblVolume");
    c.lblVolume->setMinimumWidth(70);
    // A picture button beside the bar: a caption would widen the row beyond a laptop screen.
    c.cmdLevelWindow = named(new QToolButton(this), "cmdLevelWindow");
    c.cmdLevelWindow->setIcon(levelMeterIcon());
    c.cmdLevelWindow->setText(QStringLiteral("Level meter"));
    c.cmdLevelWindow->setAccessibleName(QStringLiteral("Level meter"));
    c.cmdLevelWindow->setToolButtonStyle(Qt::ToolButtonIconOnly);
    c.cmdLevelWindow->setFocusPolicy(Qt::StrongFocus);
    c.cmdLevelWindow->setToolTip(QStringLiteral("Open the level meter"));
    // Starts disabled and is switched by the roleChanged connection below, which enables it for an
    // encoder only.
    c.cmdLevelWindow->setEnabled(false);
    c.chkGetVolume = named(new QCheckBox(QStringLiteral("?"), this), "chkGetVolume");
    c.chkGetVolume->setToolTip(QStringLiteral("Show audio level"));
    // This box and Slider1 are hidden and get no place in the grid, yet the box still matters
    // because its checked state tells whether monitoring is on.
    c.chkGetVolume->setVisible(false);
    c.Slider1 = named(new QSlider(Qt::Horizontal, this), "Slider1");
    c.Slider1->setRange(1, 500);
    c.Slider1->setValue(50);
    c.Slider1->setVisible(false);
    grid->addWidget(new QLabel(QStringLiteral("Ping:"), this), 0, 0);
    grid->addWidget(c.cmdPing, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Statistics:"), this), 0, 2);
    grid->addWidget(c.cmdGetStats, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Audio level:"), this), 0, 4);
    grid->addWidget(c.VUMeter, 0, 5);
    grid->addWidget(c.lblVolume, 0, 6);
    grid->addWidget(c.cmdLevelWindow, 0, 7);
    // Column 8 holds no widget. It takes the spare width, so the controls stay together on the
    // left.
    grid->setColumnStretch(8, 1);

    c.tmrVolume = named(new QTimer(this), "tmrVolume");
    c.tmrVolume->setInterval(50);

    // The helpers are created once all controls exist, tmrVolume included, because they receive
    // the whole struct.
    m_ping = std::make_unique<PingButton>(c, platform, notices, std::move(pingAddress));
    m_levelMonitor =
        std::make_unique<LevelMonitor>(c, endpoint, [this] { Q_EMIT monitoringEnded(); });
    connect(c.cmdGetStats, &QPushButton::clicked, this, &DiagnosticsPanel::openStatistics);
    connect(c.cmdLevelWindow, &QToolButton::clicked, this, &DiagnosticsPanel::openLevelWindow);
    // The lambda copies the button pointer, since c is a local reference. With the button as
    // context object, the connection ends when the button is destroyed.
    connect(&session, &Session::roleChanged, c.cmdLevelWindow,
            [button = c.cmdLevelWindow](Role role) { button->setEnabled(role == Role::Encoder); });
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs their full definitions.
DiagnosticsPanel::~DiagnosticsPanel() = default;

void DiagnosticsPanel::setMonitoring(bool on) {
    m_levelMonitor->setMonitoring(on);
}

void DiagnosticsPanel::stopPolling() {
    m_controls->tmrVolume->stop();
    // If the box was checked, this emits toggled, which also tells an existing level window that
    // monitoring is off.
    m_controls->chkGetVolume->setChecked(false);
    m_controls->chkGetVolume->setVisible(false);
}

// Resets the bar and the text in both cases, so no level of an earlier selection remains.
void DiagnosticsPanel::showLevelBar(bool enabled) {
    m_controls->VUMeter->setEnabled(enabled);
    m_controls->VUMeter->setBarTwips(0);
    m_controls->lblVolume->setText(QStringLiteral("-oodBFS"));
}

void DiagnosticsPanel::clearLevelBar() {
    m_controls->VUMeter->setBarTwips(0);
}

void DiagnosticsPanel::resetPing(const QString& caption) {
    QPushButton* button = m_controls->cmdPing;
    // Works on a copy of the palette and changes just the button colour, so the other colours stay
    // as they are.
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, kRestingPing);
    button->setPalette(palette);
    if (!caption.isEmpty()) {
        button->setText(caption);
    }
}

void DiagnosticsPanel::setStatisticsEnabled(bool enabled) {
    m_controls->cmdGetStats->setEnabled(enabled);
}

// Lists just the controls the operator can tab to. The bar, the level text and the hidden controls
// are left out.
QList<QWidget*> DiagnosticsPanel::tabChain() const {
    return {m_controls->cmdPing, m_controls->cmdGetStats, m_controls->cmdLevelWindow};
}

void DiagnosticsPanel::openStatistics() {
    // Both buttons are disabled without a selection; a window for no element would only say
    // that its address ("") is none.
    if (!m_session.hasSelection()) {
        return;
    }
    // The window is a local object, so it and its copy of the context end with this call, and the
    // next click takes a fresh context.
    StatisticsWindow window(diagnosticsContext(m_platform, m_session), m_notices.window());
    window.run();
}

LevelWindow* DiagnosticsPanel::levelWindow() const {
    return m_levelWindow;
}

void DiagnosticsPanel::openLevelWindow() {
    QCheckBox* monitoring = m_controls->chkGetVolume;
    // The QPointer turns null when the window is destroyed, so a later click builds and connects a
    // new one. An existing window is not connected again, which would deliver each report twice.
    if (!m_levelWindow) {
        m_levelWindow = new LevelWindow(m_session, *m_platform.settings, m_notices.window());
        connect(m_levelMonitor.get(), &LevelMonitor::reportShown, m_levelWindow,
                &LevelWindow::showReport);
        // The window as context object ends this connection with it. The false says that this
        // change did not come from opening the window.
        connect(monitoring, &QCheckBox::toggled, m_levelWindow,
                [window = m_levelWindow](bool on) { window->showMonitoring(on, false); });
    }
    // The window shows what the monitor receives: it needs monitoring on, as the toolbar turns
    // it on, and says when it did so.
    const bool wasOn = monitoring->isChecked();
    if (!wasOn) {
        // The state is read again after this signal, so a handler has to check the box before the
        // emit returns for the window to show monitoring as on.
        Q_EMIT monitoringRequested();
    }
    // The second argument is true only if the box went from off to on during this call. If
    // monitoring was already on, or the request left it off, it is false.
    m_levelWindow->showMonitoring(monitoring->isChecked(), !wasOn && monitoring->isChecked());
    m_levelWindow->show();
    m_levelWindow->raise();
    m_levelWindow->activateWindow();
}

// Like openStatistics, does nothing without a selection, because the context would have no element
// to work on.
void DiagnosticsPanel::openAdjust() {
    if (!m_session.hasSelection()) {
        return;
    }
    AdjustWindow window(diagnosticsContext(m_platform, m_session), m_notices.window());
    window.run();
}

} // namespace kestrova
