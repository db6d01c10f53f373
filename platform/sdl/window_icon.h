// The suite's icon (packaging/voltwise.svg) drawn as pixels for the window.
#pragma once

struct SDL_Surface;

namespace voltwise {

// A 64 x 64 picture of the icon; the caller frees it (SDL_FreeSurface). Nothing when SDL cannot
// make the surface.
SDL_Surface* make_window_icon();

}  // namespace voltwise
