#pragma once

#include "database/core/paging_run.h"
#include "platform/platform.h"
#include "protocol/core/discovery_entries.h"

#include <QDialog>
#include <QString>

class QTimer;

namespace kestrova {

class ElementList;
class FeedbackProcessor;
class NmsEndpoint;
class Notices;
class PagingProgress;
class Session;

// What a discovery does to the database: Auto discover renews it, "Find new elements" keeps it
// (adding new elements and updating those that answer, within its 57 elements).
enum class PagingMode { Renew, Keep };

// frmPaging: empties the database (when it renews it), broadcasts the paging request and
// collects answers for 3 s.
class PagingWindow : public QDialog {
    Q_OBJECT
public:
    PagingWindow(const Platform& platform, Session& session, const Notices& notices,
                 NmsEndpoint& endpoint, FeedbackProcessor& feedback, ElementList& list,
                 PagingMode mode = PagingMode::Renew);
    // Shows the window modally; returns when the wait is over and the list rebuilt.
    void run();

protected:
    // Closing the window early ends the wait at once, as the timer would.
    void reject() override;

private:
    // The opening steps; false when the database could not be renewed (nothing was paged).
    bool openingSteps();
    bool endpointBound();
    bool renewDatabase();
    // Takes the event in the wait's state and carries out what the step says.
    void handle(PagingEvent event);
    void endSteps();

    Platform m_platform;
    Session& m_session;
    const Notices& m_notices;
    NmsEndpoint& m_endpoint;
    FeedbackProcessor& m_feedback;
    ElementList& m_list;
    QTimer* m_timer = nullptr;
    PagingProgress* m_progress = nullptr;
    PagingState m_state = PagingState::Idle;
    DiscoveryStoreTally m_stored;
    PagingMode m_mode;
    int m_refused = 0; // answers not stored: the kept database was full
};

} // namespace kestrova
