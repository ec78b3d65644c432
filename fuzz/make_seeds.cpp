// Writes the generated seeds of the font target: the fixture fonts the tests assemble, each a
// small complete font of another shape. Usage: make_seeds DIRECTORY
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/font_builder.h"

using namespace fontbuild;

namespace {

// The sample font with a composite glyph mapped to 'B' (the box, and a mirrored, half-size copy
// of the ring to its right), in long loca offsets.
FontDef withComposite() {
    FontDef f = sampleFont();
    f.head.indexToLocFormat = 1;
    ComponentDef box;
    box.glyphIndex = 0;
    ComponentDef ring;
    ring.glyphIndex = 2;
    ring.argument1 = 800;
    ring.xx = -0.5;
    ring.yy = 0.5;
    f.glyphs.push_back(compositeGlyph({box, ring}, 0, 0, 800, 700));
    f.metrics.push_back({800, 0});
    f.codes['B'] = 3;
    return f;
}

// Only a Macintosh Roman map, in format 0, and metrics shared through the short hmtx form.
FontBuilder macintoshOnly() {
    FontDef f = sampleFont();
    f.numberOfHMetrics = 1;
    f.extraLeftSideBearings = {0, 50};
    FontBuilder b = f.builder();
    b.set("cmap", cmapTable({{1, 0, cmapFormat0({{' ', 1}, {'A', 2}, {'B', 0}}), {}}}));
    return b;
}

// Curves without on-curve points between them, and a contour of a single point.
FontDef curves() {
    FontDef f = sampleFont();
    GlyphDef round;
    round.contours = {{{0, 300, false}, {300, 600, false}, {600, 300, false}, {300, 0, false}},
                      {{300, 300}}};
    f.glyphs.push_back(round);
    f.metrics.push_back({650, 20});
    f.codes['o'] = 3;
    f.codes['g'] = 3;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIRECTORY\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"sample.ttf", sampleFont().build()},
        {"composite.ttf", withComposite().build()},
        {"macintosh.ttf", macintoshOnly().build()},
        {"curves.ttf", curves().build()},
    };
    for (const auto& [name, bytes] : seeds) writeFile(dir + "/" + name, bytes);
    return 0;
}
