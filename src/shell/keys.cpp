#include "shell/keys.h"

namespace kestrova {

QList<KeyEntry> keyTable() {
    // The Linux desktops' standard keys where one exists (written out: some platform themes
    // have none for Quit). Ctrl+Shift+D for discovery: Ctrl+D deletes a character in a text box.
    return {
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), QStringLiteral("Auto discover elements"),
         1},
        {QKeySequence(Qt::Key_F5), QStringLiteral("Refresh list"), 2},
        {QKeySequence(Qt::CTRL | Qt::Key_S), QStringLiteral("Save changes"), 4},
        {QKeySequence(Qt::CTRL | Qt::Key_M), QStringLiteral("Start audio monitoring"), 6},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), QStringLiteral("Stop audio monitoring"),
         7},
        {QKeySequence(Qt::CTRL | Qt::Key_H), QStringLiteral("Show element health"), 0, "actHealth"},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H),
         QStringLiteral("Show configuration history"), 0, "actHistory"},
        {QKeySequence(Qt::Key_F10), QStringLiteral("Go to the toolbar"), 0, "actToolbarFocus"},
        {QKeySequence(Qt::Key_F1), QStringLiteral("This help"), 0, "actHelp"},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), QStringLiteral("Quit"), 0, "actQuit"},
    };
}

} // namespace kestrova
