// What both fuzz targets do with a loaded font: generate into memory and check the file.
#ifndef AMBREL_FUZZ_GENERATE_H
#define AMBREL_FUZZ_GENERATE_H

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "ambrel.h"
#include "output.h"
#include "truetype.h"

namespace fuzz {

// Whether `text` holds a number that is not finite as "%g" writes it: "nan", "-nan", "inf",
// "-inf" standing alone between the separators of the output formats.
inline bool holdsNonFiniteNumber(const std::string& text) {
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

// Runs generation as the driver does, into memory. A file with a number that is not finite is
// a finding: the run stops with a report, as a sanitizer would.
inline void generateAndCheck(TTFont& font, const AmbrelOptions& options) {
    std::ostringstream out;
    const uint16_t status = OutputObjects(out, font, options);
    if (status != ERR_NONE && status != ERR_TRIANGULATE && status != ERR_OUT_OF_MEMORY) {
        std::fprintf(stderr, "OutputObjects returned the unexpected status %u\n", unsigned{status});
        std::abort();
    }
    if (status != ERR_NONE && !out.str().empty()) {
        std::fprintf(stderr, "OutputObjects failed with status %u but wrote %zu bytes\n",
                     unsigned{status}, out.str().size());
        std::abort();
    }
    if (holdsNonFiniteNumber(out.str())) {
        std::fprintf(stderr, "the generated file holds a number that is not finite:\n%s\n",
                     out.str().substr(0, 4000).c_str());
        std::abort();
    }
}

}  // namespace fuzz

#endif
