#pragma once

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace kestrova {

class HealthCollector;
class HealthModel;
class UserSettings;
struct HealthSettings;

// frmHealth, "Element health": every stored element with its status, not modal. Sorted by any
// column; a double-click on a row chooses that element in the main window. "Watch elements",
// "Watch counters" and the alarm thresholds are remembered.
class HealthWindow : public QDialog {
    Q_OBJECT
public:
    HealthWindow(HealthCollector& collector, UserSettings& settings, QWidget* parent);

    // The row of the element (its MAC text) selected and shown.
    void selectElement(const QString& mac);
    // The MAC text of the selected row, empty when none is.
    QString selectedElement() const;

Q_SIGNALS:
    void elementActivated(const QString& mac);
    // cmdFindNew: one paging round that keeps the database.
    void findNewRequested();
    // cmdForget: the selected element is to be removed from the database (after a question).
    void forgetRequested(const QString& mac);

private:
    QDoubleSpinBox* thresholdBox(const char* name, double minimum, double maximum, int decimals,
                                 const QString& suffix, const QString& tip);
    QWidget* buildThresholds();
    void refresh();
    // The controls' choices remembered and given to the collector.
    void takeChoices();
    HealthSettings choices() const;

    HealthCollector& m_collector;
    UserSettings& m_settings;
    HealthModel* m_model = nullptr;
    QSortFilterProxyModel* m_sorted = nullptr;
    QCheckBox* m_chkHealthWatch = nullptr;
    QCheckBox* m_chkHealthCounters = nullptr;
    QDoubleSpinBox* m_spnBadFrames = nullptr;
    QDoubleSpinBox* m_spnClockBand = nullptr;
    QDoubleSpinBox* m_spnSilenceLevel = nullptr;
    QDoubleSpinBox* m_spnSilenceTime = nullptr;
    QPushButton* m_cmdFindNew = nullptr;
    QPushButton* m_cmdForget = nullptr;
    QTableView* m_tblHealth = nullptr;
    QLabel* m_lblHealthSummary = nullptr;
};

} // namespace kestrova
