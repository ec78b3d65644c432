// Fuzz target: a font file image of arbitrary bytes is decoded and, when it loads, a character
// and a short string are generated from it in every output format.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "generate.h"

namespace {

// One run per format, each with other settings, so that every writer and the builders' main
// branches (bevels of both kinds, cuts, flat and smooth triangles, alignments) see the font.
void configure(AmbrelOptions& o, uint16_t format) {
    o.verbose = 0;
    o.outputFormat = format;
    switch (format) {
        case RAW:
            o.triangleType = FLAT;
            break;
        case POV:
            o.stringCodes = {'A', 'V', 'o', 0xE9};
            o.bevelType = ROUND;
            o.frontFaceCut = o.backFaceCut = o.frontSideCut = o.backSideCut = 0.02;
            break;
        case RIB:
            o.stringCodes = {'g', '&', '8'};
            o.xPosition = LEFT;
            o.yPosition = BASELINE;
            o.zPosition = BACK;
            o.frontSideCut = 0.01;
            break;
        case DXF:
            o.charCode = 0;  // the missing-character glyph, or whatever the map makes of code 0
            o.frontFaceCut = 0.03;
            o.resolution = 1;
            break;
        case VIVID:
            o.stringCodes = {'W', 'i', 0x141};
            o.bevelType = ROUND;
            o.backSideCut = 0.015;
            o.zPosition = FRONT;
            o.yPosition = TOP;
            break;
        case RAD:
            o.charCode = 'B';
            o.triangleType = FLAT;
            o.frontBevelOn = 0;
            o.frontFaceCut = 0.01;
            o.precision = 17;
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image(data, data + size);
    TTFont font(image, 3, 1, 1033);
    // A font without a usable Microsoft Unicode map is tried with the Macintosh Roman one.
    if (font.status == ERR_ENCODING_MISSING || font.status == ERR_BAD_ENCODING) font = TTFont(image, 1, 0, 0);
    if (font.status != ERR_NONE) return 0;
    for (uint16_t format : {RAW, POV, RIB, DXF, VIVID, RAD}) {
        AmbrelOptions options;
        configure(options, format);
        fuzz::generateAndCheck(font, options);
    }
    return 0;
}
