#include "common/display/quit_signals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace voltwise {

namespace {
// What a signal handler may touch is lock-free data of static storage, written before the
// handlers are installed or only by them: the one place the suite keeps state outside objects.
volatile std::sig_atomic_t caught_signal = 0;
using Handler = void (*)(int);
// The handler SIGTERM had before ours (SDL's, in the window), which each signal is passed on to.
Handler passed_on = nullptr;

extern "C" void note_quit_signal(int number) {
  if (caught_signal == 0) caught_signal = number;
  // SDL's handler turns the signal into its quit event, which also ends its wait for events.
  if (passed_on) passed_on(SIGTERM);
}
}  // namespace

void catch_quit_signals() {
  struct sigaction term {};
  if (::sigaction(SIGTERM, nullptr, &term) == 0 && !(term.sa_flags & SA_SIGINFO) &&
      term.sa_handler != SIG_DFL && term.sa_handler != SIG_IGN)
    passed_on = term.sa_handler;
  struct sigaction action {};
  action.sa_handler = note_quit_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in the kernel (poll, select, nanosleep) returns at once, so the
  // backend sees the signal without waiting out its timeout. SA_RESETHAND: a second signal
  // takes its default action (where SDL has not put its own handler back meanwhile).
  action.sa_flags = SA_RESETHAND;
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    // A signal ignored by whoever started us stays ignored (nohup, a background job).
    struct sigaction was {};
    if (::sigaction(number, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    ::sigaction(number, &action, nullptr);
  }
}

int quit_signal() { return caught_signal; }

int exit_status_after_signals(int status) {
  const int number = caught_signal;
  return number != 0 ? 128 + number : status;
}

}  // namespace voltwise
