// frmMain's keys: the shortcuts of the toolbar commands, the help window, the Tab order in
// reading order and the focus signs.
#include "database/tree_view_panel.h"
#include "diagnostics/diagnostics_panel.h"
#include "editor/properties_panel.h"
#include "shell/focus_ring.h"
#include "shell/help_window.h"
#include "shell/keys.h"
#include "shell/main_window.h"

#include "kestrova_version.h"

#include <QAction>
#include <QToolBar>

namespace kestrova {

namespace {
// Toolbar1's buttons; 3 and 5 are separators.
constexpr int kToolbarButtons[] = {1, 2, 4, 6, 7};
} // namespace

void MainWindow::buildKeys() {
    m_focusRing = new FocusRing(this);

    for (const KeyEntry& entry : keyTable()) {
        QAction* action = nullptr;
        if (entry.toolbarIndex > 0) {
            // The key presses the button itself, so a disabled button takes no key either.
            action = m_toolbarButton[entry.toolbarIndex];
        } else {
            action = new QAction(entry.command, this);
            action->setObjectName(QString::fromLatin1(entry.actionName));
            addAction(action);
            const QString name = action->objectName();
            if (name == QLatin1String("actToolbarFocus")) {
                connect(action, &QAction::triggered, this, &MainWindow::focusToolbar);
            } else if (name == QLatin1String("actHealth")) {
                connect(action, &QAction::triggered, this, &MainWindow::openHealth);
            } else if (name == QLatin1String("actHistory")) {
                connect(action, &QAction::triggered, this, &MainWindow::openHistory);
            } else if (name == QLatin1String("actHelp")) {
                connect(action, &QAction::triggered, this, &MainWindow::showHelp);
            } else {
                connect(action, &QAction::triggered, this, &QWidget::close);
            }
        }
        action->setShortcut(entry.keys);
    }

    // Reading order: the list, the form column by column, the diagnostics, then the toolbar
    // (also reached at once with F10). Hidden and disabled controls are passed over.
    QList<QWidget*> chain{m_treeView->tabEntry()};
    chain << m_properties->tabChain() << m_diagnostics->tabChain();
    for (const int index : kToolbarButtons) {
        QWidget* button = m_toolbar->widgetForAction(m_toolbarButton[index]);
        button->setObjectName(QStringLiteral("Toolbar1_button%1").arg(index));
        button->setFocusPolicy(Qt::TabFocus);
        chain << button;
    }
    // The event log's button, then the health and history buttons.
    for (const int index : {9, 10, 11}) {
        QWidget* button = m_toolbar->widgetForAction(
            findChild<QAction*>(QStringLiteral("Toolbar1_%1").arg(index)));
        button->setObjectName(QStringLiteral("Toolbar1_button%1").arg(index));
        button->setFocusPolicy(Qt::TabFocus);
        chain << button;
    }
    for (qsizetype i = 1; i < chain.size(); ++i) {
        setTabOrder(chain[i - 1], chain[i]);
    }
    m_treeView->tabEntry()->setFocus();
}

void MainWindow::focusToolbar() {
    for (const int index : kToolbarButtons) {
        if (m_toolbarButton[index]->isEnabled()) {
            m_toolbar->widgetForAction(m_toolbarButton[index])->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
}

void MainWindow::showHelp() {
    if (!m_help) {
        m_help = new HelpWindow(QString::fromLatin1(kVersionText), m_platform.databasePath, this);
    }
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

} // namespace kestrova
