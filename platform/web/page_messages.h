// What the browser's program says to its page, in plain C++ (no emscripten): the page's keys and
// the list's entries as JSON, and the text for the status line.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/display/picture_scaling.h"
#include "common/page_keys.h"

namespace voltwise {

// `text` as a JSON string, quotes and all.
std::string json_string(std::string_view text);
// The page and its keys: {"title", "keys": [{"code", "label", "word", "does", "repeat"}], "name"};
// keys with no code of the page's (Key::code) are left out.
std::string page_json(const PageKeys& page);
// The list's entries on screen: [{"x", "y", "w", "h"}, ...] in the picture's pixels.
std::string entries_json(std::span<const PixelRect> entries);

// A line for the status line: a NUL (from %00 in the address) would end the text there, so it
// is shown as \x00.
std::string status_text(std::string text);

}  // namespace voltwise
