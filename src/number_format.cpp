#include "number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Exact powers of ten, 10^0 to 10^22: every one of them is a double.
constexpr double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr uint64_t INTEGER_POWERS_OF_TEN[] = {1,
                                              10,
                                              100,
                                              1000,
                                              10000,
                                              100000,
                                              1000000,
                                              10000000,
                                              100000000,
                                              1000000000,
                                              10000000000,
                                              100000000000,
                                              1000000000000,
                                              10000000000000,
                                              100000000000000,
                                              1000000000000000};

// The scaled value s of a positive normal double `a`: a times one exact power of ten, between
// 10^(digits-1) and 10^digits, with the decimal exponent of `a`; false where no power within
// reach brings it there in three tries.
//
// The value is scaled in a single rounded multiplication or division, so s is off by at most
// s / 2^53. Rounding s to the nearest integer then gives the digits of the exactly rounded value
// unless s lies that close to a half (see roundScaled).
bool scaleToDigits(double a, uint64_t bits, int digits, double& s, int& exponent) {
    const int biased = static_cast<int>(bits >> 52);
    // About (biased - 1023) * log10(2): the decimal exponent, or one off it.
    exponent = ((biased - 1023) * 78913) >> 18;
    const double lowest = EXACT_POWERS_OF_TEN[digits - 1];
    const double highest = EXACT_POWERS_OF_TEN[digits];
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int scale = digits - 1 - exponent;
        if (scale > 22 || scale < -22) return false;
        s = scale >= 0 ? a * EXACT_POWERS_OF_TEN[scale] : a / EXACT_POWERS_OF_TEN[-scale];
        if (s < lowest) {
            --exponent;
        } else if (s >= highest) {
            ++exponent;
        } else {
            return true;
        }
    }
    return false;
}

// The `digits` significant figures of the scaled value s rounded to the nearest integer, the
// exponent moved on where 9.99... rounds up into the next decade; false where s lies too close to
// a half for its rounding to be sure (exact ties included).
bool roundScaled(double s, int digits, uint64_t& rounded, int& exponent) {
    const uint64_t whole = static_cast<uint64_t>(s);                // s is positive
    const double fraction = s - static_cast<double>(whole);  // exact: s is below 2^53
    const double offHalf = fraction - 0.5;
    if ((offHalf < 0 ? -offHalf : offHalf) <= s * 0x1p-52) return false;
    rounded = whole + (fraction > 0.5 ? 1 : 0);
    if (rounded == INTEGER_POWERS_OF_TEN[digits]) {
        rounded = INTEGER_POWERS_OF_TEN[digits - 1];
        ++exponent;
    }
    return true;
}

// The figures of `rounded`, `digits` of them, written to `figures`; answers how many stay once
// the trailing zeros are dropped (at least one).
int significantFigures(uint64_t rounded, int digits, char* figures) {
    for (int i = digits - 1; i >= 0; --i) {
        figures[i] = static_cast<char>('0' + rounded % 10);
        rounded /= 10;
    }
    int kept = digits;
    while (kept > 1 && figures[kept - 1] == '0') --kept;
    return kept;
}

// "123.45", "0.00123": the form of "%g" for decimal exponents from -4 to below the precision.
char* writePositional(char* p, const char* figures, int kept, int exponent) {
    if (exponent >= 0) {
        const int integerFigures = exponent + 1;
        for (int i = 0; i < integerFigures; ++i) *p++ = i < kept ? figures[i] : '0';
        if (kept > integerFigures) {
            *p++ = '.';
            for (int i = integerFigures; i < kept; ++i) *p++ = figures[i];
        }
        return p;
    }
    *p++ = '0';
    *p++ = '.';
    for (int i = 0; i < -exponent - 1; ++i) *p++ = '0';
    for (int i = 0; i < kept; ++i) *p++ = figures[i];
    return p;
}

// "1.2345e+07", "1e-05": the form of "%g" for every other exponent, with at least two exponent
// digits.
char* writeExponential(char* p, const char* figures, int kept, int exponent) {
    *p++ = figures[0];
    if (kept > 1) {
        *p++ = '.';
        for (int i = 1; i < kept; ++i) *p++ = figures[i];
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude >= 100) *p++ = static_cast<char>('0' + magnitude / 100);
    *p++ = static_cast<char>('0' + magnitude / 10 % 10);
    *p++ = static_cast<char>('0' + magnitude % 10);
    return p;
}

// The "%.*g" text of value for 1 to 15 significant digits, written at `out` (which has room for
// 32 characters); answers the end of the text, or null where the quick way cannot be sure of the
// rounding and the exact formatter has to do the work.
char* quickGeneral(char* out, double value, int digits) {
    if (digits < 1 || digits > 15 || !(value - value == 0)) return nullptr;  // not finite
    char* p = out;
    if (std::signbit(value)) *p++ = '-';
    const double a = value < 0 ? -value : (value == 0 ? 0.0 : value);
    if (a == 0) {
        *p++ = '0';
        return p;
    }
    uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    if ((bits >> 52) == 0) return nullptr;  // subnormal
    double s = 0;
    int exponent = 0;
    uint64_t rounded = 0;
    if (!scaleToDigits(a, bits, digits, s, exponent) || !roundScaled(s, digits, rounded, exponent))
        return nullptr;
    char figures[16];
    const int kept = significantFigures(rounded, digits, figures);
    if (exponent >= -4 && exponent < digits) return writePositional(p, figures, kept, exponent);
    return writeExponential(p, figures, kept, exponent);
}

}  // namespace

char* FormatInteger(char* out, long long value) {
    std::to_chars_result result = std::to_chars(out, out + LONGEST_INTEGER, value);
    return result.ec == std::errc() ? result.ptr : out;
}

char* FormatNumber(char* out, double value, int digits) {
    if (char* end = quickGeneral(out, value, digits)) return end;
    std::to_chars_result result =
        std::to_chars(out, out + LONGEST_NUMBER, value, std::chars_format::general, digits);
    if (result.ec == std::errc()) return result.ptr;
    // Not reached for a double; the C formatter with a buffer of its own measure keeps the text
    // exact should a library ever need more room (up to the room there is).
    int length = std::snprintf(nullptr, 0, "%.*g", digits, value);
    if (length <= 0) return out;
    std::vector<char> wide(static_cast<size_t>(length) + 1);
    std::snprintf(wide.data(), wide.size(), "%.*g", digits, value);
    const size_t kept = std::min(static_cast<size_t>(length), LONGEST_NUMBER);
    std::memcpy(out, wide.data(), kept);
    return out + kept;
}

void AppendNumber(std::string& text, double value, int precision) {
    char buffer[LONGEST_NUMBER];
    text.append(buffer, FormatNumber(buffer, value, precision > 0 ? precision : 6));
}
