#pragma once

namespace kestrova {

// The port-2978 link of a diagnostics window: replies are handled one at a time in arrival order
// (one that arrives while another is handled waits its turn), and an error box of the window
// holds back both further boxes and requests. The replies handled after a box closes belong to
// the burst it reported: they give no box of their own.
enum class LinkState {
    Idle,            // nothing in hand
    Handling,        // replies are being handled
    HandlingQuiet,   // the replies that queued behind a box are being handled
    BoxOpen,         // an error box waits for the operator
    HandlingWithBox, // replies are being handled while an error box is open
};

enum class LinkEvent {
    ReplyArrived,  // a datagram from the element
    RepliesDone,   // the last queued reply was handled
    BoxRequested,  // the window has an error to show
    BoxClosed,     // the operator closed the error box
    SendRequested, // the window has a request for the element
};

enum class LinkEffect {
    None,
    Handle,     // hand the reply to the window now, then the queued ones
    Queue,      // keep it for later
    ShowBox,    // open the box
    SkipBox,    // the error was said already (a box is open, or it belongs to the burst)
    Send,       // send the request
    RefuseSend, // nothing goes out while a box is open
};

struct LinkStep {
    LinkState state;
    LinkEffect effect;
};

LinkStep linkStep(LinkState state, LinkEvent event);

} // namespace kestrova
