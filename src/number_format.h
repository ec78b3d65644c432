// Numbers as text: exactly C's "%.*g" for doubles (without the C library's locale, and quickly
// for the common precisions) and plain decimal integers.
#ifndef AMBREL_NUMBER_FORMAT_H
#define AMBREL_NUMBER_FORMAT_H

#include <cstddef>
#include <string>

// The longest "%.*g" text of any finite double at any precision: a sign, the 767 significant
// digits of the longest exact expansion (a subnormal), the point and "e-308". Trailing zeros are
// always dropped, so no precision makes the text longer than the exact value.
constexpr size_t LONGEST_NUMBER = 1 + 767 + 1 + 5;

// Long enough for any 64-bit integer with its sign.
constexpr size_t LONGEST_INTEGER = 24;

// Writes the decimal text of value at `out`, which has room for LONGEST_INTEGER characters, and
// answers its end.
char* FormatInteger(char* out, long long value);

// Writes the "%.*g" text of value at `out`, which has room for LONGEST_NUMBER characters, and
// answers its end.
char* FormatNumber(char* out, double value, int digits);

// Appends `value` formatted exactly as C's "%.*g" with `precision` significant digits
// (6 when precision is 0).
void AppendNumber(std::string& text, double value, int precision);

#endif
