#pragma once

#include <QObject>

class QTreeWidgetItem;

namespace kestrova {

class MainWindow;

// The properties panel: loads the selected element from nms.ini, switches between the encoder
// and decoder layouts, and runs the reactions of its fields and controls.
class ElementView : public QObject {
    Q_OBJECT
public:
    explicit ElementView(MainWindow& main);

    // The click reaction of TreeView1.
    void selectNode(QTreeWidgetItem* node);
    // Runs for every change of lblElementType's caption (and directly from selectNode).
    void applyLayout();
    void Clear_Element_View();

    // Reactions that other parts run directly.
    void bufferDisplay();
    void routingReaction();
    // Sets lblElementType's caption and runs the layout switch.
    void setElementType(const QString& caption);

private:
    MainWindow& m_main;
};

} // namespace kestrova
