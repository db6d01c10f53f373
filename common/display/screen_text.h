// The screen's text: the 80 x 25 grid as it shows, in Unicode, for text copies of a page and for
// screen readers.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"
#include "common/screen.h"

namespace voltwise {

// One string a row (UTF-8, trailing blanks trimmed). A cell gives the character last printed in
// it while that character still shows: every pixel of its glyph in one colour other than 0, and
// not every other pixel of the cell in that same colour. A cell erased (drawn over in colour 0),
// filled over, or with a glyph broken by graphics reads as a blank; lines crossing only the
// blank part of a cell leave its character readable.
using ScreenTextRows = std::array<std::string, kTextRows>;
ScreenTextRows screen_text_rows(const Screen& screen);

// A row with its highlighted runs: cells whose character shows on a background of one colour
// other than 0 (a selection bar). Each run is its first and last column, 0-based (one column is
// one character of the text), blanks at its ends left out.
struct MarkedRow {
  std::string text;
  std::vector<std::pair<int, int>> marks;
  friend bool operator==(const MarkedRow&, const MarkedRow&) = default;
};
std::array<MarkedRow, kTextRows> screen_text_marked(const Screen& screen);

// The text for a screen reader, as it changes: the rows and their runs as JSON,
// {"rows":[["text",[first,last,...]],...]}, given at most once in kIntervalS and only when the
// text changed.
class ScreenTextFeed {
 public:
  static constexpr double kIntervalS = 0.3;
  std::optional<std::string> update(const Screen& screen, double now_s);

 private:
  std::uint64_t generation_ = ~std::uint64_t{0};
  int background_ = -1;
  double looked_s_ = -1e9;  // when the text was last read off the picture
  std::optional<std::array<MarkedRow, kTextRows>> sent_;
};

// The rows joined, each ended by a line feed.
std::string screen_text(const Screen& screen);

// The UTF-8 form of one PC character; blanks for 0 and 255.
std::string pc_char_utf8(std::uint8_t ch);

// Writes screen_text to a file, replacing it as a whole: nothing is left behind on failure.
// The error line names the file.
Result<void> write_screen_text(const Screen& screen, const std::string& path);

}  // namespace voltwise
