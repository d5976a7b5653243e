#pragma once

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;

namespace kestrova {

class LevelBar;

// The diagnostics panel's controls; each member's name is also its Qt object name. Only the
// panel and its helpers in this folder reach them; tests find them by object name.
struct DiagnosticsControls {
    QPushButton* cmdPing = nullptr;
    QPushButton* cmdGetStats = nullptr;
    QToolButton* cmdLevelWindow = nullptr; // opens frmLevel, the level meter window
    LevelBar* VUMeter = nullptr;
    QLabel* lblVolume = nullptr;
    QCheckBox* chkGetVolume = nullptr;
    QSlider* Slider1 = nullptr;
    QTimer* tmrVolume = nullptr;
};

} // namespace kestrova
