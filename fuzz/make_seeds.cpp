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

// Glyphs whose contours a renderer fills as one region, on the codes the font target generates:
// two overlapping squares ('A', 'g'), a figure eight ('8'), a ring run the wrong way round ('o')
// and a hole touching its outline ('B').
FontDef overlaps() {
    FontDef f = sampleFont();
    GlyphDef squares;
    squares.contours = {{{0, 0}, {0, 400}, {400, 400}, {400, 0}},
                        {{200, 200}, {200, 600}, {600, 600}, {600, 200}}};
    GlyphDef eight;
    eight.contours = {{{0, 0}, {0, 600}, {500, 0}, {500, 600}}};
    GlyphDef reversed;
    reversed.contours = {{{0, 0}, {600, 0}, {600, 600}, {0, 600}},
                         {{200, 200}, {200, 400}, {400, 400}, {400, 200}}};
    GlyphDef touching;
    touching.contours = {{{0, 0}, {0, 600}, {600, 600}, {600, 0}},
                         {{300, 0}, {450, 150, false}, {300, 300}, {150, 150}}};
    f.glyphs.insert(f.glyphs.end(), {squares, eight, reversed, touching});
    f.metrics.insert(f.metrics.end(), {{650, 0}, {550, 0}, {650, 0}, {650, 0}});
    f.codes['A'] = 3;
    f.codes['g'] = 3;
    f.codes['8'] = 4;
    f.codes['o'] = 5;
    f.codes['B'] = 6;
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
        {"overlaps.ttf", overlaps().build()},
    };
    for (const auto& [name, bytes] : seeds) writeFile(dir + "/" + name, bytes);
    return 0;
}
