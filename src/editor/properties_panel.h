#pragma once

#include "platform/platform.h"
#include "protocol/element_form.h"

#include <QGroupBox>
#include <QList>

#include <memory>

namespace kestrova {

class ElementView;
class StoredAt;
class InterfaceSelection;
class NmsEndpoint;
class Notices;
class Session;
class UnsavedEdits;
struct EditorControls;

// frmProperties: the element view with its address fields, audio and timing controls, the
// interface list and the unsaved-edits sign. The configuration command and the reply handling
// reach the form only through ElementForm.
class PropertiesPanel : public QGroupBox, public ElementForm {
    Q_OBJECT
public:
    PropertiesPanel(const Platform& platform, Session& session, const Notices& notices,
                    NmsEndpoint& endpoint, QWidget* parent = nullptr);
    ~PropertiesPanel() override;

    ElementView& elementView() { return *m_view; }
    InterfaceSelection& interfaceSelection() { return *m_interfaces; }
    UnsavedEdits& unsavedEdits() { return *m_unsavedEdits; }
    StoredAt& storedAt() { return *m_storedAt; }

    // The address the ping button tries: txtElementIP as typed.
    QString typedAddress() const;
    // The buffer-size maximum of the edition.
    void setBufferMaximum(int maximum);
    // The panel's controls in Tab order.
    QList<QWidget*> tabChain() const;
    // No wider than the panel's minimum: where the window has less than every panel's natural
    // width, the element list's names get the room first; any more room goes to the form.
    QSize sizeHint() const override;

    ConfigView readView() const override;
    SaveCheckInput checkInput() const override;
    ControlRanges ranges() const override;
    void showReported(const FeedbackRecord& reply) override;

Q_SIGNALS:
    // cmdAdjust was clicked.
    void adjustRequested();

private:
    void build();
    void holdPanelWidth();

    std::unique_ptr<EditorControls> m_controls;
    std::unique_ptr<ElementView> m_view;
    std::unique_ptr<InterfaceSelection> m_interfaces;
    UnsavedEdits* m_unsavedEdits = nullptr;
    StoredAt* m_storedAt = nullptr;
};

} // namespace kestrova
