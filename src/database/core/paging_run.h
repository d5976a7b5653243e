#pragma once

namespace kestrova {

// The wait of frmPaging for the answers to one paging request. When the wait is over (the timer,
// or the operator closing the window early), answers still being processed are answers to this
// request: the list is rebuilt only once they are stored, checked again every 50 ms.
enum class PagingState {
    Idle,     // no request yet
    Waiting,  // the request is out, answers are stored as discovered records
    Draining, // the wait is over, answers are still being processed
    Done,
};

enum class PagingEvent {
    Started,        // the database is renewed and the endpoint bound
    TimeUp,         // the wait's timer
    OperatorClosed, // the window closed early
    Retry,          // the 50 ms check while draining
};

enum class PagingEffect {
    None,
    StartWait,    // timer and progress on, answers taken as discovered, the request sent
    StopAndRetry, // timer and progress off, check again in 50 ms
    RetryLater,   // check again in 50 ms
    StopAndEnd,   // timer and progress off, then as End
    End,          // answers as replies again, the database flushed, the list rebuilt, closed
};

struct PagingStep {
    PagingState state;
    PagingEffect effect;
};

// `answersInHand`: the feedback processing is busy with answers.
PagingStep pagingStep(PagingState state, PagingEvent event, bool answersInHand);

} // namespace kestrova
