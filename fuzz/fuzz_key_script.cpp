// The headless runner's key scripts on any text: either one error, or steps that each make sense
// (a key that the script writes back as itself and the browser's number carries, a bounded wait,
// a path to write).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/headless/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto steps = voltwise::parse_key_script(text);
  if (!steps) {
    if (steps.error().empty()) std::abort();
    return 0;
  }
  // Never more steps than characters: every step comes from some of the text.
  if (steps->size() > size) std::abort();
  for (const auto& step : *steps) {
    switch (step.kind) {
      case voltwise::ScriptStep::Kind::Key:
        if (!step.key || voltwise::Key::from_code(step.key.code()) != step.key) std::abort();
        if (const auto again = voltwise::parse_key_script(key_script_text(step.key));
            !again || again->size() != 1 || (*again)[0].key != step.key)
          std::abort();
        break;
      case voltwise::ScriptStep::Kind::Idle:
        if (step.count < 0 || step.count > voltwise::kMaxIdlePolls) std::abort();
        break;
      case voltwise::ScriptStep::Kind::Wait:
        if (step.count < 0 || step.count > static_cast<long>(voltwise::kMaxWaitS * 1e6))
          std::abort();
        break;
      case voltwise::ScriptStep::Kind::Shot:
      case voltwise::ScriptStep::Kind::Text:
        if (step.path.empty()) std::abort();
        break;
      case voltwise::ScriptStep::Kind::Pause:
        if (step.count < -1 || step.count > 1) std::abort();
        break;
    }
  }
  return 0;
}
