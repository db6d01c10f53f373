/*
 * Presents a page's keys and values in two forms: a help box drawn over the screen, and a text to
 * be read aloud. Both get their key list from key_groups, joined by meaning, so they give the same
 * groups in the same order and differ only in how a key is labelled. The reading takes its values
 * from the characters on the screen, so it must be made while the page itself is showing. The help
 * box keeps no copy of the picture it covers.
 */
#include "common/host_keys.h"

#include <algorithm>
#include <cctype>

#include "common/display/screen_text.h"

namespace voltwise {

namespace {

// The help page's box, in text cells, and its colours (the suite's own: white frame, titles
// yellow, key names yellow, what they do light cyan).
constexpr int kTop = 2, kBottom = 24, kLeft = 4, kRight = 77;
// Text runs from column 7 to column 74 (68 cells), leaving three cells free on each side for the
// double frame.
constexpr int kTextLeft = kLeft + 3, kTextWidth = kRight - kLeft - 5;
constexpr Colour kFrame = 15, kTitle = 14, kText = 11, kKeyName = 14, kHeading = 10;

// A key's label in the PC character set (the arrows are characters of their own there).
std::string pc_label(Key key) {
  // A pc_label of 0 means the named key has no single character, so its ordinary label is used.
  if (const auto name = key.name(); name && named_key(*name).pc_label != 0)
    return std::string(1, named_key(*name).pc_label);
  return key_label(key);
}

// Words of `text` in lines of at most `width` characters.
std::vector<std::string> wrap(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t end = std::min(text.find(' ', i), text.size());
    // Reached when only blanks were left. Going on would add an empty word and leave a blank at
    // the end of the line.
    if (end == i) break;
    const std::string_view word = text.substr(i, end - i);
    // The 1 is the blank before the word. At width 10, "read the page" gives "read the" and
    // "page", as 8 + 1 + 4 is over 10. A word longer than the width gets a line to itself, uncut.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      // A moved-from string has no promised content, so it is emptied before it is used again.
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    i = end;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

void print_at(Screen& s, int row, int column, Colour colour, std::string_view text) {
  s.set_colour(colour);
  s.locate(row, column);
  s.print_text(text);
}

// The UTF-8 row cut into one string a character.
std::vector<std::string> characters(const std::string& row) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < row.size();) {
    std::size_t n = 1;
    const auto c = static_cast<unsigned char>(row[i]);
    // The first byte tells the length, tested from the highest range down because each lower test
    // would also accept the higher ones: 0xE2 starts three bytes.
    if (c >= 0xF0)
      n = 4;
    else if (c >= 0xE0)
      n = 3;
    else if (c >= 0xC0)
      n = 2;
    // substr stops at the end of the row, so a character cut short there is taken as it is.
    out.push_back(row.substr(i, n));
    i += n;
  }
  return out;
}

std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<KeyGroup> key_groups(std::span<const KeyButton> keys, std::string_view between,
                                 Grouping grouping) {
  std::vector<KeyGroup> groups;
  for (const KeyButton& k : keys) {
    // The search covers all the groups, so a key with the same word and meaning joins its group
    // even when others stand between them.
    auto same = std::find_if(groups.begin(), groups.end(), [&](const KeyGroup& g) {
      return g.word == k.word && g.does == k.does;
    });
    // Joining by meaning alone looks only at the last group, so just neighbours merge, and keys
    // without a description stay apart.
    if (same == groups.end() && grouping == Grouping::ByMeaning && !groups.empty() &&
        !k.does.empty() && groups.back().does == k.does) {
      same = groups.end() - 1;
      // Cutting at " to " keeps the start of a range already made: words 1, 2 and 3 become "1 to
      // 2" and then "1 to 3".
      const std::string first(same->word.substr(0, same->word.find(" to ")));
      same->word = first + " to " + std::string(k.word);
    }
    if (same == groups.end()) {
      groups.push_back({k.label(), std::string(k.word), k.does, {k.key}});
    } else {
      same->labels += between;
      same->labels += k.label();
      same->keys.push_back(k.key);
    }
  }
  return groups;
}

void draw_help(Screen& s, const PageKeys& page) {
  const Colour foreground = s.foreground();
  // Cells count from 1 and pixels from 0, so column 4 starts at three cell widths and column 77
  // ends one pixel before 77 of them.
  s.fill_box({kCellWidth * (kLeft - 1), kCellHeight * (kTop - 1)},
             {kCellWidth * kRight - 1, kCellHeight * kBottom - 1}, 0);
  s.draw_box({kCellWidth * (kLeft - 1) + 2, kCellHeight * (kTop - 1) + 2},
             {kCellWidth * kRight - 3, kCellHeight * kBottom - 3}, kFrame);
  s.draw_box({kCellWidth * (kLeft - 1) + 5, kCellHeight * (kTop - 1) + 5},
             {kCellWidth * kRight - 6, kCellHeight * kBottom - 6}, kFrame);

  std::string title = "HELP";
  if (!page.title.empty()) title += ": " + std::string(page.title);
  // The cast keeps a character above 0x7F from reaching toupper as a negative number, which is
  // undefined.
  for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const int centre = (kLeft + kRight) / 2;
  print_at(s, kTop + 1, centre - static_cast<int>(title.size()) / 2, kTitle, title);

  const int last_row = kBottom - 4;  // the host keys and the way back below
  int row = kTop + 3;
  for (const std::string& line : wrap(page.about, static_cast<std::size_t>(kTextWidth))) {
    if (row > last_row) break;
    print_at(s, row++, kTextLeft, kText, line);
  }
  // Leaves a blank row after the description. If that text filled the box to last_row, the heading
  // and the keys are left out.
  ++row;
  const std::vector<KeyGroup> groups = key_groups(page.keys, " ", Grouping::ByMeaning);
  if (!groups.empty() && row <= last_row) print_at(s, row++, kTextLeft, kHeading, "KEYS");
  // The labels as the PC prints them, one character a cell.
  std::vector<std::string> shown_labels;
  std::size_t label_width = 0;
  for (const KeyGroup& g : groups) {
    std::string shown;
    for (const Key key : g.keys) shown += (shown.empty() ? "" : " ") + pc_label(key);
    // The 2 is the gap between the longest label and the descriptions.
    label_width = std::max(label_width, shown.size() + 2);
    shown_labels.push_back(std::move(shown));
  }
  // The cap leaves at least 50 of the 68 cells for the descriptions.
  label_width = std::min<std::size_t>(label_width, 18);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const KeyGroup& g = groups[i];
    const std::string& shown = shown_labels[i];
    if (row > last_row) break;
    // The row is not advanced here, as the first line of the description belongs beside the label.
    print_at(s, row, kTextLeft, kKeyName, shown);
    const int text_column = kTextLeft + static_cast<int>(label_width);
    const std::string line =
        std::string(g.word) + (g.does.empty() ? "" : ": " + std::string(g.does));
    for (const std::string& part : wrap(line, static_cast<std::size_t>(kTextWidth) - label_width)) {
      if (row > last_row) break;
      print_at(s, row++, text_column, kText, part);
    }
  }
  print_at(s, kBottom - 2, kTextLeft, kHeading, key_label(host_keys::kHelp));
  print_at(s, kBottom - 2, kTextLeft + 3, kText, "help  ");
  s.set_colour(kHeading);
  s.print_text(key_label(host_keys::kRead));
  s.set_colour(kText);
  s.print_text(" read the page aloud  ");
  s.set_colour(kHeading);
  s.print_text(key_label(host_keys::kSaveData));
  s.set_colour(kText);
  s.print_text(" save its measured data");
  constexpr std::string_view kBack = "PRESS ANY KEY TO GO BACK TO THE PAGE";
  print_at(s, kBottom - 1, centre - static_cast<int>(kBack.size()) / 2, kTitle, kBack);
  // print_at changes the screen's colour, so the one found on entry is put back for the page's own
  // printing.
  s.set_colour(foreground);
}

std::string spoken_value(std::string_view shown, const PageValue& value) {
  std::string text = trimmed(std::string(shown));
  if (text.empty()) return "blank";
  std::string unit(value.unit);
  if (value.form == ValueForm::Resistor) {
    // 470R, 4K7, 1M0: the letter stands for the decimal point and the multiplier.
    const auto at = text.find_first_of("RKMG");
    if (at != std::string::npos) {
      const char letter = text[at];
      std::string number = text.substr(0, at);
      const std::string tail = text.substr(at + 1);
      // "4K7" becomes 4.7 kilohms. A tail of zeros is dropped, so "1M0" is said as 1 megohms, and
      // "470R" has no tail at all.
      if (!tail.empty() && tail.find_first_not_of('0') != std::string::npos) number += "." + tail;
      text = number.empty() ? "0" : number;
      unit = letter == 'K'   ? "kilohms"
             : letter == 'M' ? "megohms"
             : letter == 'G' ? "gigohms"
                             : "ohms";
    }
  } else if (value.form == ValueForm::Number) {
    // A unit the screen prints after the number ("4.7V") is said in words instead.
    while (!text.empty() && std::isalpha(static_cast<unsigned char>(text.back()))) text.pop_back();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Nothing is left when the field showed letters without a number.
    if (text.empty()) return "blank";
    // The number form writes .5 for 0.5; a reader says "point five" either way, but a leading
    // zero reads better beside a unit.
    if (text.front() == '.') text = "0" + text;
    // "-.5" becomes "-0.5"; the size test comes first so that a lone "-" is left alone.
    if (text.size() > 1 && text[0] == '-' && text[1] == '.') text = "-0" + text.substr(1);
  }
  return unit.empty() ? text : text + " " + unit;
}

std::string page_reading(const Screen& screen, const PageKeys& page) {
  std::string out(page.title.empty() ? std::string_view("Voltwise") : page.title);
  out += ".";
  if (!page.values.empty()) {
    const ScreenTextRows rows = screen_text_rows(screen);
    std::string said;
    for (const PageValue& v : page.values) {
      // Checked before the row is used as an index; a value placed off the screen is left out
      // together with its label.
      if (v.row < 1 || v.row > kTextRows) continue;
      // Columns count characters, while one UTF-8 character may take several bytes, so the row is
      // split before it is indexed.
      const auto chars = characters(rows[static_cast<std::size_t>(v.row - 1)]);
      std::string shown;
      // A field at column 10 with width 5 takes columns 10 to 14. Columns outside the row add
      // nothing, and a field left empty is said as "blank".
      for (int c = v.column; c < v.column + v.width; ++c)
        if (c >= 1 && static_cast<std::size_t>(c) <= chars.size())
          shown += chars[static_cast<std::size_t>(c - 1)];
      if (!said.empty()) said += ", ";
      said += std::string(v.label) + " " + spoken_value(shown, v);
    }
    out += " " + said + ".";
  }
  const std::vector<KeyGroup> groups = key_groups(page.keys, " or ", Grouping::ByMeaning);
  if (!groups.empty()) {
    out += " Keys:";
    bool first = true;
    for (const KeyGroup& g : groups) {
      std::string labels;
      // Labels are built again from the keys, because the spoken form of a key differs from the
      // printed one.
      for (const Key key : g.keys) labels += (labels.empty() ? "" : " or ") + spoken_key_label(key);
      out += first ? " " : "; ";
      first = false;
      out += g.word + ", " + labels;
      if (!g.does.empty()) out += ", " + std::string(g.does);
    }
    out += ".";
  }
  return out;
}

}  // namespace voltwise
