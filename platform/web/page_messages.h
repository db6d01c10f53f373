// What the browser's program says to its page and takes from it, in plain C++ (no emscripten):
// the key codes the page gives (page.js, keybar.js), the page's keys and the list's entries as
// JSON, and the text for the status line.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/display/picture_scaling.h"
#include "common/page_keys.h"

namespace voltwise {

// A key code from the page as poll_key gives it: 0 none, 1 to 255 a character, 256 + c the
// extended key c, 512 + c the pointer key c (keybar.js).
std::string key_text(int code);
// And back: the page's code of a key text (0 for one the page cannot give).
int key_code(std::string_view key);

// `text` as a JSON string, quotes and all.
std::string json_string(std::string_view text);
// The page and its keys: {"title", "keys": [{"code", "label", "word", "does", "repeat"}], "name"};
// keys the page cannot give are left out.
std::string page_json(const PageKeys& page);
// The list's entries on screen: [{"x", "y", "w", "h"}, ...] in the picture's pixels.
std::string entries_json(std::span<const PixelRect> entries);

// A line for the status line: a NUL (from %00 in the address) would end the text there, so it
// is shown as \x00.
std::string status_text(std::string text);

}  // namespace voltwise
