// Live sources on a trailing clock: a board or a sound input keeps what arrives with the time it
// came, and answers a read at the page's time minus a fixed lag, so a page that is put aside for
// a moment (the browser between frames, a busy machine) loses nothing: what it reads late has
// already arrived.
#pragma once

namespace voltwise {

// How far a live source's answers trail the page's clock. What it must cover, at most: in the
// browser the page's clock may lead the real one by a frame (17 ms, and 4 ms more where a rest
// ends early), and sound blocks and board bytes reach the program only when it hands over to the
// browser, about once a frame (16.7 ms), plus a 5.8 ms worklet block: 44 ms. In the window the
// lead is a frame too, a capture block 10 ms, and the board's line is read every 2 ms. 60 ms
// leaves some 15 ms for a machine under load, and is still well under what a student notices.
inline constexpr double kTrailingLagS = 0.060;

}  // namespace voltwise
