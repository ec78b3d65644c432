// A check on written files shared by the damaged-font test and the fuzz targets.
#ifndef AMBREL_TESTS_SUPPORT_NON_FINITE_H
#define AMBREL_TESTS_SUPPORT_NON_FINITE_H

#include <algorithm>
#include <cctype>
#include <string>

// Whether `text` holds a number written as "nan" or "inf" (with or without a sign), standing
// alone between the separators of the output formats.
inline bool HoldsNonFiniteNumber(const std::string& text) {
    const std::string separators = " \t\r\n,<>[]{}()\"";
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t end = std::min(text.find_first_of(separators, begin), text.size());
        std::string token = text.substr(begin, end - begin);
        if (!token.empty() && (token[0] == '-' || token[0] == '+')) token.erase(0, 1);
        for (char& c : token) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (token == "nan" || token == "inf" || token == "infinity") return true;
        begin = end + 1;
    }
    return false;
}

#endif
