// Every wait and run of the program as a table of (state, event) -> (state, effect): the MAC
// wait, the feedback run, the diagnostics link, the list rebuild and the paging wait.

#include "database/core/list_rebuild.h"
#include "database/core/paging_run.h"
#include "diagnostics/core/link_state.h"
#include "protocol/core/feedback_run.h"
#include "protocol/core/mac_wait.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace kestrova {
namespace {

// One row of a table: in `state`, `event` leads to `next` with `effect`.
template <typename State, typename Event, typename Effect> struct Row {
    State state;
    Event event;
    State next;
    Effect effect;
};

template <typename State, typename Event, typename Effect, std::size_t N, typename StepFunction>
void checkTable(const Row<State, Event, Effect> (&rows)[N], StepFunction step) {
    for (const Row<State, Event, Effect>& r : rows) {
        const auto got = step(r.state, r.event);
        const std::string where = "state " + std::to_string(static_cast<int>(r.state)) +
                                  ", event " + std::to_string(static_cast<int>(r.event));
        EXPECT_EQ(got.state, r.next) << where;
        EXPECT_EQ(got.effect, r.effect) << where;
    }
}

TEST(MacWaitTest, EachTickMakesOneAttemptUntilFoundExhaustedOrClosed) {
    using S = MacWaitState;
    using E = MacWaitEvent;
    using F = MacWaitEffect;
    const Row<S, E, F> rows[] = {
        {S::Idle, E::Shown, S::Idle, F::StartTimer},
        {S::Idle, E::Tick, S::Pinging, F::Ping},
        {S::Idle, E::PingDone, S::Idle, F::None},
        {S::Idle, E::MacFound, S::Idle, F::None},
        {S::Idle, E::OperatorClosed, S::Closed, F::Abandon},
        // A tick while an attempt is out is left out.
        {S::Pinging, E::Tick, S::Pinging, F::None},
        {S::Pinging, E::PingDone, S::Resolving, F::Resolve},
        {S::Pinging, E::LastPingDone, S::ResolvingLast, F::StopAndResolve},
        {S::Pinging, E::OperatorClosed, S::Closed, F::Abandon},
        {S::Resolving, E::Tick, S::Resolving, F::None},
        {S::Resolving, E::MacFound, S::Closed, F::Finish},
        {S::Resolving, E::MacMissing, S::Idle, F::None},
        {S::Resolving, E::OperatorClosed, S::Closed, F::Abandon},
        {S::ResolvingLast, E::Tick, S::ResolvingLast, F::None},
        {S::ResolvingLast, E::MacFound, S::Closed, F::Finish},
        {S::ResolvingLast, E::MacMissing, S::Closed, F::Finish},
        {S::ResolvingLast, E::Shown, S::ResolvingLast, F::StartTimer},
        // Once over, late answers and ticks change nothing.
        {S::Closed, E::Shown, S::Closed, F::None},
        {S::Closed, E::Tick, S::Closed, F::None},
        {S::Closed, E::PingDone, S::Closed, F::None},
        {S::Closed, E::LastPingDone, S::Closed, F::None},
        {S::Closed, E::MacFound, S::Closed, F::None},
        {S::Closed, E::MacMissing, S::Closed, F::None},
        {S::Closed, E::OperatorClosed, S::Closed, F::None},
    };
    checkTable(rows, macWaitStep);
}

TEST(FeedbackRunTest, OneRecordAtATimeAndTheQueueWaitsForAnArpAnswer) {
    using S = FeedbackRunState;
    using E = FeedbackRunEvent;
    using F = FeedbackRunEffect;
    const Row<S, E, F> rows[] = {
        {S::Idle, E::RecordArrived, S::Processing, F::RunQueue},
        {S::Idle, E::MacAnswered, S::Idle, F::None},
        {S::Idle, E::QueueEmpty, S::Idle, F::None},
        {S::Processing, E::RecordArrived, S::Processing, F::LeaveQueued},
        {S::Processing, E::WaitsForMac, S::AwaitingMac, F::None},
        {S::Processing, E::MacAnswered, S::Processing, F::None},
        {S::Processing, E::QueueEmpty, S::Idle, F::None},
        {S::AwaitingMac, E::RecordArrived, S::AwaitingMac, F::LeaveQueued},
        {S::AwaitingMac, E::MacAnswered, S::Processing, F::FinishAndRun},
        {S::AwaitingMac, E::QueueEmpty, S::AwaitingMac, F::None},
    };
    checkTable(rows, feedbackRunStep);
}

TEST(LinkStateTest, OneBoxPerBurstAndNoRequestWhileABoxIsOpen) {
    using S = LinkState;
    using E = LinkEvent;
    using F = LinkEffect;
    const Row<S, E, F> rows[] = {
        {S::Idle, E::ReplyArrived, S::Handling, F::Handle},
        {S::Idle, E::BoxRequested, S::BoxOpen, F::ShowBox},
        {S::Idle, E::SendRequested, S::Idle, F::Send},
        {S::Idle, E::RepliesDone, S::Idle, F::None},
        {S::Handling, E::ReplyArrived, S::Handling, F::Queue},
        {S::Handling, E::BoxRequested, S::HandlingWithBox, F::ShowBox},
        {S::Handling, E::SendRequested, S::Handling, F::Send},
        {S::Handling, E::RepliesDone, S::Idle, F::None},
        // The replies that queued behind a box belong to its burst: no box of their own.
        {S::HandlingWithBox, E::ReplyArrived, S::HandlingWithBox, F::Queue},
        {S::HandlingWithBox, E::BoxRequested, S::HandlingWithBox, F::SkipBox},
        {S::HandlingWithBox, E::SendRequested, S::HandlingWithBox, F::RefuseSend},
        {S::HandlingWithBox, E::BoxClosed, S::HandlingQuiet, F::None},
        {S::HandlingWithBox, E::RepliesDone, S::BoxOpen, F::None},
        {S::HandlingQuiet, E::ReplyArrived, S::HandlingQuiet, F::Queue},
        {S::HandlingQuiet, E::BoxRequested, S::HandlingQuiet, F::SkipBox},
        {S::HandlingQuiet, E::SendRequested, S::HandlingQuiet, F::Send},
        {S::HandlingQuiet, E::RepliesDone, S::Idle, F::None},
        // A box of a request (say, an unreachable element): replies are still handled.
        {S::BoxOpen, E::ReplyArrived, S::HandlingWithBox, F::Handle},
        {S::BoxOpen, E::BoxRequested, S::BoxOpen, F::SkipBox},
        {S::BoxOpen, E::SendRequested, S::BoxOpen, F::RefuseSend},
        {S::BoxOpen, E::BoxClosed, S::Idle, F::None},
    };
    checkTable(rows, linkStep);
}

TEST(ListRebuildTest, ARebuildAskedForDuringAPassRestartsItOnce) {
    using S = RebuildState;
    using E = RebuildEvent;
    using F = RebuildEffect;
    const Row<S, E, F> rows[] = {
        {S::Idle, E::Requested, S::Rebuilding, F::StartPass},
        {S::Idle, E::StepReached, S::Idle, F::None},
        {S::Idle, E::PassEnded, S::Idle, F::None},
        {S::Rebuilding, E::Requested, S::RestartAsked, F::None},
        {S::Rebuilding, E::StepReached, S::Rebuilding, F::None},
        {S::Rebuilding, E::PassEnded, S::Idle, F::Finish},
        {S::RestartAsked, E::Requested, S::RestartAsked, F::None},
        {S::RestartAsked, E::StepReached, S::RestartAsked, F::StopPass},
        {S::RestartAsked, E::PassEnded, S::Rebuilding, F::RestartPass},
    };
    checkTable(rows, rebuildStep);
}

TEST(PagingRunTest, TheListIsRebuiltOnlyOnceTheAnswersInHandAreStored) {
    using S = PagingState;
    using E = PagingEvent;
    using F = PagingEffect;
    // No answer is being processed.
    const Row<S, E, F> idleFeedback[] = {
        {S::Idle, E::Started, S::Waiting, F::StartWait},
        {S::Idle, E::OperatorClosed, S::Idle, F::None},
        {S::Idle, E::TimeUp, S::Idle, F::None},
        {S::Waiting, E::Started, S::Waiting, F::None},
        {S::Waiting, E::TimeUp, S::Done, F::StopAndEnd},
        {S::Waiting, E::OperatorClosed, S::Done, F::StopAndEnd},
        {S::Waiting, E::Retry, S::Waiting, F::None},
        {S::Draining, E::Retry, S::Done, F::End},
        {S::Draining, E::OperatorClosed, S::Draining, F::None},
        {S::Done, E::OperatorClosed, S::Done, F::None},
        {S::Done, E::Retry, S::Done, F::None},
        {S::Done, E::Started, S::Done, F::None},
    };
    checkTable(idleFeedback, [](S state, E event) { return pagingStep(state, event, false); });
    // Answers are still being processed (one waits in a message box, others behind it).
    const Row<S, E, F> busyFeedback[] = {
        {S::Waiting, E::TimeUp, S::Draining, F::StopAndRetry},
        {S::Waiting, E::OperatorClosed, S::Draining, F::StopAndRetry},
        {S::Draining, E::Retry, S::Draining, F::RetryLater},
        {S::Draining, E::TimeUp, S::Draining, F::None},
        {S::Draining, E::OperatorClosed, S::Draining, F::None},
    };
    checkTable(busyFeedback, [](S state, E event) { return pagingStep(state, event, true); });
}

} // namespace
} // namespace kestrova
