/*
 * Builds the title around a fixed name, adding parts in a set order.
 */
#include "common/display/page_title.h"

namespace voltwise {

std::string page_title(std::string_view page, Held held, Recording recording,
                       std::string_view note) {
  std::string title = "Voltwise";
  if (!page.empty()) title.append(" - ").append(page);
  if (held == Held::Paused) title += " - paused";
  if (recording == Recording::MarkInTitle) title.insert(0, "\xE2\x97\x8F ");
  // MarkInTitle gets this suffix as well as the mark in front; MarkBesidePicture gets the suffix
  // alone.
  if (recording != Recording::No) title += " - recording";
  if (!note.empty()) title.append(" - ").append(note);
  return title;
}

}  // namespace voltwise
