/*
 * Builds the health dialog and links it to the collector and the user's settings. A change in any
 * check box or threshold box runs `takeChoices`, which stores all the choices, applies them to the
 * collector and redraws. In the other direction the collector's `updated` signal runs `refresh`,
 * which renews the model and the summary line. The view shows the model through a sorting proxy,
 * so elements are passed around by MAC and not by row number. Finding and forgetting elements is
 * only asked for by signal; nothing here changes the database.
 */
#include "healthview/health_window.h"

#include "health/health_collector.h"
#include "healthview/health_model.h"
#include "healthview/health_settings.h"
#include "platform/user_settings.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

namespace kestrova {

HealthWindow::HealthWindow(HealthCollector& collector, UserSettings& settings, QWidget* parent)
    : QDialog(parent), m_collector(collector), m_settings(settings) {
    setObjectName(QStringLiteral("frmHealth"));
    setWindowTitle(QStringLiteral("Element health"));
    setModal(false);
    setSizeGripEnabled(true);

    const HealthSettings remembered = readHealthSettings(settings);
    m_chkHealthWatch = new QCheckBox(QStringLiteral("Watch elements"), this);
    m_chkHealthWatch->setObjectName(QStringLiteral("chkHealthWatch"));
    // The two check boxes show what the collector is doing now, while the thresholds come from the
    // stored settings.
    m_chkHealthWatch->setChecked(collector.watching());
    m_chkHealthWatch->setToolTip(
        QStringLiteral("Send every stored element one ICMP echo every 5 s"));
    m_chkHealthCounters = new QCheckBox(QStringLiteral("Watch counters"), this);
    m_chkHealthCounters->setObjectName(QStringLiteral("chkHealthCounters"));
    m_chkHealthCounters->setChecked(collector.countersWatched());
    m_chkHealthCounters->setToolTip(QStringLiteral(
        "Ask every element for its statistics, and every encoder for its level, every 15 s"));
    // Creates the four spin boxes, so it has to run before their values are set.
    QWidget* thresholds = buildThresholds();
    // `setValue` keeps a box within its range and decimals: a stored 0 would show here as 0.01.
    m_spnBadFrames->setValue(remembered.thresholds.badFramePercent);
    m_spnClockBand->setValue(remembered.thresholds.clockBandNs);
    m_spnSilenceLevel->setValue(remembered.silence.thresholdDbfs);
    m_spnSilenceTime->setValue(remembered.silence.holdSeconds);
    // Connected only after the boxes hold their values. Filling them would otherwise run
    // `takeChoices` while some boxes are still at their initial values and `m_model` does not
    // exist yet.
    connect(m_chkHealthWatch, &QCheckBox::toggled, this, &HealthWindow::takeChoices);
    connect(m_chkHealthCounters, &QCheckBox::toggled, this, &HealthWindow::takeChoices);
    for (QDoubleSpinBox* box :
         {m_spnBadFrames, m_spnClockBand, m_spnSilenceLevel, m_spnSilenceTime}) {
        connect(box, &QDoubleSpinBox::valueChanged, this, &HealthWindow::takeChoices);
    }

    m_model = new HealthModel(collector, this);
    m_model->setCountersShown(collector.countersWatched());
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_model);
    // Without this role the proxy would sort ages and round trips by their displayed text.
    m_sorted->setSortRole(HealthModel::kSortRole);
    m_sorted->setSortCaseSensitivity(Qt::CaseInsensitive);

    m_tblHealth = new QTableView(this);
    m_tblHealth->setObjectName(QStringLiteral("tblHealth"));
    m_tblHealth->setModel(m_sorted);
    m_tblHealth->setSortingEnabled(true);
    m_tblHealth->sortByColumn(HealthModel::Name, Qt::AscendingOrder);
    m_tblHealth->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tblHealth->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tblHealth->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tblHealth->setAlternatingRowColors(true);
    m_tblHealth->verticalHeader()->hide();
    m_tblHealth->horizontalHeader()->setStretchLastSection(true);
    m_tblHealth->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The index belongs to the proxy, which hands the role on to the right row of the model, so
    // the MAC is correct in any sort order.
    connect(m_tblHealth, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        Q_EMIT elementActivated(index.data(HealthModel::kMacRole).toString());
    });

    m_cmdFindNew = new QPushButton(QStringLiteral("Find new elements"), this);
    m_cmdFindNew->setObjectName(QStringLiteral("cmdFindNew"));
    m_cmdFindNew->setToolTip(
        QStringLiteral("Page the network once: new elements are added, the others are kept"));
    connect(m_cmdFindNew, &QPushButton::clicked, this, &HealthWindow::findNewRequested);
    m_cmdForget = new QPushButton(QStringLiteral("Forget"), this);
    m_cmdForget->setObjectName(QStringLiteral("cmdForget"));
    m_cmdForget->setToolTip(QStringLiteral("Remove the selected element from the database"));
    m_cmdForget->setEnabled(false);
    connect(m_cmdForget, &QPushButton::clicked, this, [this] {
        // The selection is read at the moment of the click, and nothing is emitted when no row is
        // selected, so a receiver never gets an empty MAC.
        const QString mac = selectedElement();
        if (!mac.isEmpty()) {
            Q_EMIT forgetRequested(mac);
        }
    });
    // Has to come after `setModel`, which gives the view a new selection model; a connection made
    // earlier would hang on the old one.
    connect(m_tblHealth->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_cmdForget->setEnabled(!selectedElement().isEmpty()); });

    m_lblHealthSummary = new QLabel(this);
    m_lblHealthSummary->setObjectName(QStringLiteral("lblHealthSummary"));

    auto* controls = new QHBoxLayout;
    controls->addWidget(m_chkHealthWatch);
    controls->addWidget(m_chkHealthCounters);
    controls->addStretch(1);
    controls->addWidget(m_cmdFindNew);
    controls->addWidget(m_cmdForget);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(thresholds);
    layout->addWidget(m_tblHealth, 1);
    layout->addWidget(m_lblHealthSummary);

    // With `this` as the receiver, Qt drops the connection when the window is destroyed, even
    // though the collector lives on. The direct call below fills the table and summary without
    // waiting for the first signal.
    connect(&collector, &HealthCollector::updated, this, &HealthWindow::refresh);
    refresh();
    resize(760, 420);
}

QDoubleSpinBox* HealthWindow::thresholdBox(const char* name, double minimum, double maximum,
                                           int decimals, const QString& suffix,
                                           const QString& tip) {
    auto* box = new QDoubleSpinBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(minimum, maximum);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    box->setToolTip(tip);
    // A typed value is reported when the entry is finished, not at each key. Typing 30 for the
    // silence time would otherwise apply 3 first, and each change of the silence rule restarts the
    // detectors of all elements.
    box->setKeyboardTracking(false);
    return box;
}

// The boxes are created as children of the window, then become children of `row` when its layout
// takes them in. The members only point to them; Qt's parent deletes them.
QWidget* HealthWindow::buildThresholds() {
    m_spnBadFrames = thresholdBox("spnHealthBadFrames", 0.01, 100.0, 2, QStringLiteral(" %"),
                                  QStringLiteral("Alarm when more frames than this were bad "
                                                 "since the last round"));
    // The upper limit of 1e9 ns is one second. The value is a half width: 500 allows a difference
    // from -500 to +500 ns.
    m_spnClockBand = thresholdBox("spnHealthClockBand", 1.0, 1e9, 0, QStringLiteral(" ns"),
                                  QStringLiteral("Alarm when an SFN element's clock difference "
                                                 "leaves plus or minus this"));
    m_spnSilenceLevel =
        thresholdBox("spnHealthSilenceLevel", -90.0, 0.0, 1, QStringLiteral(" dBFS"),
                     QStringLiteral("An encoder's peak below this is silence"));
    m_spnSilenceTime = thresholdBox("spnHealthSilenceTime", 1.0, 3600.0, 0, QStringLiteral(" s"),
                                    QStringLiteral("Silent after this long below the level"));
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto add = [&](const QString& text, QDoubleSpinBox* box) {
        auto* label = new QLabel(text, row);
        label->setBuddy(box);
        layout->addWidget(label);
        layout->addWidget(box);
    };
    add(QStringLiteral("Alarm: bad frames above"), m_spnBadFrames);
    add(QStringLiteral("SFN clock beyond ±"), m_spnClockBand);
    add(QStringLiteral("Silent below"), m_spnSilenceLevel);
    add(QStringLiteral("for"), m_spnSilenceTime);
    layout->addStretch(1);
    return row;
}

// Reads all six choices from the widgets, so the result is complete whichever of them has just
// changed.
HealthSettings HealthWindow::choices() const {
    HealthSettings chosen;
    chosen.watch = m_chkHealthWatch->isChecked();
    chosen.counters = m_chkHealthCounters->isChecked();
    chosen.thresholds.badFramePercent = m_spnBadFrames->value();
    chosen.thresholds.clockBandNs = m_spnClockBand->value();
    chosen.silence.thresholdDbfs = m_spnSilenceLevel->value();
    chosen.silence.holdSeconds = m_spnSilenceTime->value();
    return chosen;
}

void HealthWindow::takeChoices() {
    const HealthSettings chosen = choices();
    writeHealthSettings(m_settings, chosen);
    // Everything is applied again after any single change. That does not disturb the counters: an
    // unchanged silence rule keeps its detectors, and an unchanged counters switch returns at once
    // without starting a round.
    applyHealthSettings(m_collector, chosen);
    // Taken from the collector and not from the check box, because the collector stays off when it
    // has no way to collect counters; the two columns are then not shown.
    m_model->setCountersShown(m_collector.countersWatched());
    // Needed here as well, since a change of thresholds alone sends no `updated` signal.
    refresh();
}

void HealthWindow::refresh() {
    m_model->refresh();
    const auto& entries = m_collector.table().entries();
    // This feeds the "not answering" figure. It is unrelated to `HealthStatus::Silent`, which is
    // about an encoder's audio level.
    const std::size_t silent = m_collector.table().notAnswering(m_collector.now());
    // With 12 entries of which 3 do not answer, this reads "12 elements, 3 not answering".
    QString summary =
        QStringLiteral("%1 elements, %2 not answering").arg(entries.size()).arg(silent);
    if (!m_collector.watching()) {
        summary += QStringLiteral(" (not watched: statuses are the last known)");
    }
    m_lblHealthSummary->setText(summary);
}

// Single selection allows one row at most, so the first is the only one. The result is an empty
// string when nothing is selected.
QString HealthWindow::selectedElement() const {
    const QModelIndexList rows = m_tblHealth->selectionModel()->selectedRows();
    return rows.isEmpty() ? QString() : rows.first().data(HealthModel::kMacRole).toString();
}

// Searches the proxy's rows, because `selectRow` counts rows as the view has them sorted. A MAC
// that is not in the table leaves the selection and the scroll position as they were.
void HealthWindow::selectElement(const QString& mac) {
    for (int row = 0; row < m_sorted->rowCount(); ++row) {
        const QModelIndex index = m_sorted->index(row, 0);
        if (index.data(HealthModel::kMacRole).toString() == mac) {
            m_tblHealth->selectRow(row);
            m_tblHealth->scrollTo(index);
            return;
        }
    }
}

} // namespace kestrova
