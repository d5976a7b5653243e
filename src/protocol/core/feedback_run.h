#pragma once

namespace kestrova {

// A run of feedback processing: one record at a time, the records that arrive meanwhile queued
// behind it. A discovered record waits for its ARP answer with the queue waiting behind it; a
// reply can wait in the MAC retrieval window or a message box, which the run is still in.
enum class FeedbackRunState {
    Idle,        // no record in hand
    Processing,  // records are taken from the queue one after the other
    AwaitingMac, // a discovered record waits for its ARP answer
};

enum class FeedbackRunEvent {
    RecordArrived, // a record was queued
    WaitsForMac,   // the record in hand now waits for its ARP answer
    MacAnswered,   // that answer came (with a MAC address or none)
    QueueEmpty,    // the last queued record is done
};

enum class FeedbackRunEffect {
    None,
    RunQueue,     // take the queued records in arrival order
    FinishAndRun, // finish the waiting record, then go on with the queue
    LeaveQueued,  // the record waits its turn
};

struct FeedbackRunStep {
    FeedbackRunState state;
    FeedbackRunEffect effect;
};

FeedbackRunStep feedbackRunStep(FeedbackRunState state, FeedbackRunEvent event);

} // namespace kestrova
