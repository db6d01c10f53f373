// Live sources on a trailing clock: a board or a sound input keeps what arrives with the time it
// came, and answers a read at the page's time minus a fixed lag, so a page that is put aside for
// a moment (the browser between frames, a busy machine) loses nothing: what it reads late has
// already arrived.
#pragma once

namespace voltwise {

// How far a live source's answers trail the page's clock. What it must cover, at most: in the
// browser the page's messages and sound blocks reach the program only when it hands over to the
// browser, about once a frame (16.7 ms, and 4 ms more where timers are clamped), plus a 2.7 ms
// worklet block; in the window a 10 ms capture block and the capture thread's scheduling. 40 ms
// leaves some 15 ms for a machine under load, and is well under what a student notices.
inline constexpr double kTrailingLagS = 0.040;

}  // namespace voltwise
