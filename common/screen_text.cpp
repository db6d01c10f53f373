/*
 * Turns the drawn screen back into UTF-8 text. A cell's recorded character counts only while its
 * pixels still show that glyph, so text that was erased or drawn over comes out as a space.
 * shown_char decides this for one cell, screen_text_rows gathers the cells into rows without
 * trailing blanks, and screen_text joins the rows for write_screen_text to put in a file.
 */
#include "common/screen_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/font.h"
#include "common/output_file.h"

namespace voltwise {

namespace {

// The character a cell shows, or 0 for none.
std::uint8_t shown_char(const Screen& screen, int row, int column) {
  const std::uint8_t ch = screen.text_cell(row, column);
  if (ch == 0) return 0;
  const auto& glyph = kPcFont[ch];
  // Rows and columns count from 1, pixels from 0: column 3 starts at pixel 2 * kCellWidth.
  const int x0 = kCellWidth * (column - 1), y0 = kCellHeight * (row - 1);
  const auto& px = screen.pixels();
  int ink = -1;
  bool other_differs = false, has_other = false;
  for (int r = 0; r < kCellHeight; ++r) {
    const Colour* line = &px[static_cast<std::size_t>((y0 + r) * kScreenWidth + x0)];
    for (int c = 0; c < kCellWidth; ++c) {
      if (glyph[r] & (0x80 >> c)) {
        // The glyph's pixels must share one colour other than 0; a single stray pixel means the
        // character is no longer intact.
        if (line[c] == 0 || (ink >= 0 && line[c] != ink)) return 0;
        ink = line[c];
      }
    }
  }
  if (ink < 0) return ch;  // a blank glyph: nothing to break
  // A cell filled solid with the ink colour passes the loop above, so one pixel outside the glyph
  // must differ. A glyph that covers its whole cell has no such pixel and is accepted.
  for (int r = 0; r < kCellHeight && !other_differs; ++r) {
    const Colour* line = &px[static_cast<std::size_t>((y0 + r) * kScreenWidth + x0)];
    for (int c = 0; c < kCellWidth; ++c) {
      if (glyph[r] & (0x80 >> c)) continue;
      has_other = true;
      if (line[c] != ink) {
        other_differs = true;
        break;
      }
    }
  }
  return (!has_other || other_differs) ? ch : 0;
}

void append_utf8(std::string& out, std::uint32_t u) {
  // Handles values below 0x10000 only, in one to three bytes: 0xE9 becomes C3 A9.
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
  // Cells without a character still give a space, which keeps later ones in their columns.
  append_utf8(out, (ch == 0 || ch == 255) ? 0x20 : kPcUnicode[ch]);
  return out;
}

ScreenTextRows screen_text_rows(const Screen& screen) {
  ScreenTextRows rows;
  for (int r = 1; r <= kTextRows; ++r) {
    std::string& line = rows[static_cast<std::size_t>(r - 1)];
    std::size_t kept = 0;  // length up to the last character that is not a blank
    for (int c = 1; c <= kTextColumns; ++c) {
      const std::uint8_t ch = shown_char(screen, r, c);
      line += pc_char_utf8(ch);
      // Counted in bytes, since a character may take up to three; the resize therefore never cuts
      // one in half.
      if (ch != 0 && ch != ' ' && ch != 255) kept = line.size();
    }
    line.resize(kept);
  }
  return rows;
}

std::string screen_text(const Screen& screen) {
  std::string out;
  for (const std::string& row : screen_text_rows(screen)) {
    out += row;
    out += '\n';
  }
  return out;
}

std::optional<std::string> write_screen_text(const Screen& screen, const std::string& path) {
  OutputFile file;
  if (auto e = file.open(path, "the text")) return e;
  const std::string text = screen_text(screen);
  file.write(text.data(), text.size());
  return file.commit();
}

}  // namespace voltwise
