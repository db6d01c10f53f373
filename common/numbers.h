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

// Conversion to a whole number: nearest, halves to even (2.5 -> 2, 3.5 -> 4).
int to_integer(float value);

}  // namespace voltwise
