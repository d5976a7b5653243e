#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

namespace kestrova {

// The program's keys, in the order the help window lists them. One table serves the shortcuts
// and the help, so the two cannot disagree.
struct KeyEntry {
    QKeySequence keys;
    QString command;
    int toolbarIndex = 0; // the Toolbar1 button the key presses, 0 for the window's own keys
    const char* actionName = nullptr; // objectName of the window's own action
};

QList<KeyEntry> keyTable();

} // namespace kestrova
