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
#include "support/non_finite.h"
#include "truetype.h"

namespace fuzz {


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
    if (HoldsNonFiniteNumber(out.str())) {
        std::fprintf(stderr, "the generated file holds a number that is not finite:\n%s\n",
                     out.str().substr(0, 4000).c_str());
        std::abort();
    }
}

}  // namespace fuzz

#endif
