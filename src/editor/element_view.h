#pragma once

#include "element/core/element_role.h"
#include "platform/platform.h"
#include "session/core/element_store.h"

#include <QObject>
#include <QString>

#include <memory>

namespace kestrova {

class AddressFields;
struct ConfigView;
class AudioControls;
class NmsEndpoint;
class Notices;
class Session;
struct EditorControls;

// The properties panel's element view: loads the chosen element from nms.ini, switches between
// the encoder and decoder layouts, and runs the reactions of its fields and controls. What the
// rest of the window must do along with it (monitoring, ping button, statistics button) it
// announces by its signals.
class ElementView : public QObject {
    Q_OBJECT
public:
    ElementView(EditorControls& controls, const Platform& platform, Session& session,
                const Notices& notices, NmsEndpoint& endpoint);
    ~ElementView() override;

    // Node selection: loads the element of the chosen node (its key and its text).
    void selectNode(const QString& key, const QString& text);
    // The layout switch by the selected role; node selection runs it directly.
    void applyLayout();
    void Clear_Element_View();
    // A kept version's values put into the form as the operator's typing would, each control's
    // reaction running; only for the element the form shows (`mac`), else nothing changes and
    // false comes back. The operator saves them as any edit.
    bool loadVersion(const QString& mac, const RecordEntries& entries);

    // Reactions that other parts run directly.
    void bufferDisplay();
    void routingReaction();

Q_SIGNALS:
    // The panel now shows a stored record as loaded (a selection) or nothing (clearing).
    void panelLoaded();
    // The chosen record was refused (corrupted): the list shows the element still loaded.
    void selectionRefused();
    // The toolbar's start and stop monitoring buttons.
    void monitoringButtons(bool start, bool stop);
    // Audio monitoring ends (chkGetVolume cleared).
    void monitoringOff();
    // A layout switch stops the level polling and hides its box.
    void pollingStopped();
    // The level bar for an encoder (enabled) or another element, showing silence.
    void levelBarShown(bool enabled);
    // The ping button at rest, with a new caption unless it is empty.
    void pingReset(const QString& caption);
    void statisticsAvailable(bool available);

private:
    void showRole(Role role);
    void showNameAndAddresses(const ConfigView& v);
    void applyEncoderLayout();
    void applyDecoderLayout();

    EditorControls& m_controls;
    Session& m_session;
    const Notices& m_notices;
    std::unique_ptr<AddressFields> m_fields;
    std::unique_ptr<AudioControls> m_audio;
};

} // namespace kestrova
