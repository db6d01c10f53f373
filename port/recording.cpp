#include "port/recording.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/posix_handles.h"

namespace voltwise {

namespace {
struct SndCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
}  // namespace

Result<std::shared_ptr<Recording>> Recording::open(const std::string& path) {
  const std::string name = "recording " + path + ": ";
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) return fail(name + "no such file");
  if (std::filesystem::is_directory(status)) return fail(name + "is a folder, not a sound file");
  // Opened without waiting and checked on the open file itself: a FIFO or a terminal would
  // block the read for ever, and a name checked before it is opened may change meanwhile.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return fail(name + "cannot be read (" + std::strerror(errno) + ")");
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
    return fail(name + "not a regular file (a sound file is needed)");
  if (st.st_size == 0) return fail(name + "the file is empty");
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  SF_INFO info{};
  // After the descriptor, so closed before it: libsndfile leaves the descriptor to its owner.
  const UniqueHandle<SNDFILE*, SndCloser> file(sf_open_fd(fd.get(), SFM_READ, &info, SF_FALSE));
  if (!file) return fail(name + "not a sound file that can be read (" + sf_strerror(nullptr) + ")");
  if (info.samplerate < kMinRate || info.samplerate > kMaxRate)
    return fail(name + "its sample rate is " + std::to_string(info.samplerate) +
                " Hz; recordings from 8000 to 192000 Hz are played");
  if (info.channels < 1 || info.channels > kMaxChannels)
    return fail(name + "it has " + std::to_string(info.channels) +
                " channels; mono and stereo recordings are played");
  // The frame count in the header may be missing or wrong: read until the file ends.
  std::vector<float> samples;
  std::vector<float> block(static_cast<std::size_t>(4096 * info.channels));
  while (static_cast<std::int64_t>(samples.size()) < kMaxFrames) {
    const sf_count_t got = sf_readf_float(file.get(), block.data(), 4096);
    if (got <= 0) break;
    for (sf_count_t i = 0; i < got; ++i)
      samples.push_back(block[static_cast<std::size_t>(i * info.channels)]);
  }
  if (sf_error(file.get()) != SF_ERR_NO_ERROR)
    return fail(name + "cannot be read to its end (" + sf_strerror(file.get()) + ")");
  // Only silence or samples that are not numbers: nothing a page could show.
  if (std::none_of(samples.begin(), samples.end(),
                   [](float v) { return std::isfinite(v) && v != 0.0f; }))
    return fail(name + "it holds no sound");
  if (static_cast<std::int64_t>(samples.size()) > kMaxFrames) samples.resize(kMaxFrames);
  return std::make_shared<Recording>(std::move(samples), info.samplerate);
}

Recording::Recording(std::vector<float> samples, double rate)
    : samples_(std::move(samples)), rate_(rate) {
  if (samples_.empty()) samples_.push_back(0.0f);
  levels_.resize(samples_.size());
  // Values outside full scale (a float file may hold them) are clipped, as a converter would.
  for (float& v : samples_) v = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
  // The comparator runs through the loop twice, so the state it carries over the loop's seam
  // is the one it has when the recording plays on.
  Comparator comparator;
  for (const float v : samples_) comparator.step(v);
  for (std::size_t i = 0; i < samples_.size(); ++i)
    levels_[i] = comparator.step(samples_[i]) ? 1 : 0;
}

std::size_t Recording::index_at(double t_s) const {
  const double i = std::floor(t_s * rate_);
  // Far outside any day (or not a number): the loop's start.
  if (!(std::fabs(i) < 9e15)) return 0;
  const auto n = static_cast<std::int64_t>(samples_.size());
  std::int64_t k = static_cast<std::int64_t>(i) % n;
  if (k < 0) k += n;
  return static_cast<std::size_t>(k);
}

}  // namespace voltwise
