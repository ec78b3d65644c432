// The glyph records of a font whose outlines HarfBuzz draws: CFF and CFF2 fonts, and TrueType
// fonts at variation settings. The records are the same as the TrueType reader's, so that
// nothing downstream knows which source filled them.
#ifndef AMBREL_HARFBUZZ_OUTLINE_H
#define AMBREL_HARFBUZZ_OUTLINE_H

#include <vector>

#include "harfbuzz_font.h"
#include "truetype.h"

// Fills the contours and bounding box of each of `glyphs` (one record per glyph of the face).
// PostScript outlines run the other way round from TrueType's; `reverseContours` turns each
// contour so that outer contours run clockwise and holes counter-clockwise.
void FillGlyphOutlines(const HarfBuzzFont& font, bool reverseContours, std::vector<GLYPH>& glyphs);

// Sets each glyph's advance width and side bearings from the font's current variation settings
// (the left side bearing is taken as the box's left edge, as TrueType fonts keep it).
void FillGlyphMetrics(const HarfBuzzFont& font, std::vector<GLYPH>& glyphs);

#endif
