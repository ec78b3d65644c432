// Shaping: one line of text laid out by HarfBuzz (substitutions, positioning, marks, scripts),
// its mixed directions put in visual order with FriBidi's bidirectional algorithm.
#ifndef AMBREL_SHAPING_H
#define AMBREL_SHAPING_H

#include <hb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ambrel.h"
#include "harfbuzz_font.h"
#include "truetype.h"

// The HarfBuzz font that shaping uses, with its scale at the font reader's units per em, so that
// every position it answers is in design units and converts to em units as every other metric
// does. It stands on the font's HarfBuzz face (variations included), which it shares.
class ShapingFont {
public:
    std::shared_ptr<HarfBuzzFont> source;
    hb_font_t* font = nullptr;  // a sub-font of source's font, owned

    ShapingFont() = default;
    ~ShapingFont();
    ShapingFont(const ShapingFont&) = delete;
    ShapingFont& operator=(const ShapingFont&) = delete;
};

// Takes the font reader's own HarfBuzz face when it has one (CFF outlines, variation settings),
// else opens the same file and face in HarfBuzz. Returns ERR_NONE or ERR_OPEN_FAILED (also when
// HarfBuzz cannot be loaded, after the message saying so).
uint16_t OpenShapingFont(const TTFont& font, ShapingFont& shapingFont);

// The settings of shaping that the options give: direction, script, language and features.
class ShapingSettings {
public:
    uint16_t direction = DIRECTION_AUTO;
    hb_script_t script = HB_SCRIPT_INVALID;  // invalid: each run's own script
    hb_language_t language = HB_LANGUAGE_INVALID;
    std::vector<hb_feature_t> features;
};

// Whether HarfBuzz, which reads feature lists, can be loaded (loading it on the first call).
bool CanReadFeatures();
// Reads a comma-separated HarfBuzz feature list ("-liga,+smcp,kern=0"); false when an item is
// not a feature, or when HarfBuzz cannot be loaded.
bool ReadFeatures(const std::string& text, std::vector<hb_feature_t>& features);
// Whether `text` is an ISO 15924 script tag (four letters).
bool IsScriptTag(const std::string& text);
// The settings from the options, whose values the option parser has checked.
ShapingSettings ReadShapingSettings(const AmbrelOptions& options);

// One shaped glyph: its glyph index, the index (in the line) of the first character of its
// cluster, how many characters the progress line shows for it (0 for every glyph of a cluster
// but the first in visual order), and its position in design units from the line's start.
class ShapedGlyph {
public:
    uint16_t glyph = 0;
    uint32_t cluster = 0;
    uint32_t clusterLength = 0;
    int64_t x = 0;
    int64_t y = 0;
};

// Shapes the characters text[0..length) of one line (no line breaks inside) in visual order:
// with the automatic direction, FriBidi finds the levels, each run of one level and one script
// is shaped on its own (with the whole line as context) and the runs are reordered; an explicit
// direction shapes the line as runs of one script in that direction. Returns ERR_NONE,
// ERR_OUT_OF_MEMORY or ERR_OPEN_FAILED (the automatic direction without FriBidi, after the
// message saying so).
uint16_t ShapeLine(hb_font_t* font, const uint32_t* text, size_t length,
                   const ShapingSettings& settings, std::vector<ShapedGlyph>& glyphs);

// Whether the font maps the character to a glyph of its own.
bool FontHasGlyph(hb_font_t* font, uint32_t code);
// Whether the character is one that is drawn as nothing (a default-ignorable code point or a
// control character), so that its lack in a font is no fault.
bool DrawsNothing(uint32_t code);

#endif
