/*
 * Builds the help dialog once, in its constructor, as a single rich-text label over a Close
 * button. The key rows come from keyTable(), so a new entry there shows up here unaided.
 */
#include "shell/help_window.h"

#include "shell/keys.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrova {

HelpWindow::HelpWindow(const QString& version, const QString& databasePath, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Kestrova NMS help"));

    QString keys;
    // Values are escaped because the label parses HTML; the row markup around them must stay
    // unescaped.
    for (const KeyEntry& entry : keyTable()) {
        keys += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                    .arg(entry.keys.toString(QKeySequence::NativeText).toHtmlEscaped(),
                         entry.command.toHtmlEscaped());
    }
    // Added by hand, since keyTable() has no entry for Tab.
    keys += QStringLiteral("<tr><td><b>Tab</b>, <b>Shift+Tab</b></td><td>Next, previous "
                           "control</td></tr>");

    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("lblHelpText"));
    text->setTextFormat(Qt::RichText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // One arg() call fills all three places at once, so a database path that contains "%2" is
    // shown as it is.
    text->setText(QStringLiteral("<p><b>Kestrova NMS</b> version %1</p>"
                                 "<table cellspacing=\"4\">%2</table>"
                                 "<p>Element database:<br>%3</p>")
                      .arg(version.toHtmlEscaped(), keys,
                           QDir::toNativeSeparators(databasePath).toHtmlEscaped()));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
    // The dialog follows the label's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace kestrova
