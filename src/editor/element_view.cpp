#include "editor/element_view.h"

#include "database/core/ini_store.h"
#include "database/core/mac_text.h"
#include "editor/address_fields.h"
#include "editor/audio_controls.h"
#include "diagnostics/level_bar.h"
#include "text/stored_number.h"
#include "platform/eight_bit_text.h"
#include "shell/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

namespace kestrova {

namespace {

// This system writes at most 21 keys into a section; more means the file was damaged.
constexpr int kMaxSectionKeys = 21;

const QColor kRestingPing(255, 255, 192);

void setRestingPingColour(QPushButton* button) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, kRestingPing);
    button->setPalette(palette);
}

// A stored list index; a text with no number gives the fallback, an index outside the list
// gives no selection.
void setListIndex(QComboBox* list, const QString& stored, int fallback) {
    int index = storedInt(stored, fallback);
    if (index < -1 || index >= list->count()) {
        index = -1;
    }
    list->setCurrentIndex(index);
}

} // namespace

ElementView::ElementView(MainWindow& main)
    : m_main(main), m_fields(std::make_unique<AddressFields>(main)),
      m_audio(std::make_unique<AudioControls>(main)) {
    QTreeWidget* tree = m_main.controls().TreeView1;
    // A click loads its node: the only mouse path, so that a style which also activates on a
    // single click cannot load (and report a corrupted record) twice.
    connect(tree, &QTreeWidget::itemClicked, this, &ElementView::selectNode);
    // Moving the highlight without the mouse (arrow keys, type-ahead) loads the highlighted
    // element, so Save and Ping never act on another element than the one highlighted; the load
    // waits until the key's own handling has ended, as the view may move the highlight in more
    // than one step. A mouse press moves the highlight too: its click loads the node, or its
    // release when a drag ended on another one.
    connect(tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (QGuiApplication::mouseButtons() == Qt::NoButton) {
            QTimer::singleShot(0, this, &ElementView::followHighlight);
        }
    });
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
}

bool ElementView::eventFilter(QObject* watched, QEvent* event) {
    QTreeWidget* tree = m_main.controls().TreeView1;
    if (watched == tree && event->type() == QEvent::KeyPress) {
        // Enter loads the highlighted element again, as a click on it does.
        const int key = static_cast<const QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            selectNode(tree->currentItem());
        }
    } else if (watched == tree->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // After the release's own click (if any) has run.
        QTimer::singleShot(0, this, &ElementView::followHighlight);
    }
    return false;
}

void ElementView::followHighlight() {
    const QList<QTreeWidgetItem*> highlighted = m_main.controls().TreeView1->selectedItems();
    // A node already asked for is not loaded again: a corrupted one would repeat its message.
    if (!highlighted.isEmpty() &&
        highlighted.first()->data(0, Qt::UserRole).toString() != m_requestedKey) {
        selectNode(highlighted.first());
    }
}

ElementView::~ElementView() = default;

void ElementView::selectNode(QTreeWidgetItem* node) {
    if (!node) {
        return;
    }
    m_requestedKey = node->data(0, Qt::UserRole).toString();
    MainControls& c = m_main.controls();
    setRestingPingColour(c.cmdPing);
    c.toolbarButton[6]->setEnabled(false);
    c.toolbarButton[7]->setEnabled(false);
    c.chkGetVolume->setChecked(false);
    if (node->text(0).isEmpty()) {
        c.cmdGetStats->setEnabled(false);
        return;
    }

    const QString key = node->data(0, Qt::UserRole).toString();
    const std::string section = Encode_MAC(toEightBit(key));
    const std::string path = m_main.databasePath();
    if (GetSectionKeyCount(section, path) > kMaxSectionKeys) {
        m_main.showMessage(BoxIcon::Critical,
                           QStringLiteral("The data stored in your computer about this element, "
                                          "is corrupted (1).\rCannot load this element info."));
        highlightShownElement();
        return;
    }
    const auto read = [&](const char* name, const QString& defaultValue = QString()) {
        return fromEightBit(ReadFromINI(section, name, path, toEightBit(defaultValue)));
    };

    c.txtElementName->setText(read("name"));
    c.txtElementIP->setText(read("ip"));
    c.txtElementMask->setText(read("mask"));
    c.txtElementGW->setText(read("gw"));
    setListIndex(c.cmbAudioInput, read("input"), -1);
    setListIndex(c.cmbAudioType, read("type"), -1);
    setListIndex(c.cmbAudioTX, read("tx"), -1);
    c.lblVersion->setText(read("ver", QStringLiteral("2.00")));
    setListIndex(c.cmbEncoders, read("bound", QStringLiteral("0")), 0);
    c.cmdGetStats->setEnabled(true);

    const std::optional<double> role = storedNumber(read("role"));
    if (role == 1.0) {
        setElementType(QStringLiteral("ENCODER"));
        c.toolbarButton[6]->setEnabled(true);
        if (c.cmbAudioTX->currentIndex() > 0) {
            c.Label7->setText(QStringLiteral("Multicast IP:"));
            c.txtRemoteIP->setText(read("multi", QStringLiteral("239.255.255.239")));
        } else {
            c.Label7->setText(QStringLiteral("Decoder IP:"));
            c.txtRemoteIP->setText(read("remote", QStringLiteral("192.168.1.91")));
        }
    } else if (role == 2.0) {
        setElementType(QStringLiteral("DECODER"));
        c.Label7->setText(QStringLiteral("Multicast IP:"));
        c.txtRemoteIP->setText(read("multi", QStringLiteral("239.255.255.239")));
        int attenuation = storedInt(read("att", QStringLiteral("0")), 0);
        if (attenuation < c.scrlAtten->minimum()) {
            attenuation = c.scrlAtten->minimum();
            WriteToINI(section, "att", std::to_string(attenuation), path);
        }
        c.scrlAtten->setValue(attenuation);
        c.scrlBuffer->setValue(storedInt(read("buf", QStringLiteral("1")), 1));
        const int threshold = storedInt(read("sdl", QStringLiteral("37")), 37);
        c.scrlSilDetLevel->setValue(threshold > 0 ? threshold : 1);
        const int timeout = storedInt(read("sdt", QStringLiteral("43")), 43);
        c.scrlSilDetTime->setValue(timeout > 0 ? timeout : 1);
        setListIndex(c.cmbSilDetMode, read("sdm", QStringLiteral("0")), 0);
        applyLayout();
        routingReaction();
    } else {
        setElementType(QStringLiteral("UNKNOWN"));
        // The layout stays, but the remote address must not be the previous element's (the TX
        // type reaction above may have read it, too): no address until the operator types one.
        c.txtRemoteIP->clear();
    }

    c.lblElementMAC->setText(key);
    c.lblSerialNumber->setText(read("sn"));
    c.chkSFNEnabled->setChecked(storedInt(read("sfn", QStringLiteral("0")), 0) == 1);
    c.chkLowLatency->setChecked(storedInt(read("llo", QStringLiteral("0")), 0) == 1);
    m_main.LowLatencyFlag = c.chkLowLatency->isChecked();
    bufferDisplay();
    c.cmdAdjust->setEnabled(c.lblElementType->text() == QLatin1String("DECODER") &&
                            c.chkSFNEnabled->isChecked());
    applyLayout();
    routingReaction();
    c.cmdPing->setText(QStringLiteral("<Click to test>"));
    Q_EMIT panelLoaded();
}

void ElementView::highlightShownElement() {
    // Only the highlight moves back: the current node stays where the keyboard left it, so the
    // arrow keys can go on past a damaged record.
    QTreeWidget* tree = m_main.controls().TreeView1;
    m_requestedKey = m_main.controls().lblElementMAC->text();
    tree->clearSelection();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tree->topLevelItem(i);
        if (node->data(0, Qt::UserRole).toString() == m_requestedKey) {
            node->setSelected(true);
        }
    }
}

void ElementView::applyLayout() {
    const QString type = m_main.controls().lblElementType->text();
    if (type == QLatin1String("ENCODER")) {
        applyEncoderLayout();
    } else if (type == QLatin1String("DECODER")) {
        applyDecoderLayout();
    }
}

void ElementView::stopMonitoring() {
    MainControls& c = m_main.controls();
    c.tmrVolume->stop();
    c.chkGetVolume->setChecked(false);
    c.chkGetVolume->setVisible(false);
}

void ElementView::applyEncoderLayout() {
    MainControls& c = m_main.controls();
    c.cmbAudioInput->setVisible(true);
    c.cmbAudioTX->setVisible(true);
    c.lblTxTypeFixed->setVisible(false);
    c.scrlAtten->setVisible(false);
    c.lblAttenDB->setVisible(false);
    c.Label9->setText(QStringLiteral("Audio source:"));
    stopMonitoring();
    c.toolbarButton[6]->setEnabled(true);
    c.toolbarButton[7]->setEnabled(false);
    c.VUMeter->setEnabled(true);
    c.VUMeter->setBarTwips(0);
    c.lblVolume->setText(QStringLiteral("-oodBFS"));
    c.scrlBuffer->setValue(0);
    c.scrlBuffer->setEnabled(false);
    c.lblLatency->setText(QStringLiteral("2.5mS"));
    c.lblLatency->setEnabled(false);
    c.cmbSilDetMode->setEnabled(false);
    c.scrlSilDetLevel->setEnabled(false);
    c.scrlSilDetTime->setEnabled(false);
    for (QLabel* label : {c.lblSilDetLevel, c.lblSilDetTime, c.Label20, c.Label24, c.Label26}) {
        label->setEnabled(false);
    }
}

void ElementView::applyDecoderLayout() {
    MainControls& c = m_main.controls();
    c.cmbAudioInput->setVisible(false);
    c.cmbAudioTX->setVisible(false);
    c.lblTxTypeFixed->setVisible(true);
    c.scrlAtten->setVisible(true);
    c.lblAttenDB->setVisible(true);
    c.Label9->setText(QStringLiteral("Audio atten:"));
    stopMonitoring();
    c.toolbarButton[6]->setEnabled(false);
    c.toolbarButton[7]->setEnabled(false);
    c.VUMeter->setEnabled(false);
    c.VUMeter->setBarTwips(0);
    c.lblVolume->setText(QStringLiteral("-oodBFS"));
    c.scrlBuffer->setEnabled(true);
    bufferDisplay();
    m_audio->showBarTexts();
    c.lblLatency->setEnabled(true);
    c.cmbSilDetMode->setEnabled(true);
    c.scrlSilDetLevel->setEnabled(true);
    c.scrlSilDetTime->setEnabled(true);
    for (QLabel* label : {c.lblSilDetLevel, c.lblSilDetTime, c.Label20, c.Label24, c.Label26}) {
        label->setEnabled(true);
    }
}

void ElementView::bufferDisplay() {
    m_audio->bufferDisplay();
}

void ElementView::routingReaction() {
    m_audio->routingReaction();
}

void ElementView::setElementType(const QString& caption) {
    QLabel* label = m_main.controls().lblElementType;
    if (label->text() == caption) {
        return;
    }
    label->setText(caption);
    applyLayout();
}

void ElementView::Clear_Element_View() {
    MainControls& c = m_main.controls();
    // With no element there is nothing to monitor: polling stops and both buttons wait for the
    // next selection, as a selection leaves them before it loads.
    c.chkGetVolume->setChecked(false);
    c.toolbarButton[6]->setEnabled(false);
    c.toolbarButton[7]->setEnabled(false);
    m_requestedKey.clear();
    setElementType(QStringLiteral("-"));
    c.lblElementMAC->setText(QStringLiteral("-"));
    c.lblSerialNumber->setText(QStringLiteral("-"));
    c.cmdPing->setText(QStringLiteral("<Unknown>"));
    c.lblVersion->setText(QStringLiteral("-"));
    c.lblLatency->setText(QStringLiteral("-mS"));
    setRestingPingColour(c.cmdPing);
    for (QLineEdit* field :
         {c.txtElementName, c.txtElementIP, c.txtElementMask, c.txtElementGW, c.txtRemoteIP}) {
        field->clear();
    }
    c.cmdGetStats->setEnabled(false);
    for (QComboBox* list : {c.cmbAudioInput, c.cmbAudioType, c.cmbAudioTX}) {
        list->setCurrentIndex(-1);
    }
    Q_EMIT panelLoaded();
}

} // namespace kestrova
