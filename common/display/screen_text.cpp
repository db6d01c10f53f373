/*
 * Reads text back off the drawn picture by testing, cell by cell, whether the pixels still form
 * the glyph last printed there. The cell readings become one UTF-8 string per row plus its
 * highlighted column runs. The plain rows, the joined text, the written file and the JSON feed all
 * derive from those marked rows. The feed alone keeps state between calls: the last drawing it
 * looked at, when it did, and the rows it last sent.
 */
#include "common/display/screen_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/display/output_file.h"
#include "common/font.h"

namespace voltwise {

namespace {

struct Reading {
  std::uint8_t ch = 0;  // 0: none shows
  bool highlighted = false;
};

// The character a cell shows, and whether it shows highlighted: most of its blank pixels in one
// colour other than 0 and other than the glyph's (a bar may leave a cell's edge as it was).
Reading read_cell(const Screen& screen, int row, int column) {
  const std::uint8_t ch = screen.text_cell(row, column);
  if (ch == 0) return {};
  const auto& glyph = kPcFont[ch];
  // Rows and columns count from 1: row 2, column 3 starts at x = 2 * kCellWidth, y = kCellHeight.
  const int x0 = kCellWidth * (column - 1), y0 = kCellHeight * (row - 1);
  const auto& px = screen.pixels();
  int ink = -1, blanks = 0;
  std::array<int, 16> paper{};
  for (int r = 0; r < kCellHeight; ++r) {
    const Colour* line = &px[static_cast<std::size_t>((y0 + r) * kScreenWidth + x0)];
    for (int c = 0; c < kCellWidth; ++c) {
      const Colour p = line[c] & 15;
      if (glyph[r] & (0x80 >> c)) {
        // One glyph pixel in colour 0, or in a second colour, means the character was erased or
        // drawn across, so the cell reads as empty.
        if (p == 0 || (ink >= 0 && p != ink)) return {};
        ink = p;
      } else {
        ++paper[p];
        ++blanks;
      }
    }
  }
  if (ink >= 0 && blanks > 0 && paper[static_cast<std::size_t>(ink)] == blanks)
    return {};  // filled over
  int most = 0;
  for (int c = 1; c < 16; ++c)
    if (paper[static_cast<std::size_t>(c)] > paper[static_cast<std::size_t>(most)]) most = c;
  // More than half of the blank pixels must share the colour: with 80 blanks, 41 make a highlight
  // and 40 do not. A glyph without ink, such as a space, leaves ink at -1 and can still be
  // highlighted.
  const bool highlighted =
      most != 0 && most != ink && 2 * paper[static_cast<std::size_t>(most)] > blanks;
  return {ch, highlighted};
}

bool blank(std::uint8_t ch) { return ch == 0 || ch == ' ' || ch == 255; }

// Encodes values up to 0xFFFF in one to three bytes: 0xE9 gives C3 A9, 0x2588 gives E2 96 88.
void append_utf8(std::string& out, std::uint32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

}  // namespace

std::string pc_char_utf8(std::uint8_t ch) {
  std::string out;
  append_utf8(out, (ch == 0 || ch == 255) ? 0x20 : kPcUnicode[ch]);
  return out;
}

std::array<MarkedRow, kTextRows> screen_text_marked(const Screen& screen) {
  std::array<MarkedRow, kTextRows> rows;
  for (int r = 1; r <= kTextRows; ++r) {
    MarkedRow& row = rows[static_cast<std::size_t>(r - 1)];
    // Counted in bytes, not columns, because one character can take up to three.
    std::size_t kept = 0;  // bytes up to the last character that is not a blank
    int run_first = -1, run_last = -1;
    for (int c = 1; c <= kTextColumns; ++c) {
      const Reading cell = read_cell(screen, r, c);
      row.text += pc_char_utf8(cell.ch);
      if (!blank(cell.ch)) kept = row.text.size();
      if (cell.highlighted && !blank(cell.ch)) {
        if (run_first < 0) run_first = c - 1;
        run_last = c - 1;
      }
      // A highlighted blank neither starts, extends nor ends a run, so with a bar over columns 3
      // to 10 and text in 5 to 8 the run closes at column 11 as (4, 7). The last column closes a
      // run still open.
      if ((!cell.highlighted || c == kTextColumns) && run_first >= 0) {
        row.marks.emplace_back(run_first, run_last);
        run_first = -1;
      }
    }
    row.text.resize(kept);
  }
  return rows;
}

ScreenTextRows screen_text_rows(const Screen& screen) {
  ScreenTextRows rows;
  const auto marked = screen_text_marked(screen);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = marked[i].text;
  return rows;
}

std::optional<std::string> ScreenTextFeed::update(const Screen& screen, double now_s) {
  // The text is read off the picture at most once an interval: on a moving page the picture
  // changes every frame while its text stays, and reading it costs more than showing the frame.
  if (now_s - looked_s_ < kIntervalS) return std::nullopt;
  // Returning before looked_s_ is set means a still picture does not restart the interval, so the
  // first change after a long pause is read at once.
  if (screen.generation() == generation_ && screen.background() == background_) return std::nullopt;
  generation_ = screen.generation();
  background_ = screen.background();
  looked_s_ = now_s;
  auto rows = screen_text_marked(screen);
  if (sent_ && *sent_ == rows) return std::nullopt;
  std::string json = "{\"rows\":[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    json += i ? ",[\"" : "[\"";
    for (const char ch : rows[i].text) {
      // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters and pass
      // through unchanged.
      const auto u = static_cast<unsigned char>(ch);
      if (ch == '"' || ch == '\\') {
        json += '\\';
        json += ch;
      } else if (u < 0x20) {
        static const char kHex[] = "0123456789abcdef";
        json += "\\u00";
        json += kHex[u >> 4];
        json += kHex[u & 15];
      } else {
        json += ch;
      }
    }
    json += "\",[";
    // Runs are flattened into one list: (4, 7) and (10, 12) give [4,7,10,12].
    for (std::size_t m = 0; m < rows[i].marks.size(); ++m) {
      if (m) json += ',';
      json +=
          std::to_string(rows[i].marks[m].first) + "," + std::to_string(rows[i].marks[m].second);
    }
    json += "]]";
  }
  json += "]}";
  sent_ = std::move(rows);
  return json;
}

std::string screen_text(const Screen& screen) {
  std::string out;
  // A blank row still gives its line feed, keeping line numbers equal to screen rows.
  for (const std::string& row : screen_text_rows(screen)) {
    out += row;
    out += '\n';
  }
  return out;
}

Result<void> write_screen_text(const Screen& screen, const std::string& path) {
  OutputFile file;
  if (auto opened = file.open(path, "the text"); !opened) return opened;
  const std::string text = screen_text(screen);
  file.write(text.data(), text.size());
  return file.commit();
}

}  // namespace voltwise
