#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeView;

namespace kestrova {

class EventLog;
class EventLogModel;
class EventElementFilter;

// frmEventLog: the event log, newest first, filtered by element, lines copied as the file holds
// them. Not modal; new lines appear as they are recorded.
class EventLogWindow : public QDialog {
    Q_OBJECT
public:
    EventLogWindow(EventLog& log, QWidget* parent);

    // The selected lines, in the order shown, to the clipboard.
    void copySelected();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showWriting(const QString& failure);
    void addElement(const QString& key, const QString& label);
    void widenElementColumn(int firstRow, int lastRow);

    // The element column fits its texts within these bounds; the event column takes the rest.
    static constexpr int kElementMinimumWidth = 120;
    static constexpr int kElementMaximumWidth = 360;

    EventLog& m_log;
    EventLogModel* m_model = nullptr;
    EventElementFilter* m_filter = nullptr;
    QComboBox* m_cmbEventElement = nullptr;
    QTreeView* m_lstEvents = nullptr;
    QPushButton* m_cmdCopyEvents = nullptr;
    QLabel* m_lblEventLogFile = nullptr;
};

} // namespace kestrova
