// frmMain's keys: the shortcuts of the toolbar commands, the help window, the Tab order in
// reading order and the focus signs.
#include "shell/focus_ring.h"
#include "shell/help_window.h"
#include "shell/keys.h"
#include "shell/main_window.h"
#include "editor/unsaved_edits.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QTreeWidget>

namespace kestrova {

namespace {
// Toolbar1's buttons; 3 and 5 are separators.
constexpr int kToolbarButtons[] = {1, 2, 4, 6, 7};
} // namespace

void MainWindow::buildKeys() {
    MainControls& c = m_controls;
    m_focusRing = new FocusRing(this);
    m_unsavedEdits = new UnsavedEdits(*this);

    for (const KeyEntry& entry : keyTable()) {
        QAction* action = nullptr;
        if (entry.toolbarIndex > 0) {
            // The key presses the button itself, so a disabled button takes no key either.
            action = c.toolbarButton[entry.toolbarIndex];
        } else {
            action = new QAction(entry.command, this);
            action->setObjectName(QString::fromLatin1(entry.actionName));
            addAction(action);
            const QString name = action->objectName();
            if (name == QLatin1String("actToolbarFocus")) {
                connect(action, &QAction::triggered, this, &MainWindow::focusToolbar);
            } else if (name == QLatin1String("actHelp")) {
                connect(action, &QAction::triggered, this, &MainWindow::showHelp);
            } else {
                connect(action, &QAction::triggered, this, &QWidget::close);
            }
        }
        action->setShortcut(entry.keys);
    }

    // Scroll bars take no focus by default: without it they cannot be moved from the keys.
    for (QScrollBar* bar : {c.scrlBuffer, c.scrlSilDetLevel, c.scrlSilDetTime}) {
        bar->setFocusPolicy(Qt::StrongFocus);
    }
    // Reading order: the list, the form column by column, the diagnostics, then the toolbar
    // (also reached at once with F10). Hidden and disabled controls are passed over.
    QList<QWidget*> chain = {
        c.TreeView1,     c.txtElementName, c.txtElementIP,  c.txtElementGW,    c.txtElementMask,
        c.txtVLAN_OM,    c.txtVLAN_Audio,  c.chkSFNEnabled, c.cmdAdjust,       c.cmbSilDetMode,
        c.chkLowLatency, c.cmbAudioType,   c.cmbAudioInput, c.scrlAtten,       c.cmbAudioTX,
        c.txtRemoteIP,   c.cmbNMSIPAddr,   c.scrlBuffer,    c.scrlSilDetLevel, c.scrlSilDetTime,
        c.cmdPing,       c.cmdGetStats};
    for (const int index : kToolbarButtons) {
        QWidget* button = c.Toolbar1->widgetForAction(c.toolbarButton[index]);
        button->setObjectName(QStringLiteral("Toolbar1_button%1").arg(index));
        button->setFocusPolicy(Qt::TabFocus);
        chain << button;
    }
    for (qsizetype i = 1; i < chain.size(); ++i) {
        setTabOrder(chain[i - 1], chain[i]);
    }
    c.TreeView1->setFocus();
}

void MainWindow::focusToolbar() {
    for (const int index : kToolbarButtons) {
        if (m_controls.toolbarButton[index]->isEnabled()) {
            m_controls.Toolbar1->widgetForAction(m_controls.toolbarButton[index])
                ->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
}

void MainWindow::showHelp() {
    if (!m_help) {
        m_help = new HelpWindow(
            QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision),
            m_platform.databasePath, this);
    }
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

} // namespace kestrova
