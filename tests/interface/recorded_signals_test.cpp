// Recordings as the bench's signals on the pages, the converter's place on input 1, and bad
// recordings at start.
#include <cstdlib>

#include "interface_support.h"
#include "support/recordings.h"

namespace voltwise {
namespace {

using namespace testing;

float shown_frequency(const Screen& s) {
  return std::strtof(screen_text(s, 17, 39, 12).c_str(), nullptr);
}

int trace_y(const Screen& s, int x, int colour) {
  for (int y = 28; y <= 322; ++y)
    if (s.pixel(x, y) == colour) return y;
  return -1;
}

// The recordings a test needs, two seconds each, in its suite folder.
void make_recordings(const SuiteDir& d) {
  const auto at = [&](const char* name) { return (d.path() / name).string(); };
  ASSERT_TRUE(write_recording(
      at("sine440.wav"), [](double t) { return sine(440, t); }, 2));
  ASSERT_TRUE(write_recording(
      at("square1k.flac"), [](double t) { return square(1000, t); }, 2, 44100, 2,
      SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
  // Too quiet to cross the comparator's hysteresis or to move the converter off mid-scale (a
  // recording of nothing at all is refused).
  ASSERT_TRUE(write_recording(
      at("quiet.wav"), [](double) { return 0.001f; }, 2));
}

TEST(SoundSources, CounterReadsARecordedTonesFrequency) {
  SuiteDir d;
  make_recordings(d);
  struct Case {
    const char* file;
    float hz;
  };
  for (const Case c :
       {Case{"sine440.wav", 440}, Case{"square1k.flac", 1000}, Case{"quiet.wav", 0}}) {
    const std::string sim = "in0=file:" + (d.path() / c.file).string();
    const auto r = run_topic(d, 1, "{IDLE 3}", sim);
    ASSERT_EQ(r.exit_status, 0) << r.message;
    EXPECT_NEAR(shown_frequency(*r.screen), c.hz, 0.5) << c.file;
  }
}

TEST(SoundSources, ScopeShowsTheRecordedSinesPeriodAndFullHeight) {
  SuiteDir d;
  make_recordings(d);
  // Capture: 641 conversions back to back, about 25.1 us each (25 register accesses), so one
  // period of 440 Hz spans about 90.6 columns at one pixel a sample.
  const auto r = run_topic(d, 3, "C{IDLE 627}", "adc=file:" + (d.path() / "sine440.wav").string());
  ASSERT_EQ(r.exit_status, 0) << r.message;
  int top = 400, bottom = 0, first_rise = -1, last_rise = -1, rises = 0, previous = -1;
  for (int x = 9; x <= 630; ++x) {
    const int y = trace_y(*r.screen, x, 10);
    ASSERT_GE(y, 0) << x;
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    if (previous > 170 && y <= 170) {  // upwards through mid-scale
      if (first_rise < 0) first_rise = x;
      last_rise = x;
      ++rises;
    }
    previous = y;
  }
  EXPECT_LE(top, 44);
  EXPECT_GE(bottom, 297);
  ASSERT_GE(rises, 6);
  EXPECT_NEAR(static_cast<double>(last_rise - first_rise) / (rises - 1), 90.6, 1.0);
}

TEST(SoundSources, AQuietRecordingReadsSteady) {
  SuiteDir d;
  make_recordings(d);
  const auto r = run_topic(d, 3, "{IDLE 700}", "adc=file:" + (d.path() / "quiet.wav").string());
  ASSERT_EQ(r.exit_status, 0) << r.message;
  for (int x = 20; x <= 620; x += 20) EXPECT_EQ(trace_y(*r.screen, x, 14), 42 + 256 - 128) << x;
}

// A recorded square wave draws the same pulses as the bench's own of that frequency: ten whole
// periods of 5 Hz loop seamlessly, so the recording keeps the bench's phase.
TEST(SoundSources, PulseRecorderShowsARecordingsPulses) {
  SuiteDir d;
  const std::string file = (d.path() / "square5.wav").string();
  ASSERT_TRUE(write_recording(
      file, [](double t) { return square(5, t); }, 2));
  const auto recorded = run_topic(d, 2, "{IDLE 3000}", "in0=file:" + file);
  const auto bench = run_topic(d, 2, "{IDLE 3000}", "in0=square:5");
  ASSERT_EQ(recorded.exit_status, 0) << recorded.message;
  EXPECT_EQ(recorded.screen->pixels(), bench.screen->pixels());
  // And they are pulses: the first band's trace is high in some columns and low in others.
  int high = 0, low = 0;
  for (int x = 8; x <= 630; ++x) {
    high += recorded.screen->pixel(x, 42 - 8) == 14;
    low += recorded.screen->pixel(x, 42 + 8) == 14;
  }
  EXPECT_GT(high, 20);
  EXPECT_GT(low, 20);
}

// The same run gives the same pixels.
TEST(SoundSources, RecordingRunsAreRepeatable) {
  SuiteDir d;
  make_recordings(d);
  const std::string sim = "in0=file:" + (d.path() / "sine440.wav").string();
  const auto a = run_topic(d, 2, "{IDLE 300}", sim), b = run_topic(d, 2, "{IDLE 300}", sim);
  ASSERT_EQ(a.exit_status, 0) << a.message;
  EXPECT_EQ(a.screen->pixels(), b.screen->pixels());
}

TEST(SoundSources, Input1HasOneSource) {
  SuiteDir d;
  // A square wave on input 1 is counted although the module selected the converter at start.
  const auto counter = run_topic(d, 1, "{IDLE 1}", "in1=square:50", 0, 1);
  ASSERT_EQ(counter.exit_status, 0) << counter.message;
  EXPECT_NEAR(shown_frequency(*counter.screen), 50, 0.5);
  // Input 1 low stays low, whatever the converter would put out.
  const auto display =
      run_topic(d, 0, "{IDLE 2}", "in0=high,in1=low,in2=high,in3=high,in4=high,adc=dc:255");
  ASSERT_EQ(display.exit_status, 0) << display.message;
  EXPECT_EQ(screen_text(*display.screen, 8, 56, 15), "0 0 0 1 1 1 0 1");
}

TEST(SoundSources, BadRecordingEndsTheRunWithOneLineNamingIt) {
  SuiteDir d;
  d.write("empty.wav", "");
  d.write("text.wav", "just some words, not a sound\n");
  ASSERT_TRUE(write_recording((d.path() / "quad.wav").string(), [](double) { return 0.1f; }, 0.1,
                              48000, 4));
  for (const char* name : {"missing.wav", "empty.wav", "text.wav", "quad.wav"}) {
    const std::string path = (d.path() / name).string();
    for (const std::string& sim : {"adc=file:" + path, "in3=file:" + path}) {
      const auto r = run_topic(d, 1, "{IDLE 1}", sim);
      EXPECT_EQ(r.exit_status, 1) << sim;
      EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
      EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
    }
  }
  // No sound input in the headless runner.
  const auto live = run_topic(d, 1, "{IDLE 1}", "in0=audio");
  EXPECT_EQ(live.exit_status, 1);
  EXPECT_NE(live.message.find("sound input"), std::string::npos) << live.message;
}

}  // namespace
}  // namespace voltwise
