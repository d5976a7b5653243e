#pragma once

#include "diagnostics/diagnostics_context.h"
#include "platform/message_boxes.h"
#include "platform/platform.h"
#include "protocol/core/feedback_record.h"
#include "shell/main_controls.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace kestrova {

class ConfigSender;
class ElementList;
class ElementView;
class EventLogWindow;
class FeedbackProcessor;
class FocusRing;
class HelpWindow;
class InterfaceSelection;
class LevelMonitor;
class NmsEndpoint;
class PingButton;
class UnsavedEdits;

// Program version shown in the caption.
constexpr int kVersionMajor = 3;
constexpr int kVersionMinor = 5;
constexpr int kVersionRevision = 1;
inline const QString kApplicationTitle = QStringLiteral("Tarvolen Kestrova Manager");

// frmMain: owns everything that lives for the whole run.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const Platform& platform, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence. Returns false when the program must end without showing the window
    // (another instance runs, or a fatal failure ended it).
    bool startUp(const QString& commandLine);

    const Platform& platform() const { return m_platform; }
    // nms.ini as the store's path argument.
    std::string databasePath() const;
    // Encode_MAC of the lblElementMAC caption: the selected element's section.
    std::string selectedSection() const;
    // ReadFromINI/WriteToINI on the selected element's section.
    QString readSelected(const char* key, const QString& defaultValue) const;
    bool writeSelected(const char* key, const QString& value) const;

    // An OK box through the platform's message boxes (title defaults to the application title).
    void showMessage(BoxIcon icon, const QString& text, const QString& title = kApplicationTitle);
    BoxAnswer askYesNo(const QString& text, const QString& title);
    // A fatal failure: critical box with the application title, then the program ends.
    void fatal(const QString& text);

    MainControls& controls() { return m_controls; }
    NmsEndpoint& endpoint() { return *m_endpoint; }
    ElementList& elementList() { return *m_elementList; }
    ElementView& elementView() { return *m_elementView; }
    LevelMonitor& levelMonitor() { return *m_levelMonitor; }
    FeedbackProcessor& feedbackProcessor() { return *m_feedback; }
    ConfigSender& configSender() { return *m_configSender; }
    PingButton& pingButton() { return *m_ping; }
    InterfaceSelection& interfaceSelection() { return *m_interfaces; }
    UnsavedEdits& unsavedEdits() { return *m_unsavedEdits; }
    FocusRing& focusRing() { return *m_focusRing; }

    // Operations other windows call.
    void Load_Config();
    void Clear_Element_View();
    void Auto_Discover();
    void Refresh_List();
    // One silent echo request; `done` (if given) runs once its outcome is known.
    void mySilentPing(const QString& strIPAddress, std::function<void()> done = {});
    void setFrameCaption(int nodeCount);
    // What "Stop audio monitoring" does.
    void stopMonitoring();
    // A feedback run (with its MAC wait), a list rebuild or discovery is in progress: commands
    // that would start another run are not taken meanwhile.
    bool runInProgress() const;

    // Shared state.
    QString strLocalNMSIPAddress = QStringLiteral("0.0.0.0");
    bool AutoDiscoverAwaiting = false;
    bool GpsEditionFlag = false;
    bool LowLatencyFlag = false;
    FeedbackRecord feedback; // the decoded UDP_Response_... fields
    QString UDP_Response_MAC;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void buildToolbar();
    void holdPropertiesWidth();
    // Keys, Tab order and focus signs (main_window_keys.cpp).
    void buildKeys();
    void focusToolbar();
    void showHelp();
    // Size and position kept per user (main_window_placement.cpp).
    void restorePlacement();
    void savePlacement();
    void onToolbarButton(int index);
    DiagnosticsContext diagnosticsContext() const;
    void openStatistics();
    void openAdjust();
    void openEventLog();

    Platform m_platform;
    MainControls m_controls;
    std::unique_ptr<NmsEndpoint> m_endpoint;
    std::unique_ptr<ElementList> m_elementList;
    std::unique_ptr<ElementView> m_elementView;
    std::unique_ptr<LevelMonitor> m_levelMonitor;
    std::unique_ptr<FeedbackProcessor> m_feedback;
    std::unique_ptr<ConfigSender> m_configSender;
    std::unique_ptr<PingButton> m_ping;
    std::unique_ptr<InterfaceSelection> m_interfaces;
    UnsavedEdits* m_unsavedEdits = nullptr;
    FocusRing* m_focusRing = nullptr;
    QPointer<HelpWindow> m_help;
    QPointer<EventLogWindow> m_eventLog;
};

} // namespace kestrova
