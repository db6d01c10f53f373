// What the pages measured, as CSV (F8, --csv): the trace pages' tables are the traces drawn on
// the screen, sample by sample; the counter's rows are its readings.
#include "common/measured_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/suite_fixture.h"

namespace voltwise {
namespace {

using testing::SuiteDir;

struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<double>> rows;
};

Table parse(const std::string& csv) {
  Table t;
  std::istringstream in(csv);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    std::string field;
    std::vector<std::string> cells;
    while (std::getline(fields, field, ',')) cells.push_back(field);
    if (first) {
      t.header = cells;
      first = false;
    } else {
      std::vector<double> row;
      for (const auto& c : cells) row.push_back(std::stod(c));
      t.rows.push_back(row);
    }
  }
  return t;
}

TEST(MeasuredData, ThePulseRecordersTableIsTheTraceOnTheScreen) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", " 2\n 12\n 0\n 0\n");
  // A fast step, so that each sample has a column of its own and the screen fills up.
  const auto r = d.run("ZEMOE001", "{IDLE 2}++++++++{IDLE 3000}", "in0=square:300");
  ASSERT_EQ(r.exit_status, 0) << r.message;
  const Table t = parse(r.measured_csv);
  ASSERT_EQ(t.header,
            (std::vector<std::string>{"band", "x (px)", "time (s)", "level", "volts (V)"}));
  ASSERT_GT(t.rows.size(), 600u);
  int highs = 0;
  double last_t = -1;
  for (const auto& row : t.rows) {
    const int band = static_cast<int>(row[0]), x = static_cast<int>(row[1]);
    const int level = static_cast<int>(row[3]);
    const int y = 42 + 28 * (band - 1) + (level ? -8 : 8);
    ASSERT_EQ(r.screen->pixel(x, y), 14) << "band " << band << " x " << x << " level " << level;
    EXPECT_EQ(row[4], level * 5.0);
    highs += level;
    if (band == static_cast<int>(t.rows.front()[0])) {
      EXPECT_GE(row[2], last_t);  // samples in the order they were taken
      last_t = row[2];
    }
  }
  EXPECT_GT(highs, 0);
  EXPECT_LT(highs, static_cast<int>(t.rows.size()));
}

TEST(MeasuredData, TheOscilloscopesTableIsTheTraceOnTheScreen) {
  for (const char* keys : {"{IDLE 2}{IDLE 300}", "{IDLE 2}C{IDLE 300}"}) {
    SCOPED_TRACE(keys);
    SuiteDir d;
    d.write("ZEMOPATH.TXT", " 3\n 13\n 0\n 0\n");
    const auto r = d.run("ZEMOE001", keys, "adc=sine:20");
    ASSERT_EQ(r.exit_status, 0) << r.message;
    const Table t = parse(r.measured_csv);
    ASSERT_EQ(t.header, (std::vector<std::string>{"x (px)", "time (s)", "code", "volts (V)"}));
    ASSERT_GT(t.rows.size(), 100u);
    for (const auto& row : t.rows) {
      const int x = static_cast<int>(row[0]), code = static_cast<int>(row[2]);
      const int colour = r.screen->pixel(x, 42 + 256 - code);
      ASSERT_TRUE(colour == 14 || colour == 10) << "x " << x << " code " << code;
      EXPECT_NEAR(row[3], code * 5.0 / 255, 1e-6);
    }
  }
}

TEST(MeasuredData, TheCountersRowsAreItsReadingsAndPythonReadsTheFile) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", " 1\n 11\n 0\n 0\n");
  HeadlessOptions o;
  o.dir = d.path().string();
  o.program = "ZEMOE001";
  o.sim = "in0=square:50";
  o.keys = "{IDLE 4}";
  o.csv = (d.path() / "counter.csv").string();
  const auto r = run_headless(o);
  ASSERT_EQ(r.exit_status, 0) << r.message;
  const Table t = parse(d.read("counter.csv"));
  ASSERT_EQ(t.header, (std::vector<std::string>{"time (s)", "frequency (Hz)"}));
  ASSERT_GE(t.rows.size(), 2u);
  for (const auto& row : t.rows) EXPECT_EQ(row[1], 50);
  // One reading a gate of 19 ticks.
  EXPECT_NEAR(t.rows[1][0] - t.rows[0][0], 19 / 18.2, 0.06);
  EXPECT_EQ(testing::screen_text(*r.screen, 17, 39, 3), " 50");
  // A spreadsheet's reader: Python's csv module, with the header as written.
  const std::string check =
      "python3 -c \"import csv,sys; rows=list(csv.reader(open(sys.argv[1], newline='', "
      "encoding='utf-8'))); assert rows[0]==['time (s)','frequency (Hz)'], rows[0]; "
      "assert all(float(r[1])==50 for r in rows[1:]); assert len(rows)>2\" " +
      o.csv;
  EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST(MeasuredData, APageNotMeasuredYetGivesTheHeaderAlone) {
  SuiteDir d;
  d.write("ZEMOPATH.TXT", " 1\n 11\n 0\n 0\n");
  const auto r = d.run("ZEMOE001", "");
  EXPECT_EQ(r.measured_csv, "time (s),frequency (Hz)\r\n");
  // F8 writes it where the run is, named by the page and the time.
  const auto saved = d.run("ZEMOE001", "{F8}");
  EXPECT_EQ(saved.exit_status, 0) << saved.message;
  EXPECT_TRUE(d.exists("voltwise-computer-as-frequency-counter-100000.csv"));
}

TEST(MeasuredData, SlotsKeepTheLatestPassAndTextIsQuoted) {
  MeasuredData m;
  const std::string_view columns[] = {"x (px)", "a, b"};
  m.start(columns);
  m.add_at(1, 1, {1, 0.25});
  m.add_at(0, 1, {0, 1e-6});
  m.add_at(1, 2, {1, 3});
  m.add_at(1, 2, {1, 4});
  EXPECT_EQ(m.csv(), "x (px),\"a, b\"\r\n0,1e-06\r\n1,3\r\n1,4\r\n");
  m.clear_slots(0, 5);
  EXPECT_EQ(m.rows(), 0u);
}

TEST(MeasuredData, ATracesSamplesKeepTheirTimeExactlyAndTheLatestPassOfEachSlot) {
  MeasuredData m;
  const std::string_view columns[] = {"x (px)", "time (s)", "level"};
  m.start_trace(columns, 3, [](std::size_t slot, const double* kept, double* row) {
    row[0] = static_cast<double>(slot);
    row[1] = kept[0];
    row[2] = kept[1];
  });
  m.add_sample(2, 1, 7.0, 9);
  m.add_sample(1, 1, 0.123456789, 255);
  m.add_sample(1, 1, 0.123456791, 0);
  m.add_sample(2, 2, 8.5, 1);  // the slot's earlier pass is dropped
  m.add_sample(3, 2, 9.0, 1);  // no such slot
  EXPECT_EQ(m.rows(), 3u);
  EXPECT_EQ(m.csv(),
            "x (px),time (s),level\r\n1,0.123456789,255\r\n1,0.123456791,0\r\n2,8.5,1\r\n");
  m.clear_slots(1);
  EXPECT_EQ(m.rows(), 1u);
  EXPECT_EQ(m.csv(), "x (px),time (s),level\r\n2,8.5,1\r\n");
  m.start(columns);  // a new table drops the trace
  EXPECT_EQ(m.csv(), "x (px),time (s),level\r\n");
}

// A trace keeps its samples packed group by group and makes a group again when dropped samples
// pile up; whatever the order of samples, passes and wipes, its table is that of slots that each
// keep their latest pass's samples.
TEST(MeasuredData, ATracesTableIsItsSlotsLatestPassesWhateverTheOrder) {
  constexpr std::size_t kSlots = 30, kGroup = 8;  // the last group is short
  const std::string_view columns[] = {"slot", "time (s)", "level"};
  MeasuredData m;
  m.start_trace(
      columns, kSlots,
      [](std::size_t slot, const double* kept, double* row) {
        row[0] = static_cast<double>(slot);
        row[1] = kept[0];
        row[2] = kept[1];
      },
      kGroup);
  struct Kept {
    std::uint32_t pass = 0;
    std::vector<std::pair<double, int>> samples;
  };
  std::vector<Kept> model(kSlots);
  const auto expected = [&] {
    std::string out = "slot,time (s),level\r\n";
    for (std::size_t slot = 0; slot < kSlots; ++slot)
      for (const auto& [t, level] : model[slot].samples)
        out += std::to_string(slot) + "," + std::to_string(static_cast<int>(t)) + "," +
               std::to_string(level) + "\r\n";
    return out;
  };
  std::uint32_t random = 12345;
  const auto next = [&](std::uint32_t n) {
    random = random * 1664525u + 1013904223u;
    return (random >> 8) % n;
  };
  double time = 0;
  std::uint32_t pass = 1;
  for (int step = 0; step < 100000; ++step) {
    const std::uint32_t what = next(1000);
    if (what < 10) {
      // A wipe of a few slots, or now and then of a whole group.
      const bool group = what == 0;
      const std::size_t first = group ? next(4) * kGroup : next(kSlots);
      const std::size_t count = group ? kGroup : 1 + next(3);
      m.clear_slots(first, count);
      for (std::size_t s = first; s < std::min(first + count, kSlots); ++s)
        model[s].samples.clear();
    } else {
      // Mostly a sweep: runs of samples in one slot, the slots in turn, now and then another
      // pass, a slot out of order or one beyond the trace.
      if (what < 6) ++pass;
      const std::size_t slot =
          what < 9 ? next(kSlots + 2) : static_cast<std::size_t>(step / 7) % kSlots;
      const int level = static_cast<int>(next(256));
      m.add_sample(slot, pass, ++time, static_cast<std::uint8_t>(level));
      if (slot >= kSlots) continue;
      if (model[slot].pass != pass) model[slot] = {pass, {}};
      model[slot].samples.emplace_back(time, level);
    }
    if (step % 997 == 0) {
      ASSERT_EQ(m.csv(), expected()) << "step " << step;
    }
  }
  EXPECT_EQ(m.csv(), expected());
  std::size_t rows = 0;
  for (const Kept& k : model) rows += k.samples.size();
  EXPECT_EQ(m.rows(), rows);
}

}  // namespace
}  // namespace voltwise
