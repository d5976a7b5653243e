/*
 * Builds the modal start-up notice: a picture beside a heading, two paragraphs, a check box and a
 * Close button. Ticking or clearing the box writes the setting directly, while Close only ends the
 * dialog. The stored setting is not read here, so the box starts unticked and the decision to show
 * the window lies with the caller.
 */
#include "shell/disclaimer_window.h"

#include "platform/user_settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace kestrova {

// `settings` is kept by reference in the check box's handler and must outlive the window. The
// widgets are children of the dialog, which deletes them.
DisclaimerWindow::DisclaimerWindow(UserSettings& settings, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDisclaimer"));
    setWindowTitle(QStringLiteral("Kestrova NMS"));
    setModal(true);

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(QPixmap(QStringLiteral(":/kestrova/notice.png")));
    image->setAlignment(Qt::AlignTop);

    auto* label1 = new QLabel(QStringLiteral("IMPORTANT NOTICE!"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = label1->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    label1->setFont(bold);

    auto* label2 = new QLabel(
        QStringLiteral("Since NMS version 3.4.2, we made many significant changes. DO NOT use NMS "
                       "v.3.4.2 to manage Kestrova equipment with older firmware, or they will "
                       "become unusable."),
        this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setWordWrap(true);

    auto* label3 = new QLabel(
        QStringLiteral("If you are not sure which version your Kestrova equipment has, please "
                       "consult your local dealer, or contact our support    at "
                       "support@kestrova-nms.example"),
        this);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->setWordWrap(true);
    // Plain text is set explicitly because a label otherwise guesses from its content whether to
    // treat it as rich text.
    label3->setTextFormat(Qt::PlainText);

    auto* agree = new QCheckBox(
        QStringLiteral("I have read and understood all the above. Do not show this notification "
                       "again."),
        this);
    agree->setObjectName(QStringLiteral("chkAgree"));
    // The choice is stored at once, whatever happens to the window afterwards.
    connect(agree, &QCheckBox::toggled, this, [&settings](bool checked) {
        // Clearing the box again stores "0", so the last state counts. Closing without touching
        // the box writes nothing and leaves the earlier setting as it was.
        settings.setValue(QStringLiteral("EULA1"),
                          checked ? QStringLiteral("1") : QStringLiteral("0"));
    });

    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    // As the default button, Close also answers the Enter key.
    close->setDefault(true);
    close->setAutoDefault(true);
    // Closing accepts the dialog whether or not the box is ticked, so the result says nothing
    // about the operator's choice.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    // The picture spans the four rows of text and check box in column 0; the button has the fifth
    // row to itself.
    layout->addWidget(image, 0, 0, 4, 1);
    layout->addWidget(label1, 0, 1);
    layout->addWidget(label2, 1, 1);
    layout->addWidget(label3, 2, 1);
    layout->addWidget(agree, 3, 1);
    layout->addWidget(close, 4, 1, Qt::AlignRight);
    setFixedWidth(520);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace kestrova
