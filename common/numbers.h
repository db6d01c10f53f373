// Numbers as the pages show and read them: single precision, the number form, rounding.
#pragma once

#include <string>
#include <string_view>

namespace voltwise {

// The number form: "-" or a blank, up to 7 significant digits, no zero before the point (" .5"),
// no point for whole numbers (" 7"); exponent form ("1E+07") only where fixed form needs more.
std::string number_text(float value);

// The numeric value of a text: blanks skipped; sign, digits, point, exponent, or "&H" and hex
// digits ("&H378" is 888), read up to any other character; 0 if there is no number.
float numeric_value(std::string_view text);

// The rounding of to_integer beyond 2^22 and for NaN.
int to_integer_far(float value);

// Conversion to a whole number: nearest, halves to even (2.5 -> 2, 3.5 -> 4).
inline int to_integer(float value) {
  // Pages round coordinates this way hundreds of thousands of times a second. Below 2^22 adding
  // and taking away 1.5 * 2^23 leaves the value rounded to a whole number, halves to even, as
  // the default rounding mode does, without a library call.
  if (value < 4194304.0f && value > -4194304.0f) {
    constexpr float kMagic = 12582912.0f;
    return static_cast<int>((value + kMagic) - kMagic);
  }
  return to_integer_far(value);
}

}  // namespace voltwise
