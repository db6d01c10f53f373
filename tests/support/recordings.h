// Recordings the tests make for themselves: tones, silence and sweeps written with libsndfile.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace voltwise::testing {

// `seconds` of signal(t) at `rate`, in every channel (the second channel, if any, inverted so
// that a reader taking the wrong channel is caught). format: SF_FORMAT_WAV | SF_FORMAT_PCM_16 ...
inline bool write_recording(const std::string& path, const std::function<float(double)>& signal,
                            double seconds, int rate = 48000, int channels = 1,
                            int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  const auto frames = static_cast<std::size_t>(std::lround(seconds * rate));
  std::vector<float> data(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < frames; ++i) {
    const float v = signal(static_cast<double>(i) / rate);
    for (int c = 0; c < channels; ++c)
      data[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = c == 0 ? v : -v;
  }
  const bool ok = sf_writef_float(f, data.data(), static_cast<sf_count_t>(frames)) ==
                  static_cast<sf_count_t>(frames);
  return sf_close(f) == 0 && ok;
}

// Slightly under full scale, as a 16-bit file holds it.
inline float sine(double hz, double t) {
  return 0.999f * static_cast<float>(std::sin(2 * std::numbers::pi * hz * t));
}
inline float square(double hz, double t) { return std::fmod(t * hz, 1.0) < 0.5 ? 0.9f : -0.9f; }
// A sine whose frequency rises linearly from f0 to f1 over `seconds`.
inline float sweep(double f0, double f1, double seconds, double t) {
  const double k = (f1 - f0) / seconds;
  return 0.999f * static_cast<float>(std::sin(2 * std::numbers::pi * (f0 * t + k * t * t / 2)));
}

}  // namespace voltwise::testing
