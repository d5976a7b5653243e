#pragma once

#include "platform/platform.h"

#include <QGroupBox>
#include <QIcon>
#include <QString>

#include <functional>
#include <memory>

class QTreeWidgetItem;

namespace kestrova {

class ElementList;
class FeedbackProcessor;
class NmsEndpoint;
class Notices;
class Session;
struct TreeViewControls;

// frmTreeView: the element list (TreeView1, with lstHidden and cmbEncoders beside it), its
// rebuild from nms.ini and auto-discovery. Emits the element the operator chooses.
class TreeViewPanel : public QGroupBox {
    Q_OBJECT
public:
    TreeViewPanel(const Platform& platform, Session& session, const Notices& notices,
                  NmsEndpoint& endpoint, FeedbackProcessor& feedback, QWidget* parent = nullptr);
    ~TreeViewPanel() override;

    void Load_Config();
    // True while a rebuild runs.
    bool isRebuilding() const;
    // The click reaction of TreeView1 (also run for Enter and when the highlight moves by
    // keyboard): announces the node's element.
    void selectNode(QTreeWidgetItem* node);
    // After a record was refused, the highlight shows the element the panel still holds.
    void highlightShownElement();
    // Empties the tree before a refresh or a discovery.
    void clearTree();
    // The toolbar command: asks before throwing the database away, then pages the network.
    void Auto_Discover();
    // "Find new elements": one paging round as Auto discover's that keeps the database.
    void findNewElements();
    // Marks each node: from its key (the MAC text) and its picture, the icon and tool tip it shows;
    // false leaves the node as the rebuild made it. The node's text never changes.
    using NodeMarker =
        std::function<bool(const QString& key, const QIcon& picture, QIcon& icon, QString& tip)>;
    void markNodes(const NodeMarker& marker);
    // Chooses the element's node as a click on it does; false when it is not listed.
    bool chooseElement(const QString& key);
    // The panel's controls in Tab order.
    QWidget* tabEntry() const;
    // Wide enough for every node's text whole.
    QSize sizeHint() const override;

Q_SIGNALS:
    void elementChosen(const QString& key, const QString& text);
    // The list was emptied (a rebuild or a discovery starts).
    void listEmptied();
    // A discovery was confirmed and is about to empty the database.
    void discoveryStarting();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Loads the highlighted node unless it is the one last asked for.
    void followHighlight();
    // The list's column: as wide as the list, or as its widest node where that is wider.
    void fitColumn();
    // cmbEncoders shows the selected element's "bound" encoder.
    void showBound(const QString& mac);

    Platform m_platform;
    Session& m_session;
    const Notices& m_notices;
    NmsEndpoint& m_endpoint;
    FeedbackProcessor& m_feedback;
    std::unique_ptr<TreeViewControls> m_controls;
    std::unique_ptr<ElementList> m_list;
    QString m_requestedKey; // the key of the node last given to selectNode
};

} // namespace kestrova
