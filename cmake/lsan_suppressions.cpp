// Built into every program of a sanitized build: memory that third-party libraries keep to the
// end of the process is theirs, not ours, so LeakSanitizer reports only the suite's own leaks.
// Each entry matches a library by name anywhere on the leak's stack: libvorbis after a
// truncated Ogg recording, and SDL with what it loads (D-Bus, X11, OpenGL).
// LeakSanitizer looks these hooks up by their own names.
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libvorbis\n"
         "leak:libSDL2\n"
         "leak:libdbus-1\n"
         "leak:libX11\n"
         "leak:libxcb\n"
         "leak:libGLX\n"
         "leak:libGL\n";
}

// What was suppressed is not listed: a program's standard error stays its own one line.
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_options() {
  return "print_suppressions=0";
}
