// Build-time generator: writes what the browser's scripts take from the C++ as a script bundled
// ahead of them: the picture's size (common/types.h), and from the key table (common/keys.cpp)
// the number of each key the browser hands the suite, by its KeyboardEvent.key, and the numbers
// of the host's keys and of clicks and the wheel.
//   make_web_constants OUT.js
#include <cstdio>
#include <string>

#include "common/keys.h"
#include "common/types.h"

namespace {

std::string number(voltwise::Key key) { return std::to_string(key.code()); }

std::string picture() {
  std::string out = "Module.voltwisePicture = {\n";
  out += "  width: " + std::to_string(voltwise::kScreenWidth) +
         ", height: " + std::to_string(voltwise::kScreenHeight) + ",\n};\n";
  return out;
}

std::string keys() {
  using voltwise::Key;
  std::string out =
      "Module.voltwiseKeys = {\n"
      "  // KeyboardEvent.key of each key the suite takes, and the number the program reads.\n"
      "  byKey: {";
  bool first = true;
  for (const voltwise::NamedKey& k : voltwise::key_table()) {
    if (k.browser.empty()) continue;
    out += first ? "" : ", ";
    first = false;
    out += "'" + std::string(k.browser) + "': " + number(k.name);
  }
  out += "},\n";
  out += "  help: " + number(Key::F1) + ", read: " + number(Key::F2) +
         ", saveData: " + number(Key::F8) + ", picture: " + number(Key::F12) +
         ", record: " + number(Key::F10) + ",\n";
  out += "  pause: [" + number(Key::Pause) + ", " + number(Key::F9) + "],\n";
  out +=
      "  // A click or tap on entry n is pick + n; a turn of the wheel is wheelUp or wheelDown.\n";
  out += "  pick: " + number(Key::pick(0)) + ", maxEntry: " + std::to_string(Key::kMaxEntry) +
         ", wheelUp: " + number(Key::wheel(-1)) + ", wheelDown: " + number(Key::wheel(1)) + ",\n";
  out += "};\n";
  return out;
}

std::string script() {
  return "// Made at build time by tools/make_web_constants.cpp from the C++ (common/types.h,\n"
         "// the key table of common/keys.cpp).\n" +
         picture() + keys();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_web_constants OUT.js\n");
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const std::string text = script();
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written) {
    std::fprintf(stderr, "%s: cannot write the constants\n", argv[1]);
    return 1;
  }
  return 0;
}
