#include "layout.h"

#include <algorithm>
#include <new>
#include <set>

#include "parse.h"
#include "shaping.h"
#include "text_input.h"

namespace {

constexpr uint32_t LINE_FEED = 0x0A;
constexpr uint32_t CARRIAGE_RETURN = 0x0D;

// A font value in design units as a length in em units. Every metric is converted on its own
// before it takes part in a sum, so that the sums do not depend on the font's scale.
double emUnits(double designUnits, const TTFont& font) { return designUnits / font.unitsPerEm; }

// The horizontal metrics a character is laid out with, in design units; all 0 when the font has
// no glyph to draw it with.
class CharacterMetrics {
public:
    uint16_t advanceWidth = 0;
    int16_t leftSideBearing = 0;
    int16_t rightSideBearing = 0;
};

CharacterMetrics characterMetrics(TTFont& font, uint16_t code) {
    CharacterMetrics metrics;
    if (const GLYPH* glyph = font.Glyph(code)) {
        metrics.advanceWidth = glyph->advanceWidth;
        metrics.leftSideBearing = glyph->leftSideBearing;
        metrics.rightSideBearing = glyph->rightSideBearing;
    }
    return metrics;
}

// One line of the text: the characters begin .. end-1 (its break not included).
class LineSpan {
public:
    size_t begin = 0;
    size_t end = 0;
};

// Splits the text at each line feed; a carriage return just before a line feed belongs to the
// break.
template <typename Code>
std::vector<LineSpan> splitLines(const std::vector<Code>& codes) {
    std::vector<LineSpan> lines;
    size_t begin = 0;
    for (size_t i = 0; i <= codes.size(); ++i) {
        if (i < codes.size() && codes[i] != LINE_FEED) continue;
        size_t end = i;
        if (i < codes.size() && end > begin && codes[end - 1] == CARRIAGE_RETURN) --end;
        lines.push_back({begin, end});
        begin = i + 1;
    }
    return lines;
}

// A line's extent in its own coordinates (pen starting at 0 on its baseline); `inked` is false
// for a line with nothing in it.
class LineExtent {
public:
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    bool inked = false;
};

// A glyph of a shaped line and its place relative to the line's origin.
class LineGlyph {
public:
    uint32_t code = 0;
    uint16_t glyph = 0;
    uint32_t firstChar = 0, charCount = 0;
    double x = 0, y = 0;
};

// One laid out line: its characters, its extent and, when shaped, its glyphs. An unshaped line
// keeps no glyphs: its pen is summed again from the line's start once the alignment is known,
// so that the pen's sums keep their order.
class Line {
public:
    LineSpan span;
    LineExtent extent;
    bool shaped = false;
    std::vector<LineGlyph> glyphs;
};

// A character of an unshaped line and the steps the pen takes after it, in em units. No kerning
// pairs the line's last character with anything, nor does tracking follow it.
class UnshapedStep {
public:
    uint16_t glyph = 0;
    double advance = 0;
    double kerning = 0;
    double tracking = 0;
};

UnshapedStep unshapedStep(TTFont& font, const std::vector<uint16_t>& codes, size_t i,
                          LineSpan span, double tracking) {
    UnshapedStep step;
    step.glyph = font.getGlyphIndex(codes[i]);
    step.advance = emUnits(characterMetrics(font, codes[i]).advanceWidth, font);
    if (i + 1 < span.end) {
        step.kerning = emUnits(font.Kerning(step.glyph, font.getGlyphIndex(codes[i + 1])), font);
        step.tracking = tracking;
    }
    return step;
}

// Adds a step to a pen or a width, in the order the layout has always summed them.
void advance(double& pen, const UnshapedStep& step) {
    pen += step.advance;
    pen += step.kerning;
    if (step.tracking != 0) pen += step.tracking;
}

// A line of the font's own layout: advance widths and kerning pairs. It reaches from the first
// character's left side bearing to the pen's end less the last character's right side bearing,
// and vertically over every glyph's box.
Line unshapedLine(TTFont& font, const std::vector<uint16_t>& codes, LineSpan span,
                  double tracking) {
    Line line;
    line.span = span;
    if (span.begin == span.end) return line;
    LineExtent& extent = line.extent;
    extent.inked = true;
    const uint16_t first = font.getGlyphIndex(codes[span.begin]);
    extent.xMin = emUnits(characterMetrics(font, codes[span.begin]).leftSideBearing, font);
    extent.yMin = emUnits(font.GlyphYMin(first), font);
    extent.yMax = emUnits(font.GlyphYMax(first), font);
    double width = 0;
    for (size_t i = span.begin; i < span.end; ++i) {
        const UnshapedStep step = unshapedStep(font, codes, i, span, tracking);
        advance(width, step);
        const double yMin = emUnits(font.GlyphYMin(step.glyph), font);
        const double yMax = emUnits(font.GlyphYMax(step.glyph), font);
        if (yMin < extent.yMin) extent.yMin = yMin;
        if (yMax > extent.yMax) extent.yMax = yMax;
    }
    const int16_t lastBearing = characterMetrics(font, codes[span.end - 1]).rightSideBearing;
    extent.xMax = width - emUnits(lastBearing, font);
    return line;
}

// Widens the extent by a glyph's box placed at (x, y); glyphs without an outline add nothing.
void inkGlyph(const TTFont& font, uint16_t glyph, double x, double y, LineExtent& extent) {
    if (font.NumContours(glyph) <= 0) return;
    const double xMin = x + emUnits(font.GlyphXMin(glyph), font);
    const double xMax = x + emUnits(font.GlyphXMax(glyph), font);
    const double yMin = y + emUnits(font.GlyphYMin(glyph), font);
    const double yMax = y + emUnits(font.GlyphYMax(glyph), font);
    if (!extent.inked) {
        extent = {xMin, xMax, yMin, yMax, true};
        return;
    }
    extent.xMin = std::min(extent.xMin, xMin);
    extent.xMax = std::max(extent.xMax, xMax);
    extent.yMin = std::min(extent.yMin, yMin);
    extent.yMax = std::max(extent.yMax, yMax);
}

// A shaped line: HarfBuzz's positions converted to em, tracking after every cluster but the
// last (along the line's direction), and the extent over the glyphs' boxes.
uint16_t shapedLine(const TTFont& font, hb_font_t* shaper, const ShapingSettings& settings,
                    const std::vector<uint32_t>& characters, LineSpan span, double tracking,
                    Line& line) {
    line.shaped = true;
    line.span = span;
    std::vector<ShapedGlyph> shaped;
    const uint16_t status = ShapeLine(shaper, characters.data() + span.begin,
                                      span.end - span.begin, settings, shaped);
    if (status != ERR_NONE) return status;
    const bool vertical = settings.direction == TTB || settings.direction == BTT;
    const double trackingStep = settings.direction == TTB ? -tracking : tracking;
    double trackingOffset = 0;
    bool firstCluster = true;
    line.glyphs.resize(shaped.size());
    for (size_t i = 0; i < shaped.size(); ++i) {
        const ShapedGlyph& glyph = shaped[i];
        if (glyph.clusterLength > 0 && !firstCluster) trackingOffset += trackingStep;
        if (glyph.clusterLength > 0) firstCluster = false;
        LineGlyph& placed = line.glyphs[i];
        placed.glyph = glyph.glyph;
        placed.code = characters[span.begin + glyph.cluster];
        placed.firstChar = static_cast<uint32_t>(span.begin + glyph.cluster);
        placed.charCount = glyph.clusterLength;
        placed.x = emUnits(static_cast<double>(glyph.x), font);
        placed.y = emUnits(static_cast<double>(glyph.y), font);
        if (vertical) {
            placed.y += trackingOffset;
        } else {
            placed.x += trackingOffset;
        }
        inkGlyph(font, placed.glyph, placed.x, placed.y, line.extent);
    }
    return ERR_NONE;
}

// The characters the font has no glyph for, each once, in order of appearance.
std::vector<uint32_t> missingCharacters(hb_font_t* shaper, const std::vector<uint32_t>& text) {
    std::vector<uint32_t> missing;
    std::set<uint32_t> named;
    for (uint32_t code : text) {
        if (DrawsNothing(code) || FontHasGlyph(shaper, code)) continue;
        if (named.insert(code).second) missing.push_back(code);
    }
    return missing;
}

double horizontalOffset(uint16_t xPosition, double xMin, double xMax) {
    if (xPosition == LEFT) return -xMin;
    if (xPosition == CENTER) return -(xMin + xMax) / 2;
    return -xMax;
}

double verticalOffset(uint16_t yPosition, const BOUNDINGBOX& box) {
    if (yPosition == BOTTOM) return -box.yMin;
    if (yPosition == BASELINE) return 0;
    if (yPosition == CENTER) return -(box.yMin + box.yMax) / 2;
    return -box.yMax;
}

// Where each line's origin lies before the vertical alignment: line i's baseline is i line
// steps below the first (columns i steps to the left of the first for vertical text). The first
// line's origin is 0 itself, so that one line keeps the sums of a single line exactly.
class LineOrigin {
public:
    double x = 0;
    double y = 0;
};

double lineStep(const TTFont& font, const AmbrelOptions& options) {
    const double height =
        emUnits(font.ascender, font) - emUnits(font.descender, font) + emUnits(font.lineGap, font);
    return options.lineSpacing * height;
}

// Adds a line's extent, moved by (dx, dy), to the block's box; the first inked line starts it.
void extendBox(const LineExtent& extent, double dx, double dy, bool moveY, bool& started,
               BOUNDINGBOX& box) {
    if (!extent.inked) return;
    const double xMin = extent.xMin + dx;
    const double xMax = extent.xMax + dx;
    const double yMin = moveY ? extent.yMin + dy : extent.yMin;
    const double yMax = moveY ? extent.yMax + dy : extent.yMax;
    if (!started) {
        box.xMin = xMin;
        box.xMax = xMax;
        box.yMin = yMin;
        box.yMax = yMax;
        started = true;
        return;
    }
    box.xMin = std::min(box.xMin, xMin);
    box.xMax = std::max(box.xMax, xMax);
    box.yMin = std::min(box.yMin, yMin);
    box.yMax = std::max(box.yMax, yMax);
}

// Places the laid out lines: each horizontal line aligned by xpos on its own (vertical columns
// as one block), the block by ypos, and every glyph at its pen.
void placeLines(const std::vector<Line>& lines, TTFont& font, const AmbrelOptions& options,
                TextLayout& layout) {
    const std::vector<uint16_t>& codes = options.stringCodes;
    const bool vertical = options.shaping && (options.direction == TTB || options.direction == BTT);
    const double lineDistance = lineStep(font, options);
    std::vector<LineOrigin> origins(lines.size());
    bool started = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const double across = i == 0 ? 0 : -(static_cast<double>(i) * lineDistance);
        LineOrigin& origin = origins[i];
        if (vertical) {
            origin.x = across;
        } else {
            origin.y = across;
            const LineExtent& extent = lines[i].extent;
            if (extent.inked) {
                origin.x = horizontalOffset(options.xPosition, extent.xMin, extent.xMax);
            }
        }
        extendBox(lines[i].extent, origin.x, origin.y, i > 0, started, layout.box);
    }
    double dx = 0;
    if (vertical) {
        dx = horizontalOffset(options.xPosition, layout.box.xMin, layout.box.xMax);
        layout.box.xMin += dx;
        layout.box.xMax += dx;
    }
    const double dy = verticalOffset(options.yPosition, layout.box);
    layout.box.yMin += dy;
    layout.box.yMax += dy;

    size_t count = 0;
    for (const Line& line : lines) {
        count += line.shaped ? line.glyphs.size() : line.span.end - line.span.begin;
    }
    layout.placements.reserve(count);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const double y = i == 0 ? dy : dy + origins[i].y;
        double penX = vertical ? origins[i].x + dx : origins[i].x;
        if (line.shaped) {
            for (const LineGlyph& glyph : line.glyphs) {
                layout.placements.push_back({glyph.code, glyph.glyph, penX + glyph.x, y + glyph.y,
                                             glyph.firstChar, glyph.charCount});
            }
            continue;
        }
        for (size_t c = line.span.begin; c < line.span.end; ++c) {
            const UnshapedStep step = unshapedStep(font, codes, c, line.span, options.tracking);
            layout.placements.push_back({codes[c], step.glyph, penX, y, 0, 1});
            advance(penX, step);
        }
    }
}

// A single character's extent is its glyph's bounding box.
void layoutCharacter(TTFont& font, const AmbrelOptions& options, TextLayout& layout) {
    const uint16_t glyph = font.getGlyphIndex(options.charCode);
    BOUNDINGBOX& box = layout.box;
    box.xMin = emUnits(font.GlyphXMin(glyph), font);
    box.yMin = emUnits(font.GlyphYMin(glyph), font);
    box.xMax = emUnits(font.GlyphXMax(glyph), font);
    box.yMax = emUnits(font.GlyphYMax(glyph), font);
    const double dx = horizontalOffset(options.xPosition, box.xMin, box.xMax);
    box.xMin += dx;
    box.xMax += dx;
    const double dy = verticalOffset(options.yPosition, box);
    box.yMin += dy;
    box.yMax += dy;
    Placement placement;
    placement.code = options.charCode;
    placement.glyph = glyph;
    placement.x = dx;
    placement.y = dy;
    placement.charCount = 1;
    layout.placements.push_back(placement);
}

uint16_t layoutShapedLines(TTFont& font, const AmbrelOptions& options, std::vector<Line>& lines,
                           TextLayout& layout) {
    ShapingFont shaper;
    const uint16_t status = OpenShapingFont(font, shaper);
    if (status != ERR_NONE) return status;
    const ShapingSettings settings = ReadShapingSettings(options);
    layout.shaped = true;
    layout.characters = DecodeText(options.stringText);
    layout.missingCharacters = missingCharacters(shaper.font, layout.characters);
    for (const LineSpan& span : splitLines(layout.characters)) {
        lines.emplace_back();
        const uint16_t lineStatus = shapedLine(font, shaper.font, settings, layout.characters, span,
                                               options.tracking, lines.back());
        if (lineStatus != ERR_NONE) return lineStatus;
    }
    return ERR_NONE;
}

uint16_t layoutText(TTFont& font, const AmbrelOptions& options, TextLayout& layout) {
    const ZRange z = SolidZRange(options);
    layout.box.zMin = z.zMin;
    layout.box.zMax = z.zMax;
    if (!options.stringMode()) {
        layoutCharacter(font, options, layout);
        return ERR_NONE;
    }
    std::vector<Line> lines;
    if (options.shaping) {
        const uint16_t status = layoutShapedLines(font, options, lines, layout);
        if (status != ERR_NONE) return status;
    } else {
        for (const LineSpan& span : splitLines(options.stringCodes)) {
            lines.push_back(unshapedLine(font, options.stringCodes, span, options.tracking));
        }
    }
    placeLines(lines, font, options, layout);
    return ERR_NONE;
}

}  // namespace

ZRange SolidZRange(const AmbrelOptions& options) {
    ZRange range;
    if (options.zPosition == BACK) {
        range.zMin = 0;
        range.zMax = options.depth;
    } else if (options.zPosition == CENTER) {
        range.zMin = -options.depth / 2;
        range.zMax = options.depth / 2;
    } else {
        range.zMin = -options.depth;
        range.zMax = 0;
    }
    return range;
}

uint16_t LayoutText(TTFont& font, const AmbrelOptions& options, TextLayout& layout) {
    try {
        return layoutText(font, options, layout);
    } catch (const std::bad_alloc&) {
        return ERR_OUT_OF_MEMORY;
    }
}

std::string PlacementText(const TextLayout& layout, const Placement& placement, uint16_t mapType) {
    if (!layout.shaped) return CodeToUtf8(static_cast<uint16_t>(placement.code), mapType);
    std::string text;
    for (uint32_t i = 0; i < placement.charCount; ++i) {
        AppendUtf8(text, layout.characters[placement.firstChar + i]);
    }
    return text;
}

void AppendUtf8(std::string& text, uint32_t code) {
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0xFFFD;
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}
