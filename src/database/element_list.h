#pragma once

#include <Qt>

namespace kestrova {

// Tree nodes keep their key (the MAC text) in Qt::UserRole and their picture index of the image
// list (6 encoder, 7 any other element) here.
constexpr int kNodePictureRole = Qt::UserRole + 1;

class MainWindow;

// Builds the element list (lstHidden, TreeView1, cmbEncoders, panel caption) from nms.ini.
class ElementList {
public:
    explicit ElementList(MainWindow& main) : m_main(main) {}
    void Load_Config();
    // True while a rebuild runs (it lets queued events run between its steps).
    bool isRebuilding() const { return m_running; }
    // Empties the list as a rebuild starts (also used by discovery before paging).
    void emptyList();

private:
    MainWindow& m_main;
    bool m_running = false;
    bool m_restart = false;
};

} // namespace kestrova
