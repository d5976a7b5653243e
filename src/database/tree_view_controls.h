#pragma once

class QComboBox;
class QGroupBox;
class QListWidget;
class QTreeWidget;

namespace kestrova {

// The element list panel's controls; each member's name is also its Qt object name. Only the
// panel and its helpers in this folder reach them; tests find them by object name.
struct TreeViewControls {
    QGroupBox* frmTreeView = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QListWidget* lstHidden = nullptr;
    QComboBox* cmbEncoders = nullptr;
};

} // namespace kestrova
