#include "database/element_list.h"

#include "database/core/ini_store.h"
#include "database/core/mac_text.h"
#include "diagnostics/level_bar.h"
#include "text/stored_number.h"
#include "platform/file_system.h"
#include "shell/main_window.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QListWidget>
#include <QTreeWidget>

namespace kestrova {

void ElementList::emptyList() {
    MainControls& c = m_main.controls();
    c.lstHidden->clear();
    c.TreeView1->clear();
    c.cmbEncoders->clear();
    c.cmbEncoders->addItem(QStringLiteral("<None>"));
    c.VUMeter->setBarTwips(0);
    m_main.setFrameCaption(0);
}

void ElementList::Load_Config() {
    // A rebuild asked for from an event handled in the middle of this one restarts it from
    // empty once the running pass reaches its next step, so no element is listed twice.
    if (m_running) {
        m_restart = true;
        return;
    }
    m_running = true;
    MainControls& c = m_main.controls();
    const std::string path = m_main.databasePath();
    do {
        m_restart = false;
        emptyList();
        if (!m_main.platform().files->exists(m_main.platform().databasePath)) {
            m_main.showMessage(BoxIcon::Information,
                               QStringLiteral("Local database is empty.\rPlease click 'Auto "
                                              "Discover' icon to probe the network."),
                               QStringLiteral("Information"));
            continue; // to the restart test: a rebuild asked for meanwhile runs now
        }
        std::vector<std::string> sections;
        LoadIniSectionsLB(sections, path);
        for (const std::string& section : sections) {
            c.lstHidden->addItem(QString::fromLatin1(section));
        }
        if (sections.empty()) {
            m_main.showMessage(BoxIcon::Information,
                               QStringLiteral("Local database is empty.\rPlease click the 'Auto "
                                              "Discover' icon to probe the network."),
                               QStringLiteral("Information"));
            continue; // to the restart test: a rebuild asked for meanwhile runs now
        }
        for (const std::string& section : sections) {
            QCoreApplication::processEvents();
            if (m_restart) {
                break;
            }
            const std::optional<double> role =
                storedNumber(QString::fromLatin1(ReadFromINI(section, "role", path, "")));
            const bool encoder = role == 1.0;
            const QString key = QString::fromLatin1(Decode_MAC(section));
            const QString name = QString::fromLatin1(ReadFromINI(section, "name", path, ""));
            const QString text = name + QStringLiteral(" [") + key + QStringLiteral("]");
            auto* node = new QTreeWidgetItem(c.TreeView1, QStringList{text});
            node->setData(0, Qt::UserRole, key);
            node->setData(0, kNodePictureRole, encoder ? 6 : 7);
            node->setIcon(0, QIcon(encoder ? QStringLiteral(":/kestrova/node-encoder.png")
                                           : QStringLiteral(":/kestrova/node-other.png")));
            if (encoder) {
                c.cmbEncoders->addItem(text);
            }
        }
    } while (m_restart);
    m_main.setFrameCaption(c.TreeView1->topLevelItemCount());
    m_running = false;
}

} // namespace kestrova
