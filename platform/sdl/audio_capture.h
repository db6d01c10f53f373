// Sound inputs captured through SDL's audio capture, as live signal sources of the bench: the
// device at its own sample rate, in blocks of at most 20 ms, into the source's ring buffer.
#pragma once

#include <memory>
#include <string>

#include "port/audio_signal.h"

namespace voltwise {

// name: a capture device's name as SDL lists it, or empty for the default one. The error line
// names the device and what is wrong (no sound input, an unknown name...).
Result<std::shared_ptr<AudioSignal>> open_sdl_capture(const std::string& name);

}  // namespace voltwise
