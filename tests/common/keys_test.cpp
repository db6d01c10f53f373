// The suite's keys: the named-key table read in each of its vocabularies and back, and the
// comparisons the pages make (upper-casing, extended keys, the keys that leave).
#include "common/keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/headless/key_script.h"
#include "support/suite_fixture.h"

namespace voltwise {
namespace {

// The one step a key script gives, which must be a key.
Key scripted_key(const std::string& script) {
  const auto steps = parse_key_script(script);
  if (!steps || steps->size() != 1 || (*steps)[0].kind != ScriptStep::Kind::Key) return {};
  return (*steps)[0].key;
}

TEST(KeyTable, EveryNamedKeyRoundTripsThroughEachVocabulary) {
  std::set<std::string_view> scripts, browsers;
  std::set<int> usages;
  for (const NamedKey& k : key_table()) {
    const Key key = k.name;
    SCOPED_TRACE(k.label);
    EXPECT_EQ(named_key(k.name).name, k.name);
    EXPECT_EQ(key.name(), k.name);
    EXPECT_FALSE(k.label.empty());
    EXPECT_FALSE(k.spoken.empty());
    EXPECT_EQ(key_label(key), k.label);
    // The number the browser's side passes.
    EXPECT_EQ(Key::from_code(key.code()), key);
    // The key script: {TOKEN} is the key, and the key is written {TOKEN}; F9 and Pause are
    // the script's pause steps.
    if (!k.script.empty()) {
      EXPECT_TRUE(scripts.insert(k.script).second) << "two keys named " << k.script;
      EXPECT_EQ(key_from_script(k.script), k.name);
      EXPECT_EQ(key_script_text(key), "{" + std::string(k.script) + "}");
      const auto steps = parse_key_script(key_script_text(key));
      ASSERT_TRUE(steps.ok()) << steps.error();
      ASSERT_EQ(steps->size(), 1u);
      if (k.name == Key::F9 || k.name == Key::Pause) {
        EXPECT_EQ((*steps)[0].kind, ScriptStep::Kind::Pause);
      } else {
        EXPECT_EQ((*steps)[0].key, key);
      }
    }
    // The PC's extended code names the same key ({EXT c}); the control characters are not
    // extended keys.
    if (key.is_extended() && k.pc_code != 0) {
      EXPECT_EQ(Key::extended(k.pc_code), key);
      EXPECT_EQ(scripted_key("{EXT " + std::string(1, k.pc_code) + "}"), key);
    }
    EXPECT_NE(k.usb_usage, 0);
    EXPECT_TRUE(usages.insert(k.usb_usage).second) << "usage " << k.usb_usage << " twice";
    if (k.keypad_usage != 0) {
      EXPECT_TRUE(usages.insert(k.keypad_usage).second);
    }
    if (!k.browser.empty()) {
      EXPECT_TRUE(browsers.insert(k.browser).second);
    }
  }
}

TEST(KeyTable, OtherKeysRoundTripThroughTheScriptAndTheBrowsersNumber) {
  const Key keys[] = {Key::of('a'),       Key::of('A'),      Key::of('+'),
                      Key::of(' '),       Key::of('{'),      Key::of('}'),
                      Key::pick(0),       Key::pick(9),      Key::pick(Key::kMaxEntry),
                      Key::wheel(-1),     Key::wheel(1),     Key::extended('Z'),
                      Key::extended('h'), Key::extended(';')};
  std::set<int> codes;
  for (const Key key : keys) {
    SCOPED_TRACE(key_script_text(key));
    EXPECT_TRUE(key);
    EXPECT_EQ(scripted_key(key_script_text(key)), key);
    EXPECT_EQ(Key::from_code(key.code()), key);
    EXPECT_TRUE(codes.insert(key.code()).second) << "two keys with one number";
  }
  // {EXT ;} is F1 itself, so that the host answers it as it answers F1.
  EXPECT_EQ(Key::extended(';'), Key::F1);
  // No key, and numbers that are no key.
  EXPECT_FALSE(Key());
  EXPECT_EQ(Key().code(), 0);
  for (const int code :
       {0, -1, 13, 31, 256 + static_cast<int>(key_table().size()), 768 + 128, 1026, 1 << 20})
    EXPECT_FALSE(Key::from_code(code)) << code;
}

TEST(Keys, AsThePagesCompareThem) {
  struct Case {
    Key key;
    Key upper;
    bool extended;
    bool leaves;
  };
  const Case cases[] = {
      {Key::of('m'), Key::of('M'), false, true},
      {Key::of('M'), Key::of('M'), false, true},
      {Key::Escape, Key::Escape, false, true},
      // The right arrow's code is M, and it never leaves.
      {Key::Right, Key::Right, true, false},
      {Key::extended('M'), Key::Right, true, false},
      // An extended code in lower case is its capital's key once upper-cased.
      {Key::extended('h'), Key::Up, true, false},
      {Key::extended('p'), Key::Down, true, false},
      {Key::extended('z'), Key::extended('Z'), true, false},
      {Key::extended('Z'), Key::extended('Z'), true, false},
      {Key::of('+'), Key::of('+'), false, false},
      {Key::of('q'), Key::of('Q'), false, false},
      {Key::Enter, Key::Enter, false, false},
      {Key::Tab, Key::Tab, false, false},
      {Key::Up, Key::Up, true, false},
      {Key::F1, Key::F1, true, false},
      {Key::pick(3), Key::pick(3), false, false},
      {Key::wheel(1), Key::wheel(1), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(key_script_text(c.key));
    EXPECT_EQ(c.key.upper(), c.upper);
    EXPECT_EQ(c.key.is_extended(), c.extended);
    EXPECT_EQ(is_leave_key(c.key), c.leaves);
  }
  // Symbols compare exactly, letters in either case.
  EXPECT_TRUE(Key::of('+').is_char('+'));
  EXPECT_FALSE(Key::of('=').is_char('+'));
  EXPECT_TRUE(Key::of('c').is_letter('C'));
  EXPECT_FALSE(Key::of('c').is_char('C'));
  EXPECT_FALSE(Key::extended('c').is_letter('C'));
  EXPECT_EQ(Key(Key::Up).character(), 0);
  EXPECT_EQ(Key::pick(4).picked(), 4);
  EXPECT_EQ(Key::wheel(-3).wheel_steps(), -1);
  EXPECT_TRUE(Key::wheel(1).is_pointer());
  EXPECT_FALSE(Key::of('1').is_pointer());
}

TEST(Keys, LabelsAsPrintedAndSpoken) {
  const struct {
    Key key;
    const char* label;
    const char* spoken;
  } cases[] = {
      {Key::Up, "\u2191", "up arrow"}, {Key::Escape, "Esc", "Escape"},
      {Key::Enter, "Enter", "Enter"},  {Key::of(' '), "Space", "Space"},
      {Key::of('+'), "+", "plus"},     {Key::of('/'), "/", "slash"},
      {Key::of('M'), "M", "M"},        {Key::of('7'), "7", "7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_label(c.key), c.label);
    EXPECT_EQ(spoken_key_label(c.key), c.spoken);
  }
}

}  // namespace
}  // namespace voltwise
