#include "editor/element_view.h"

#include "shell/main_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kestrova {

ElementView::ElementView(MainWindow& main) : m_main(main) {}

void ElementView::selectNode(QTreeWidgetItem*) {}

void ElementView::applyLayout() {}

void ElementView::bufferDisplay() {}

void ElementView::routingReaction() {}

void ElementView::setElementType(const QString& caption) {
    m_main.controls().lblElementType->setText(caption);
    applyLayout();
}

void ElementView::Clear_Element_View() {
    MainControls& c = m_main.controls();
    setElementType(QStringLiteral("-"));
    c.lblElementMAC->setText(QStringLiteral("-"));
    c.lblSerialNumber->setText(QStringLiteral("-"));
    c.cmdPing->setText(QStringLiteral("<Unknown>"));
    c.lblVersion->setText(QStringLiteral("-"));
    c.lblLatency->setText(QStringLiteral("-mS"));
    for (QLineEdit* field :
         {c.txtElementName, c.txtElementIP, c.txtElementMask, c.txtElementGW, c.txtRemoteIP}) {
        field->clear();
    }
    c.cmdGetStats->setEnabled(false);
    for (QComboBox* list : {c.cmbAudioInput, c.cmbAudioType, c.cmbAudioTX}) {
        list->setCurrentIndex(-1);
    }
}

} // namespace kestrova
