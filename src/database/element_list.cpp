#include "database/element_list.h"

#include "database/tree_view_controls.h"
#include "element/core/element_role.h"
#include "element/core/mac_text.h"
#include "element/core/stored_value.h"
#include "platform/notices.h"
#include "session/session.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QIcon>
#include <QListWidget>
#include <QTreeWidget>

namespace kestrova {

void ElementList::emptyList() {
    TreeViewControls& c = m_controls;
    c.lstHidden->clear();
    c.TreeView1->clear();
    c.cmbEncoders->clear();
    c.cmbEncoders->addItem(QStringLiteral("<None>"));
    m_emptied();
    setFrameCaption(0);
}

void ElementList::setFrameCaption(int nodeCount) {
    m_controls.frmTreeView->setTitle(QStringLiteral("Select element: (%1 items)").arg(nodeCount));
}

int ElementList::elementCount() const {
    return m_controls.lstHidden->count();
}

RebuildEffect ElementList::advance(RebuildEvent event) {
    const RebuildStep step = rebuildStep(m_state, event);
    m_state = step.state;
    return step.effect;
}

QIcon nodePicture(int pictureIndex) {
    // One icon each for the whole run: marks drawn over them are kept by their cache key.
    static const QIcon encoder(QStringLiteral(":/kestrova/node-encoder.png"));
    static const QIcon other(QStringLiteral(":/kestrova/node-other.png"));
    return pictureIndex == 6 ? encoder : other;
}

void ElementList::Load_Config() {
    // A rebuild asked for from an event handled in the middle of this one restarts it from
    // empty once the running pass reaches its next step, so no element is listed twice.
    RebuildEffect effect = advance(RebuildEvent::Requested);
    while (effect == RebuildEffect::StartPass || effect == RebuildEffect::RestartPass) {
        runPass();
        effect = advance(RebuildEvent::PassEnded);
    }
    if (effect == RebuildEffect::Finish) {
        setFrameCaption(m_controls.TreeView1->topLevelItemCount());
    }
}

void ElementList::runPass() {
    TreeViewControls& c = m_controls;
    const ElementStore& store = m_session.store();
    emptyList();
    if (!store.exists()) {
        m_notices.showMessage(BoxIcon::Information,
                              QStringLiteral("Local database is empty.\rPlease click 'Auto "
                                             "Discover' icon to probe the network."),
                              QStringLiteral("Information"));
        return;
    }
    // A folder, a device, a FIFO or a file far too large is no database: it is neither read
    // (a FIFO would block the window) nor written.
    if (const std::optional<std::string> refused = store.refusal()) {
        m_notices.showMessage(BoxIcon::Critical,
                              QStringLiteral("The local database %1 cannot be used: it %2.")
                                  .arg(m_platform.databasePath, QString::fromStdString(*refused)));
        return;
    }
    // One read of the file for the pass; a rebuild asked for meanwhile reads it again.
    const StoredRecords database = store.records();
    const std::vector<std::string> sections = database.sections();
    for (const std::string& section : sections) {
        c.lstHidden->addItem(QString::fromLatin1(section));
    }
    if (sections.empty()) {
        m_notices.showMessage(BoxIcon::Information,
                              QStringLiteral("Local database is empty.\rPlease click the 'Auto "
                                             "Discover' icon to probe the network."),
                              QStringLiteral("Information"));
        return;
    }
    for (const std::string& section : sections) {
        QCoreApplication::processEvents();
        if (advance(RebuildEvent::StepReached) == RebuildEffect::StopPass) {
            return;
        }
        const StoredRecord record = database.record(section);
        const bool encoder = roleFromNumber(storedValue(record.value("role"))) == Role::Encoder;
        const QString key = QString::fromLatin1(Decode_MAC(section));
        const QString name = QString::fromLatin1(record.value("name"));
        const QString text = name + QStringLiteral(" [") + key + QStringLiteral("]");
        auto* node = new QTreeWidgetItem(c.TreeView1, QStringList{text});
        node->setData(0, Qt::UserRole, key);
        node->setData(0, kNodePictureRole, encoder ? 6 : 7);
        node->setIcon(0, nodePicture(encoder ? 6 : 7));
        if (encoder) {
            c.cmbEncoders->addItem(text);
        }
    }
}

} // namespace kestrova
