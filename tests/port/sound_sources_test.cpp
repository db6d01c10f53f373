// Recordings and live sound inputs as signal sources: reading files, the comparator, and the
// live input's ring buffer against the bench clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "port/live_audio.h"
#include "port/recording.h"
#include "port/sim.h"
#include "port/trailing.h"
#include "support/recordings.h"

namespace voltwise {
namespace {

using testing::write_recording;

class Folder {
 public:
  Folder() {
    static int n = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("voltwise-sound-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    std::filesystem::create_directories(path_);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

TEST(Recording, BadFilesGiveOneLineNamingTheFile) {
  Folder dir;
  std::ofstream(dir / "empty.wav").close();
  std::ofstream(dir / "notes.wav") << "RIFF? no, these are my notes\n";
  std::filesystem::create_directory(dir / "folder.wav");
  // A real file cut off inside its header.
  ASSERT_TRUE(write_recording(
      dir / "whole.wav", [](double) { return 0.5f; }, 0.1));
  std::filesystem::copy_file(dir / "whole.wav", dir / "cut.wav");
  std::filesystem::resize_file(dir / "cut.wav", 30);
  ASSERT_TRUE(write_recording(
      dir / "quad.wav", [](double) { return 0.5f; }, 0.1, 48000, 4));
  ASSERT_TRUE(write_recording(
      dir / "slow.wav", [](double) { return 0.5f; }, 0.5, 4000));
  ASSERT_TRUE(write_recording(
      dir / "fast.wav", [](double) { return 0.5f; }, 0.01, 384000));
  ASSERT_TRUE(write_recording(
      dir / "nothing.wav", [](double) { return 0.5f; }, 0));
  ASSERT_TRUE(write_recording(
      dir / "silence.wav", [](double) { return 0.0f; }, 0.1));
  ASSERT_TRUE(write_recording(
      dir / "nan.wav", [](double) { return std::nanf(""); }, 0.1, 48000, 1,
      SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  // An Ogg cut off in the middle (libvorbis keeps memory of its own after this).
  ASSERT_TRUE(write_recording(
      dir / "whole.ogg", [](double t) { return static_cast<float>(std::sin(6283 * t)); }, 1.0,
      48000, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
  std::filesystem::copy_file(dir / "whole.ogg", dir / "cut.ogg");
  std::filesystem::resize_file(dir / "cut.ogg", std::filesystem::file_size(dir / "whole.ogg") / 2);
  // Not files at all: a reader of these would wait for ever.
  ASSERT_EQ(::mkfifo((dir / "fifo.wav").c_str(), 0600), 0);
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal) | ::unlockpt(terminal), 0);
  const std::string terminal_name = ::ptsname(terminal);
  struct Case {
    std::string name, says;
  };
  for (const Case& c :
       {Case{"missing.wav", "no such file"}, Case{"empty.wav", "empty"},
        Case{"notes.wav", "not a sound file"}, Case{"folder.wav", "folder"},
        Case{"cut.wav", "not a sound file"}, Case{"quad.wav", "4 channels"},
        Case{"slow.wav", "4000 Hz"}, Case{"fast.wav", "384000 Hz"}, Case{"nothing.wav", "no sound"},
        Case{"silence.wav", "holds no sound"}, Case{"nan.wav", "holds no sound"},
        Case{"fifo.wav", "not a regular file"}, Case{terminal_name, "not a regular file"}}) {
    const std::string path = c.name[0] == '/' ? c.name : dir / c.name;
    const auto opened = Recording::open(path);
    ASSERT_FALSE(opened.ok()) << c.name;
    const std::string& error = opened.error();
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  ::close(terminal);
  // An Ogg cut short plays what it holds, or is refused with one line naming it.
  if (const auto cut = Recording::open(dir / "cut.ogg"); !cut) {
    EXPECT_NE(cut.error().find(dir / "cut.ogg"), std::string::npos) << cut.error();
  }
}

TEST(Recording, PlaysTheFirstChannelAtItsOwnRateLooped) {
  Folder dir;
  struct Case {
    const char* name;
    int rate, channels, format;
  };
  // A 100 Hz sine, 0.5 s long, in the formats and at the edges of the rates taken.
  for (const Case c : {Case{"a.wav", 48000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                       Case{"b.wav", 8000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                       Case{"c.flac", 192000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
                       Case{"d.ogg", 44100, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS}}) {
    ASSERT_TRUE(write_recording(
        dir / c.name, [](double t) { return testing::sine(100, t); }, 0.5, c.rate, c.channels,
        c.format))
        << c.name;
    const auto opened = Recording::open(dir / c.name);
    ASSERT_TRUE(opened.ok()) << opened.error();
    const auto& rec = *opened;
    EXPECT_EQ(rec->rate(), c.rate);
    EXPECT_EQ(rec->size(), static_cast<std::size_t>(c.rate / 2)) << c.name;
    const double tol = c.format & SF_FORMAT_VORBIS ? 0.05 : 0.002;
    // A third of a sample into each: the sample meant, whatever the rounding of the time.
    for (double t : {0.0025, 0.0075, 0.1025, 0.4975}) {
      t += 0.3 / c.rate;
      const double expected = testing::sine(100, t);
      // Looped: the same sample every 0.5 s, at any time of day.
      for (const double loop : {0.0, 0.5, 36000.0})
        EXPECT_NEAR(rec->value_at(t + loop), expected, tol) << c.name << " at " << t + loop;
    }
    EXPECT_EQ(audio_code(rec->value_at(0.0025)), 255) << c.name;
    EXPECT_EQ(audio_code(rec->value_at(0.0075)), 0) << c.name;
  }
}

TEST(Recording, ComparatorHasHysteresisAroundMidScale) {
  // Up through the threshold, noise inside the band, down through it, noise again.
  const std::vector<float> samples{-0.5f, 0.019f,  0.021f, -0.019f, 0.0f,
                                   0.01f, -0.021f, 0.019f, -0.01f,  0.5f};
  Recording rec(samples, 8000);
  const std::vector<bool> expected{false, false, true, true, true, true, false, false, false, true};
  for (std::size_t i = 0; i < samples.size(); ++i)
    EXPECT_EQ(rec.level_at((static_cast<double>(i) + 0.5) / 8000), expected[i]) << i;
  // Silence carries the level it had through the loop: steady.
  Recording silence(std::vector<float>(100, 0.0f), 8000);
  for (int i = 0; i < 300; ++i) EXPECT_FALSE(silence.level_at(i / 8000.0));
  EXPECT_EQ(audio_code(silence.value_at(0)), 128);
}

TEST(Recording, SweepGivesOneEdgePairPerCycle) {
  Folder dir;
  // 100 Hz rising to 3 kHz over a second: 1550 cycles.
  ASSERT_TRUE(write_recording(
      dir / "sweep.wav", [](double t) { return testing::sweep(100, 3000, 1, t); }, 1));
  const auto opened = Recording::open(dir / "sweep.wav");
  ASSERT_TRUE(opened.ok()) << opened.error();
  const auto& rec = *opened;
  int edges = 0;
  bool previous = rec->level_at(0);
  for (int i = 1; i < 48000; ++i) {
    const bool level = rec->level_at((i + 0.5) / 48000);
    edges += level != previous;
    previous = level;
  }
  EXPECT_NEAR(edges / 2.0, 1550, 1);
}

TEST(SimBench, SoundSourcesDriveLinesAndConverter) {
  struct Clock : BusClock {
    double now_s() override { return t; }
    void spend_us(double us) override { t += us / 1e6; }
    double t = 0;
  } clock;
  SimSettings s = SimSettings::defaults();
  ASSERT_TRUE(s.apply("in0=file:x,in1=file:x,adc=file:x").ok());
  auto rec = std::make_shared<Recording>(std::vector<float>{1.0f, -1.0f}, 8000);
  // Not yet opened: silence.
  EXPECT_EQ(SimBench(s, clock).analogue_code(0), 128);
  EXPECT_FALSE(SimBench(s, clock).input_level(0, 0));
  s.inputs[0].signal = s.inputs[1].signal = s.adc.signal = rec;
  SimBench bench(s, clock);
  EXPECT_EQ(bench.analogue_code(0.5 / 8000), 255);
  EXPECT_EQ(bench.analogue_code(1.5 / 8000), 0);
  EXPECT_TRUE(bench.input_level(0, 0.5 / 8000));
  EXPECT_FALSE(bench.input_level(0, 1.5 / 8000));
  // Input 1 has its own source, so the converter stays off it even when selected.
  clock.t = 0.5 / 8000;
  bench.write(0x378, 0);
  clock.t = 0.5 / 8000;
  EXPECT_TRUE(bench.read(0x379) & 16);
  EXPECT_FALSE(bench.live());
  ASSERT_TRUE(s.apply("in3=audio").ok());
  EXPECT_TRUE(SimBench(s, clock).live());
}

// A live input at 1000 samples a second, delivered in blocks of 10, each block arriving when
// its last sample is due on the device's clock (which may run fast or slow against the page's)
// and late by `late_s`. Sample i has the value i / 10000, so a read tells which sample it got.
// The lag in samples at 1000 a second.
// Positive, so adding a half and truncating rounds (std::lround is not constexpr).
constexpr int kLag =
    static_cast<int>(kTrailingLagS * 1000 + 0.5);  // NOLINT(bugprone-incorrect-roundings)

class LiveInput : public ::testing::Test {
 protected:
  void deliver_until(double t, double late_s = 0) {
    while (next_block_s_ / device_speed_ <= t) {
      float block[10];
      for (float& v : block) v = static_cast<float>(sent_++ % 10000) / 10000.0f;
      live_.push(block, 10, 1, next_block_s_ / device_speed_ + late_s);
      next_block_s_ += 0.010;
    }
  }
  // As a page reads: the level, until when it holds (the page reads again by then), the value.
  std::int64_t sample_at(double t) {
    live_.level_steady_until(t);
    return std::lround(static_cast<double>(live_.value_at(t)) * 10000.0);
  }
  LiveAudio live_{1000, 10};
  std::int64_t sent_ = 0;
  double next_block_s_ = 0.010;
  double device_speed_ = 1;  // the device's seconds in one of the page's
};

TEST_F(LiveInput, PlaysAtItsRateALagBehindAndHoldsWhenStarved) {
  EXPECT_EQ(live_.value_at(0.005), 0.0f);  // nothing yet: silence
  EXPECT_FALSE(live_.level_at(0.005));
  std::int64_t previous = -1, at_1s = 0, at_2s = 0;
  for (int step = 10; step <= 2000; ++step) {
    const double t = step / 1000.0 + 0.0003;
    // Blocks come up to 15 ms late, at random.
    deliver_until(t, (step * 7919 % 16) / 1000.0);
    const std::int64_t got = sample_at(t);
    EXPECT_LT(got, sent_) << t;
    EXPECT_GE(got, previous) << t;  // never goes back
    previous = got;
    if (step == 1000) at_1s = got;
    if (step == 2000) at_2s = got;
    if (step >= 1000) {
      EXPECT_NEAR(static_cast<double>(got), (t - kTrailingLagS) * 1000, 16) << t;
    }
  }
  // A second of the page's clock plays a second of samples, with no gap.
  EXPECT_NEAR(static_cast<double>(at_2s - at_1s), 1000, 1);
  EXPECT_EQ(live_.gaps(), 0u);
  // The capture stops: the last level is held, at once and later.
  const std::int64_t last = sent_ - 1;
  for (const double t : {2.0 + kTrailingLagS + 0.02, 3.0, 60.0}) EXPECT_EQ(sample_at(t), last) << t;
  // It comes back: the reader takes up the new samples a lag behind the newest, never one it
  // played before, and counts one gap.
  next_block_s_ = 60.01;
  deliver_until(60.10);
  const std::int64_t resumed = sample_at(60.10);
  EXPECT_GT(resumed, last);
  EXPECT_NEAR(static_cast<double>(resumed), static_cast<double>(sent_ - kLag), 1);
  deliver_until(60.11);
  EXPECT_NEAR(static_cast<double>(sample_at(60.11)), static_cast<double>(resumed + 10), 1);
  // The wait was a gap (and so was each leap of the reads' times over samples never read).
  EXPECT_GE(live_.gaps(), 1u);
  const std::uint64_t gaps = live_.gaps();
  for (double t = 60.11; t < 61; t += 0.001) {
    deliver_until(t);
    sample_at(t);
  }
  EXPECT_EQ(live_.gaps(), gaps);  // reading on, none
}

TEST(LiveInputDrift, FollowsADeviceClockThatDrifts) {
  // 150 parts in a million fast, or as slow: no gap, and the sample read stays a lag behind.
  for (const double speed : {1.00015, 0.99985}) {
    LiveAudio live(1000, 10);
    std::int64_t sent = 0;
    double next_block_s = 0.010;
    for (double t = 0.010; t < 100.0; t += 0.0005) {
      while (next_block_s / speed <= t) {
        float block[10];
        for (float& v : block) v = static_cast<float>(sent++ % 10000) / 10000.0f;
        live.push(block, 10, 1, next_block_s / speed);
        next_block_s += 0.010;
      }
      live.level_steady_until(t);
      const auto got = std::lround(static_cast<double>(live.value_at(t)) * 10000.0);
      const std::int64_t behind = ((sent - 1) % 10000 - got + 10000) % 10000;
      if (t > 20) {
        EXPECT_NEAR(static_cast<double>(behind), kLag, 12) << t << " at " << speed;
      }
    }
    EXPECT_EQ(live.gaps(), 0u) << speed;
  }
}

TEST_F(LiveInput, APageFurtherBehindThanTheRingStartsAfreshWithAGap) {
  deliver_until(1.0);
  EXPECT_EQ(sample_at(1.0), 999 - kLag);  // sample 0 came at 1 ms
  // The page is put aside while 100 s of samples come, more than the ring holds: it goes on a
  // lag behind the newest.
  deliver_until(101.0);
  EXPECT_EQ(sample_at(1.001), (sent_ - kLag) % 10000);
  EXPECT_EQ(live_.gaps(), 1u);
  live_.restart();  // the page's clock jumped to the real one: placed afresh by the arrivals
  EXPECT_EQ(live_.gaps(), 2u);
  deliver_until(102.0);
  // A lag behind the newest, to within the block the newest came in.
  EXPECT_NEAR(static_cast<double>(sample_at(102.0)),
              static_cast<double>((sent_ - kLag - 1) % 10000), 10);
  EXPECT_EQ(live_.gaps(), 2u);  // the leap from 1.001 s to 102 s passed over no edge
}

TEST_F(LiveInput, ALevelHoldsUntilTheNextComparatorChange) {
  // A square wave of 50 samples high, 50 low: the level held from any time lasts exactly up to
  // the sample that changes it.
  for (int b = 0; b < 200; ++b) {
    float block[10];
    for (int k = 0; k < 10; ++k) block[k] = (b * 10 + k) % 100 < 50 ? 0.5f : -0.5f;
    live_.push(block, 10, 1, (b + 1) * 0.010);
  }
  for (const double t : {1.0, 1.0123, 1.049, 1.5}) {
    const bool level = live_.level_at(t);
    const double until = live_.level_steady_until(t);
    EXPECT_GE(until, t);
    EXPECT_EQ(live_.level_at(until), level) << t;
    EXPECT_NE(live_.level_at(std::nextafter(until, 10.0) + 1e-9), level) << t;
    EXPECT_LE(until - t, 0.050) << t;
  }
  // A page whose clock leaps over samples it never read: a gap when a pulse went by unseen (the
  // reads above leapt too, from 1.049 s to 1.5 s).
  const std::uint64_t gaps = live_.gaps();
  live_.level_at(1.51);
  EXPECT_EQ(live_.gaps(), gaps);  // one edge at most in 10 ms: seen as the level now
  live_.level_at(1.70);
  EXPECT_EQ(live_.gaps(), gaps + 1);
}

}  // namespace
}  // namespace voltwise
