// The HarfBuzz face and font of a font file: faces of a collection, the design-unit scale, and
// variation settings by axis and by named instance, on installed fonts.
#include <gtest/gtest.h>

#include <string>

#include "harfbuzz_font.h"
#include "support/temp_dir.h"
#include "truetype.h"

namespace {

const std::string INTER = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";
const std::string ZENHEI = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

TTFont interAt(const std::string& variation, const std::string& instance) {
    FontFace face;
    face.variation = variation;
    face.instance = instance;
    return TTFont(INTER, "", 3, 1, 1033, face);
}

// The records of the glyph of 'A': every point and the advance width.
std::string describeA(TTFont& font) {
    const uint16_t g = font.getGlyphIndex('A');
    std::string text = "advance " + std::to_string(font.glyphs[g].advanceWidth);
    for (const CONTOUR& c : font.glyphs[g].contours)
        for (const POINT& p : c.points) text += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    return text;
}

}  // namespace

TEST(HarfBuzzFont, FacesOfACollectionAndTheDesignUnitScale) {
    if (ReadFile(ZENHEI).empty()) GTEST_SKIP() << ZENHEI << " is not installed";
    for (unsigned index : {0u, 2u}) {
        HarfBuzzFont font(ZENHEI, index);
        EXPECT_TRUE(font.loaded);
        EXPECT_EQ(font.faceCount, 3u);
        int xScale = 0, yScale = 0;
        hb_font_get_scale(font.font, &xScale, &yScale);
        EXPECT_EQ(static_cast<unsigned>(xScale), font.unitsPerEm);
        EXPECT_EQ(static_cast<unsigned>(yScale), font.unitsPerEm);
    }
    EXPECT_FALSE(HarfBuzzFont(ZENHEI, 3).loaded);
    EXPECT_FALSE(HarfBuzzFont("/nonexistent.ttf", 0).loaded);
}

TEST(HarfBuzzFont, ANamedInstanceIsItsAxisValuesAndLaterSettingsOverrideThem) {
    if (ReadFile(INTER).empty()) GTEST_SKIP() << INTER << " is not installed";
    TTFont bold = interAt("", "Bold");
    TTFont wght700 = interAt("wght=700", "");
    TTFont boldAt400 = interAt("wght=400", "Bold");
    TTFont wght400 = interAt("wght=400", "");
    TTFont thin = interAt("wght=100", "");
    for (TTFont* font : {&bold, &wght700, &boldAt400, &wght400, &thin}) ASSERT_EQ(font->status, ERR_NONE);
    EXPECT_EQ(describeA(bold), describeA(wght700));
    EXPECT_EQ(describeA(boldAt400), describeA(wght400));
    EXPECT_NE(describeA(bold), describeA(thin));
    // At the default instance the drawn outline is the stored one, and so is the advance.
    TTFont stored(INTER, "", 3, 1, 1033);
    ASSERT_EQ(stored.status, ERR_NONE);
    EXPECT_EQ(describeA(wght400), describeA(stored));
}
