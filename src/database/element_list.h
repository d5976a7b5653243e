#pragma once

#include "database/core/list_rebuild.h"
#include "platform/platform.h"

#include <QIcon>
#include <Qt>

#include <functional>

namespace kestrova {

// Tree nodes keep their key (the MAC text) in Qt::UserRole and their picture index of the image
// list (6 encoder, 7 any other element) here.
constexpr int kNodePictureRole = Qt::UserRole + 1;
// The picture of that index.
QIcon nodePicture(int pictureIndex);

class Notices;
class Session;
struct TreeViewControls;

// Builds the element list (lstHidden, TreeView1, cmbEncoders, panel caption) from nms.ini.
class ElementList {
public:
    // `emptied` runs whenever the list is emptied.
    ElementList(TreeViewControls& controls, const Platform& platform, Session& session,
                const Notices& notices, std::function<void()> emptied)
        : m_controls(controls), m_platform(platform), m_session(session), m_notices(notices),
          m_emptied(std::move(emptied)) {}
    void Load_Config();
    // True while a rebuild runs (it lets queued events run between its steps).
    bool isRebuilding() const { return m_state != RebuildState::Idle; }
    // Empties the list as a rebuild starts (also used by discovery before paging).
    void emptyList();
    void setFrameCaption(int nodeCount);
    // The elements listed by the last rebuild.
    int elementCount() const;

private:
    // The rebuild's next state for the event; what to do comes back.
    RebuildEffect advance(RebuildEvent event);
    // One pass: the list emptied and filled from one read of the database, cut short when a
    // rebuild is asked for meanwhile.
    void runPass();

    TreeViewControls& m_controls;
    Platform m_platform;
    Session& m_session;
    const Notices& m_notices;
    std::function<void()> m_emptied;
    RebuildState m_state = RebuildState::Idle;
};

} // namespace kestrova
