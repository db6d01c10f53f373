#include "common/quit_signals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace voltwise {

namespace {
// What a signal handler may touch is a lock-free atomic object of static storage: the one
// global of the suite's state, written only here.
volatile std::sig_atomic_t caught_signal = 0;

extern "C" void note_quit_signal(int number) {
  if (caught_signal == 0) caught_signal = number;
}
}  // namespace

void catch_quit_signals() {
  struct sigaction action {};
  action.sa_handler = note_quit_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in the kernel (poll, select, nanosleep) returns at once, so the
  // backend sees the signal without waiting out its timeout. SA_RESETHAND: a second signal
  // takes its default action.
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
