#include "database/tree_view_panel.h"

#include "database/element_list.h"
#include "database/paging_window.h"
#include "database/tree_view_controls.h"
#include "element/core/stored_value.h"
#include "platform/notices.h"
#include "session/session.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrova {

TreeViewPanel::TreeViewPanel(const Platform& platform, Session& session, const Notices& notices,
                             NmsEndpoint& endpoint, FeedbackProcessor& feedback, QWidget* parent)
    : QGroupBox(QStringLiteral("Elements"), parent), m_platform(platform), m_session(session),
      m_notices(notices), m_endpoint(endpoint), m_feedback(feedback),
      m_controls(std::make_unique<TreeViewControls>()) {
    setObjectName(QStringLiteral("frmTreeView"));
    // The database may live in the per-user data folder (see chooseDatabasePath): say which.
    setToolTip(
        QStringLiteral("Local database: %1").arg(QDir::toNativeSeparators(platform.databasePath)));
    TreeViewControls& c = *m_controls;
    c.frmTreeView = this;
    auto* layout = new QVBoxLayout(this);
    c.TreeView1 = new QTreeWidget(this);
    c.TreeView1->setObjectName(QStringLiteral("TreeView1"));
    c.TreeView1->setHeaderHidden(true);
    c.TreeView1->setRootIsDecorated(false);
    c.TreeView1->setColumnCount(1);
    // Narrow enough for a small screen at a large scale; long names scroll sideways, never cut
    // short: the column is as wide as the widest node, and the panel asks for that width.
    c.TreeView1->setMinimumWidth(180);
    c.TreeView1->header()->setStretchLastSection(false);
    layout->addWidget(c.TreeView1);
    c.lstHidden = new QListWidget(this);
    c.lstHidden->setObjectName(QStringLiteral("lstHidden"));
    c.lstHidden->setVisible(false);
    c.cmbEncoders = new QComboBox(this);
    c.cmbEncoders->setObjectName(QStringLiteral("cmbEncoders"));
    c.cmbEncoders->addItem(QStringLiteral("<None>"));
    c.cmbEncoders->setVisible(false);
    m_list = std::make_unique<ElementList>(c, platform, session, notices,
                                           [this] { Q_EMIT listEmptied(); });

    QTreeWidget* tree = c.TreeView1;
    // A click loads its node: the only mouse path, so that a style which also activates on a
    // single click cannot load (and report a corrupted record) twice.
    connect(tree, &QTreeWidget::itemClicked, this, &TreeViewPanel::selectNode);
    // Moving the highlight without the mouse (arrow keys, type-ahead) loads the highlighted
    // element, so Save and Ping never act on another element than the one highlighted; the load
    // waits until the key's own handling has ended, as the view may move the highlight in more
    // than one step. A mouse press moves the highlight too: its click loads the node, or its
    // release when a drag ended on another one.
    connect(tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (QGuiApplication::mouseButtons() == Qt::NoButton) {
            QTimer::singleShot(0, this, &TreeViewPanel::followHighlight);
        }
    });
    // However the list is rebuilt (a refresh, a discovery, a confirmed save), the widest node
    // may have changed.
    const auto nodesChanged = [this] {
        fitColumn();
        updateGeometry();
    };
    connect(tree->model(), &QAbstractItemModel::rowsInserted, this, nodesChanged);
    connect(tree->model(), &QAbstractItemModel::rowsRemoved, this, nodesChanged);
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
    connect(&session, &Session::selectionChanged, this, &TreeViewPanel::showBound);
}

TreeViewPanel::~TreeViewPanel() = default;

void TreeViewPanel::Load_Config() {
    m_list->Load_Config();
}

QSize TreeViewPanel::sizeHint() const {
    QSize hint = QGroupBox::sizeHint();
    const QTreeWidget* tree = m_controls->TreeView1;
    const int around = hint.width() - tree->sizeHint().width();
    const int nodes = static_cast<const QAbstractItemView*>(tree)->sizeHintForColumn(0) +
                      2 * tree->frameWidth() + tree->verticalScrollBar()->sizeHint().width();
    hint.setWidth(std::max(hint.width(), around + nodes));
    return hint;
}

void TreeViewPanel::fitColumn() {
    // The one column fills the list's width (a highlight across the whole row) and is never
    // narrower than the widest node, which then scrolls sideways rather than being cut short.
    QTreeWidget* tree = m_controls->TreeView1;
    tree->header()->resizeSection(
        0, std::max(static_cast<const QAbstractItemView*>(tree)->sizeHintForColumn(0),
                    tree->viewport()->width()));
}

bool TreeViewPanel::isRebuilding() const {
    return m_list->isRebuilding();
}

void TreeViewPanel::clearTree() {
    m_controls->TreeView1->clear();
}

QWidget* TreeViewPanel::tabEntry() const {
    return m_controls->TreeView1;
}

bool TreeViewPanel::eventFilter(QObject* watched, QEvent* event) {
    QTreeWidget* tree = m_controls->TreeView1;
    if (watched == tree && event->type() == QEvent::KeyPress) {
        // Enter loads the highlighted element again, as a click on it does.
        const int key = static_cast<const QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            selectNode(tree->currentItem());
        }
    } else if (watched == tree->viewport() && event->type() == QEvent::Resize) {
        fitColumn();
    } else if (watched == tree->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // After the release's own click (if any) has run.
        QTimer::singleShot(0, this, &TreeViewPanel::followHighlight);
    }
    return false;
}

void TreeViewPanel::followHighlight() {
    const QList<QTreeWidgetItem*> highlighted = m_controls->TreeView1->selectedItems();
    // A node already asked for is not loaded again: a corrupted one would repeat its message.
    if (!highlighted.isEmpty() &&
        highlighted.first()->data(0, Qt::UserRole).toString() != m_requestedKey) {
        selectNode(highlighted.first());
    }
}

void TreeViewPanel::selectNode(QTreeWidgetItem* node) {
    if (!node) {
        return;
    }
    m_requestedKey = node->data(0, Qt::UserRole).toString();
    Q_EMIT elementChosen(m_requestedKey, node->text(0));
}

void TreeViewPanel::markNodes(const NodeMarker& marker) {
    QTreeWidget* tree = m_controls->TreeView1;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tree->topLevelItem(i);
        QIcon icon;
        QString tip;
        if (!marker(node->data(0, Qt::UserRole).toString(),
                    nodePicture(node->data(0, kNodePictureRole).toInt()), icon, tip)) {
            continue;
        }
        // Only what changed: the list is not repainted every second for nothing.
        if (node->icon(0).cacheKey() != icon.cacheKey()) {
            node->setIcon(0, icon);
        }
        if (node->toolTip(0) != tip) {
            // A tool tip is read when it is shown and never painted: the list is not told, so
            // an age that changes every second does not repaint it.
            const QSignalBlocker quiet(tree->model());
            node->setToolTip(0, tip);
        }
    }
}

bool TreeViewPanel::chooseElement(const QString& key) {
    QTreeWidget* tree = m_controls->TreeView1;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tree->topLevelItem(i);
        if (node->data(0, Qt::UserRole).toString() == key) {
            tree->setCurrentItem(node);
            tree->scrollToItem(node);
            selectNode(node);
            return true;
        }
    }
    return false;
}

void TreeViewPanel::highlightShownElement() {
    // Only the highlight moves back: the current node stays where the keyboard left it, so the
    // arrow keys can go on past a damaged record.
    QTreeWidget* tree = m_controls->TreeView1;
    m_requestedKey = m_session.selectedMac();
    tree->clearSelection();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tree->topLevelItem(i);
        if (node->data(0, Qt::UserRole).toString() == m_requestedKey) {
            node->setSelected(true);
        }
    }
}

void TreeViewPanel::showBound(const QString& mac) {
    if (mac == QStringLiteral("-")) {
        m_requestedKey.clear();
        return;
    }
    // A stored list index; a text with no number gives the first entry, an index outside the
    // list gives no selection.
    QComboBox* list = m_controls->cmbEncoders;
    int index = storedInteger(m_session.selectedValue("bound")).value_or(0);
    if (index < -1 || index >= list->count()) {
        index = -1;
    }
    list->setCurrentIndex(index);
}

void TreeViewPanel::Auto_Discover() {
    if (m_controls->lstHidden->count() > 0) {
        const BoxAnswer answer = m_notices.askYesNo(
            QStringLiteral("Performing an 'Auto Discovery' will delete the local database in your "
                           "computer and create a new one, based on the Network Elements found "
                           "(if any). \rAre you sure?"),
            QStringLiteral("Auto Discovery"));
        if (answer != BoxAnswer::Yes) {
            return;
        }
    }
    Q_EMIT discoveryStarting();
    clearTree();
    PagingWindow paging(m_platform, m_session, m_notices, m_endpoint, m_feedback, *m_list);
    paging.run();
}

void TreeViewPanel::findNewElements() {
    PagingWindow paging(m_platform, m_session, m_notices, m_endpoint, m_feedback, *m_list,
                        PagingMode::Keep);
    paging.run();
}

} // namespace kestrova
