/*
 * Turns single-precision values into display text and back, and rounds the values that the inline
 * to_integer passes on. number_text rounds once through snprintf and then rearranges the digits it
 * got, while numeric_value first gathers an acceptable prefix and only then hands it to strtod.
 * The functions keep no state and do not call one another.
 */
#include "common/numbers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace voltwise {

std::string number_text(float value) {
  if (std::isnan(value)) return " NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : " Inf";
  if (value == 0.0f) return " 0";
  std::string out = value < 0 ? "-" : " ";
  // Seven significant digits, as single precision carries.
  char buf[32];
  // The layout is fixed: a digit at 0, the point at 1, six digits from 2, the exponent's sign at
  // 9. Rounding happens here, before the exponent is read, so a carry into the next power of ten
  // is already counted.
  std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(std::fabs(value)));
  // buf: d.dddddde[+-]xx
  std::string digits;
  digits += buf[0];
  digits.append(buf + 2, 6);
  const int exponent = std::atoi(buf + 9);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());
  // A fraction stays in fixed form while its leading zeros and digits together need at most seven
  // places: .0001234 needs 3 + 4 and stays, .00012345 needs 3 + 5 and becomes 1.2345E-04.
  const bool fixed = (exponent >= 0 && exponent < 7) || (exponent < 0 && (-exponent - 1) + n <= 7);
  if (fixed) {
    if (exponent >= 0) {
      if (n <= exponent + 1) {
        out += digits + std::string(static_cast<std::size_t>(exponent + 1 - n), '0');
      } else {
        out += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
               digits.substr(static_cast<std::size_t>(exponent + 1));
      }
    } else {
      out += "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return out;
  }
  out += digits.substr(0, 1);
  if (n > 1) out += "." + digits.substr(1);
  char exp[16];
  std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return out + exp;
}

float numeric_value(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') s += c;
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h')) {
    unsigned long v = 0;
    for (std::size_t i = 2; i < s.size(); ++i) {
      const char c = s[i];
      int d = -1;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      if (d < 0) break;
      // The mask keeps the last four hex digits, so &H12345 reads as &H2345 and v cannot overflow.
      v = ((v << 4) | static_cast<unsigned long>(d)) & 0xFFFFu;
    }
    // Hexadecimal constants are 16-bit signed: &HFFFF is -1.
    return static_cast<float>(v > 0x7FFF ? static_cast<long>(v) - 0x10000 : static_cast<long>(v));
  }
  // Take the longest prefix of the form [sign] digits [. digits] [E|D [sign] digits].
  std::size_t i = 0;
  std::string num;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) num += s[i++];
  bool any_digit = false;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    num += s[i++];
    any_digit = true;
  }
  if (i < s.size() && s[i] == '.') {
    num += s[i++];
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      num += s[i++];
      any_digit = true;
    }
  }
  if (!any_digit) return 0.0f;
  // An exponent letter without digits is dropped, so 5E reads as 5. D is rewritten as e because
  // strtod does not know it.
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    std::string exp = "e";
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp += s[j++];
    bool exp_digit = false;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
      exp += s[j++];
      exp_digit = true;
    }
    if (exp_digit) num += exp;
  }
  const double d = std::strtod(num.c_str(), nullptr);
  // Values too large for a float saturate: 1E99 gives the largest float, not infinity.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
    return d < 0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
  return static_cast<float>(d);
}

int to_integer_far(float value) {
  if (std::isnan(value)) return 0;
  const float r = std::nearbyint(value);  // the default rounding mode rounds halves to even
  // 2147483520 is the largest float below 2^31; clamping from there on keeps the cast below within
  // int, as an out-of-range cast is undefined.
  if (r >= 2147483520.0f) return std::numeric_limits<int>::max();
  if (r <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

}  // namespace voltwise
