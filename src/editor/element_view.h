#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QTreeWidgetItem;

namespace kestrova {

class AddressFields;
class AudioControls;
class MainWindow;

// The properties panel: loads the selected element from nms.ini, switches between the encoder
// and decoder layouts, and runs the reactions of its fields and controls.
class ElementView : public QObject {
    Q_OBJECT
public:
    explicit ElementView(MainWindow& main);
    ~ElementView() override;

    // The click reaction of TreeView1 (also run for Enter and when the highlight moves by
    // keyboard).
    void selectNode(QTreeWidgetItem* node);
    // The layout switch by lblElementType's caption; node selection runs it directly.
    void applyLayout();
    void Clear_Element_View();

    // Reactions that other parts run directly.
    void bufferDisplay();
    void routingReaction();
    // Every writer of lblElementType goes through here: a change of the caption runs the
    // layout switch, the same caption again does not.
    void setElementType(const QString& caption);

Q_SIGNALS:
    // The panel now shows a stored record as loaded (a selection) or nothing (clearing).
    void panelLoaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Loads the highlighted node unless it is the one last asked for.
    void followHighlight();
    // After a record was refused, the highlight shows the element the panel still holds.
    void highlightShownElement();
    void applyEncoderLayout();
    void applyDecoderLayout();
    void stopMonitoring();

    MainWindow& m_main;
    std::unique_ptr<AddressFields> m_fields;
    std::unique_ptr<AudioControls> m_audio;
    QString m_requestedKey; // the key of the node last given to selectNode
};

} // namespace kestrova
