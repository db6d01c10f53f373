/*
 * Builds the strings handed to the page's scripts. page_json and entries_json put their JSON
 * together by hand, and free text goes in through json_string, so a quote, backslash or control
 * character in a title or label cannot break it. status_text makes plain text and does no JSON
 * escaping.
 */
#include "platform/web/page_messages.h"

#include <cstdio>

namespace voltwise {

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string page_json(const PageKeys& page) {
  std::string out = "{\"title\":" + json_string(page.title) + ",\"keys\":[";
  bool first = true;
  for (const KeyButton& k : page.keys) {
    const int code = k.key.code();
    if (code == 0) continue;
    if (!first) out += ',';
    first = false;
    out += "{\"code\":" + std::to_string(code) + ",\"label\":" + json_string(k.label()) +
           ",\"word\":" + json_string(k.word) + ",\"does\":" + json_string(k.does) +
           ",\"repeat\":" + (k.repeat == Repeat::WhileHeld ? "true" : "false") + "}";
  }
  out += "],\"name\":" + json_string(page_name(page.title)) + "}";
  return out;
}

std::string entries_json(std::span<const PixelRect> entries) {
  std::string json = "[";
  for (const PixelRect& r : entries) {
    if (json.size() > 1) json += ',';
    json += "{\"x\":" + std::to_string(r.x) + ",\"y\":" + std::to_string(r.y) +
            ",\"w\":" + std::to_string(r.w) + ",\"h\":" + std::to_string(r.h) + "}";
  }
  json += "]";
  return json;
}

std::string status_text(std::string text) {
  // The replacement holds no NUL, so searching again from the same place moves on.
  for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at))
    text.replace(at, 1, "\\x00");
  return text;
}

}  // namespace voltwise
