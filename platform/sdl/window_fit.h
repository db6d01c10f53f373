// Fullscreen without a window manager: on an X display with no desktop (a kiosk, a classroom
// display) nobody answers the window's request to fill the screen, and the window keeps its
// size while SDL lays the picture out for the whole screen (and leaving it, the other way
// round). This gives the window the size SDL lays the picture out for.
#pragma once

struct SDL_Window;

namespace voltwise {

// Makes a fullscreen window really as large as its display, and a window back from fullscreen
// its windowed size, where nobody else did; true when it had to.
bool fit_window(SDL_Window* window);

}  // namespace voltwise
