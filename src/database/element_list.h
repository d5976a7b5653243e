#pragma once

#include "platform/platform.h"

#include <Qt>

#include <functional>

namespace kestrova {

// Tree nodes keep their key (the MAC text) in Qt::UserRole and their picture index of the image
// list (6 encoder, 7 any other element) here.
constexpr int kNodePictureRole = Qt::UserRole + 1;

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
    bool isRebuilding() const { return m_running; }
    // Empties the list as a rebuild starts (also used by discovery before paging).
    void emptyList();
    void setFrameCaption(int nodeCount);
    // The elements listed by the last rebuild.
    int elementCount() const;

private:
    TreeViewControls& m_controls;
    Platform m_platform;
    Session& m_session;
    const Notices& m_notices;
    std::function<void()> m_emptied;
    bool m_running = false;
    bool m_restart = false;
};

} // namespace kestrova
