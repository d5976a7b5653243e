#pragma once
// The main window's controls, found by the object names the window gives them, so tests reach
// a control the way an operator names it and never through the window's internals.

#include "database/tree_view_controls.h"
#include "diagnostics/diagnostics_controls.h"
#include "editor/editor_controls.h"

class QAction;
class QGroupBox;
class QTimer;
class QToolBar;
class QWidget;

namespace kestrova {

// The panels' own lists of controls, plus the window's toolbar and configuration reply timer.
struct WindowControls : TreeViewControls, EditorControls, DiagnosticsControls {
    QToolBar* Toolbar1 = nullptr;
    QAction* toolbarButton[8] = {}; // Toolbar1 entries by index 1..7
    QGroupBox* frmDiagnostics = nullptr;
    QTimer* timerRemoteSent = nullptr;
};

// Every control of the main window by its object name (a missing one stays null).
WindowControls controlsOf(QWidget& window);

} // namespace kestrova
