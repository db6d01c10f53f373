// The signals that end a program as closing its window does: SIGTERM (a shutdown, `kill`),
// SIGINT (Ctrl+C) and SIGHUP (a closed terminal, a dropped remote session). The backends look at
// quit_signal() where they look for a closed window and end the suite the same way, so every
// output is written 0, the outputs are finished and no scratch file is left; the program then
// exits with 128 + the signal's number.
#pragma once

namespace voltwise {

// Catches the three signals from now on (those not ignored when the program started); the
// first one caught is kept. The window calls it once SDL has started: each signal is then also
// passed on to SDL's own handler (as SIGTERM), whose quit event wakes the window's wait for
// events. In the runner a second signal of the same kind ends the process at once, for a user
// who finds the way out too slow (a board that no longer takes bytes, say).
void catch_quit_signals();

// The first of the signals caught, or 0.
int quit_signal();

// 128 + the signal's number when one was caught, else `status`.
int exit_status_after_signals(int status);

}  // namespace voltwise
