// glyphhash: builds every character of a range of a font as a single glyph at the origin and
// prints one line per character: its code, the builders' status and the hash of the POV file
// written at 17 digits. The fixtures under tests/fixtures/exact_path were recorded with it.
//
// Usage: glyphhash FONTFILE FIRST LAST [FIRST LAST ...] -- [OPTION-WORD ...]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "parse.h"
#include "support/glyph_file.h"
#include "truetype.h"

int main(int argc, char** argv) {
    std::vector<std::pair<long, long>> ranges;
    int i = 2;
    for (; i + 1 < argc && std::string(argv[i]) != "--"; i += 2) {
        ranges.emplace_back(std::strtol(argv[i], nullptr, 10), std::strtol(argv[i + 1], nullptr, 10));
    }
    if (argc < 2 || ranges.empty() || i >= argc || std::string(argv[i]) != "--") {
        std::fprintf(stderr, "usage: glyphhash FONTFILE FIRST LAST [FIRST LAST ...] -- [WORD ...]\n");
        return 2;
    }
    std::vector<std::string> words(argv + i + 1, argv + argc);
    AmbrelOptions options;
    options.verbose = 0;
    options.outputFormat = POV;
    int errorCode = 0, errorIndex = 0;
    if (!ParseOptions(words, options, errorCode, errorIndex)) {
        std::fprintf(stderr, "bad option word %d\n", errorIndex);
        return 2;
    }
    TTFont font(argv[1], "", MS);
    if (font.status != ERR_NONE) {
        std::fprintf(stderr, "font status %u\n", font.status);
        return 1;
    }
    for (const auto& [first, last] : ranges) {
        for (long code = first; code <= last; ++code) {
            uint16_t status = ERR_NONE;
            const std::string file =
                glyphfile::Write(font, static_cast<uint16_t>(code), options, status);
            std::printf("%ld %u %s\n", code, status, glyphfile::Hash(file).c_str());
        }
    }
    return 0;
}
