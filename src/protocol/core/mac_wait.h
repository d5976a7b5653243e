#pragma once

namespace kestrova {

// The MAC wait of frmWaiting: each tick of its one-second timer makes one attempt (a silent
// ping, then an ARP resolution); a tick while an attempt is out is left out; the attempt of the
// tick past the limit is the last.
enum class MacWaitState {
    Idle,          // between attempts, the timer running
    Pinging,       // an attempt's ping is out
    Resolving,     // an attempt's ARP resolution is out
    ResolvingLast, // the last attempt's ARP resolution is out, the timer stopped
    Closed,        // the wait is over: found, exhausted or closed by the operator
};

enum class MacWaitEvent {
    Shown,          // the window is shown
    Tick,           // the timer
    PingDone,       // the attempt's ping ended (whatever its outcome)
    LastPingDone,   // the same, for the tick past the limit
    MacFound,       // the ARP resolution gave the MAC address
    MacMissing,     // it gave none
    OperatorClosed, // the operator closed the window
};

enum class MacWaitEffect {
    None,
    StartTimer,     // unless it runs
    Ping,           // count the tick, show it, send the ping
    Resolve,        // ask ARP for the MAC address
    StopAndResolve, // stop the timer, then ask ARP
    Finish,         // stop the timer, count from 0 again, close with the MAC found (if any)
    Abandon,        // stop the timer, count from 0 again, close without a MAC
};

struct MacWaitStep {
    MacWaitState state;
    MacWaitEffect effect;
};

MacWaitStep macWaitStep(MacWaitState state, MacWaitEvent event);

} // namespace kestrova
