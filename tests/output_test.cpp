#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "number_format.h"
#include "output.h"
#include "scene_writers.h"
#include "support/console.h"
#include "support/failing_allocation.h"
#include "support/font_builder.h"
#include "support/mesh_check.h"
#include "support/shell.h"
#include "triangle_pool.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Helpers

std::unique_ptr<TRIANGLE> MakeTriangle(const VECTOR& v1, const VECTOR& v2, const VECTOR& v3,
                                       const VECTOR& n1 = VECTOR(0, 0, 1),
                                       const VECTOR& n2 = VECTOR(0, 0, 1),
                                       const VECTOR& n3 = VECTOR(0, 0, 1)) {
    return std::make_unique<TRIANGLE>(v1, v2, v3, n1, n2, n3);
}

void Add(TRIANGLELIST& list, std::unique_ptr<TRIANGLE> triangle) {
    ASSERT_EQ(list.Add(std::move(triangle)), 1);
}

std::string Printf(double value, int digits) {
    const int length = std::snprintf(nullptr, 0, "%.*g", digits, value);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(&text[0], text.size(), "%.*g", digits, value);
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string Written(uint16_t format, uint16_t triangleType, uint16_t indent,
                    const TRIANGLELIST& list, const std::string& material = "",
                    std::streamsize precision = 6) {
    std::ostringstream out;
    out.precision(precision);
    OutputTriangles(out, format, triangleType, indent, list, material);
    return out.str();
}

// Joins lines, each ending with a line break.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

size_t CountOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

std::string ReadFixture(const std::string& name, const std::string& directory = "output") {
    std::ifstream in(std::string(AMBREL_SOURCE_DIR) + "/tests/fixtures/" + directory + "/" + name,
                     std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The five groups of a text object, each list owned here.
class Groups {
public:
    TriangleGroups lists;

    std::string Write(const AmbrelOptions& options, const BOUNDINGBOX& box = BOUNDINGBOX(),
                      std::streamsize precision = 6) {
        std::ostringstream out;
        out.precision(precision);
        WriteTextObject(out, options, lists, box);
        return out.str();
    }
};

// One small object: a triangle in every group, and a degenerate side triangle before the real
// one. With `front-side-cut` set the front bevels are present and the back bevels are not.
class SmallObject : public ::testing::Test {
protected:
    Groups groups;
    AmbrelOptions options;
    BOUNDINGBOX box;

    void SetUp() override {
        const VECTOR up(0, 0, 1), down(0, 0, -1), out(0, -1, 0);
        Add(groups.lists[GROUP_FRONT_FACES],
            MakeTriangle({0, 0, 0.1}, {1, 0, 0.1}, {0, 1, 0.1}, up, up, up));
        Add(groups.lists[GROUP_BACK_FACES],
            MakeTriangle({0, 1, -0.1}, {1, 0, -0.1}, {0, 0, -0.1}, down, down, down));
        Add(groups.lists[GROUP_FRONT_BEVELS],
            MakeTriangle({0, 0, 0.1}, {0.5, 0, 0.05}, {0, 0.5, 0.05}, up, {0.5, 0, 0.5},
                         {0, 0.5, 0.5}));
        Add(groups.lists[GROUP_BACK_BEVELS],
            MakeTriangle({0, 0, -0.1}, {0, 1, -0.1}, {1, 0, -0.1}, down, down, down));
        Add(groups.lists[GROUP_SIDES],
            MakeTriangle({0, 0, 0.1}, {0, 0, 0.1}, {1, 0, 0.1}, out, out, out));
        Add(groups.lists[GROUP_SIDES],
            MakeTriangle({0, 0, 0.1}, {0, 0, -0.1}, {1, 0, -0.1}, out, out, out));
        options.objectName = "WORD";
        options.frontSideCut = 0.02;
        options.sideTexture = "Gold";
        box.xMin = -0.5;
        box.yMin = -0.25;
        box.zMin = -0.1;
        box.xMax = 0.5;
        box.yMax = 0.75;
        box.zMax = 0.1;
    }

    std::string Write(uint16_t format) {
        options.outputFormat = format;
        return groups.Write(options, box);
    }
};

// ---------------------------------------------------------------------------------------------
// Number formatting

TEST(AppendNumber, MatchesPrintfGeneralFormOnATableOfValues) {
    const double values[] = {
        0.0, -0.0, 1.0, -1.0, 0.5, 1.0 / 3, -2.0 / 3, 0.1, 9.5, 1e-05, 1.5e-05, 0.0001,
        0.00012345678, 1234.5, 99999.95, 123456, 999999.5, 1234567, 1e15, 1e16, 1e17, 1e21,
        1.7976931348623157e308 /* DBL_MAX */, -DBL_MAX, DBL_MIN, DBL_EPSILON,
        std::numeric_limits<double>::denorm_min(), 2.2250738585072009e-308 /* largest subnormal */,
        -1.23456789e-310, M_PI, -M_E * 1e100, 4503599627370495.5, 0.000099999999999999999};
    const int precisions[] = {1, 2, 3, 5, 6, 7, 15, 16, 17, 18, 40, 100, 767, 768, 65535};
    for (double value : values) {
        for (int precision : precisions) {
            std::string text = "x";
            AppendNumber(text, value, precision);
            EXPECT_EQ(text, "x" + Printf(value, precision)) << Printf(value, 17) << " at " << precision;
        }
        std::string text;
        AppendNumber(text, value, 0);
        EXPECT_EQ(text, Printf(value, 6)) << "precision 0 is six digits, value " << Printf(value, 17);
    }
}

TEST(AppendNumber, MatchesPrintfOnRandomBitPatterns) {
    std::mt19937_64 random(20261222);
    // 800 digits exceed the longest exact expansion of a double (767), like any larger precision.
    const int precisions[] = {0, 1, 3, 6, 10, 17, 800};
    for (int i = 0; i < 3000; ++i) {
        uint64_t bits = random();
        if (i % 3 == 0) bits &= ~(uint64_t(0x7ff) << 52);  // a third of them subnormal or zero
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
        for (int precision : precisions) {
            std::string text;
            AppendNumber(text, value, precision);
            ASSERT_EQ(text, Printf(value, precision == 0 ? 6 : precision))
                << "bits " << std::hex << bits << " at " << std::dec << precision;
        }
    }
}

// The values a run writes (font units over unitsPerEm, shifted along a line of text), values of
// every decade, and values next to the halfway points where rounding to the given number of
// digits changes: each against printf at every precision from 1 to 17.
TEST(AppendNumber, MatchesPrintfNearRoundingHalvesAndInEveryDecade) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::vector<double> values;
    for (int k = -3000; k <= 3000; k += 7)
        for (int pen = 0; pen < 8; ++pen) values.push_back(k / 2048.0 + 0.61 * pen * pen - 30);
    for (int exponent = -30; exponent <= 30; ++exponent)
        for (int i = 0; i < 40; ++i)
            values.push_back((i % 2 ? -1 : 1) * mantissa(random) * std::pow(10.0, exponent));
    for (int digits = 1; digits <= 17; ++digits) {
        for (int exponent = -8; exponent <= 18; ++exponent) {
            for (int i = 0; i < 20; ++i) {
                // A number of `digits` figures and a half, scaled into place.
                const double figures = std::floor(mantissa(random) * std::pow(10.0, digits - 1));
                const double half = (figures + 0.5) * std::pow(10.0, exponent - digits + 1);
                values.push_back(half);
                values.push_back(std::nextafter(half, 0.0));
                values.push_back(std::nextafter(half, 1e300));
            }
        }
    }
    for (double exact : {0.5, 1.5, 2.5, 0.125, 0.375, 1e-5, 9.5, 99.5, 999999.5, 9999995.0, 0.25})
        values.push_back(exact);
    for (double value : values) {
        for (int precision = 1; precision <= 17; ++precision) {
            std::string text;
            AppendNumber(text, value, precision);
            ASSERT_EQ(text, Printf(value, precision)) << Printf(value, 17) << " at " << precision;
        }
    }
}

TEST(AppendNumber, KnownTexts) {
    const struct {
        double value;
        int precision;
        const char* text;
    } cases[] = {
        {-0.0, 6, "-0"},           {1e-05, 6, "1e-05"},     {1234.5, 3, "1.23e+03"},
        {1.0 / 3, 3, "0.333"},     {1.0 / 3, 0, "0.333333"}, {2.0, 0, "2"},
        {100000, 6, "100000"},     {1e6, 6, "1e+06"},       {0.0001, 6, "0.0001"},
        {123.456, 1, "1e+02"},     {0.1, 17, "0.10000000000000001"},
        {-1.5, 65535, "-1.5"},
    };
    for (const auto& c : cases) {
        std::string text;
        AppendNumber(text, c.value, c.precision);
        EXPECT_EQ(text, c.text) << c.value << " at " << c.precision;
    }
}

// ---------------------------------------------------------------------------------------------
// Per-triangle text

TEST(OutputTriangles, TextOfEachFormatFlatAndSmooth) {
    // Distinct normals show which of them each format writes, and in which order.
    TRIANGLELIST list;
    Add(list, MakeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5, 0, -1},
                           {0, -0.25, 2}));
    const std::vector<std::string> dxf = {
        "  0", "3DFACE", "  8", "0",  " 10", "0", " 20", "0", " 30", "0", " 11", "1", " 21", "0",
        " 31", "0", " 12", "0", " 22", "1", " 32", "0", " 13", "0", " 23", "1", " 33", "0"};
    const std::string rad = "text_mat polygon P0\n0\n0\n9\n0 0 0\n1 0 0\n0 1 0\n\n";
    const std::string vivid =
        "patch { vertex 0 0 0 normal 0 0 1 vertex 1 0 0 normal 0.5 0 -1 vertex 0 1 0 normal 0 "
        "-0.25 2 }\n";
    const struct {
        uint16_t format, triangleType, indent;
        const char* material;
        std::string text;
    } cases[] = {
        {RAW, FLAT, 0, "", "0 0 0 1 0 0 0 1 0\n"},
        {RAW, SMOOTH, 2, "", "  0 0 0 1 0 0 0 1 0\n"},
        {POV, FLAT, 4, "", "    triangle{<0,0,0>,<1,0,0>,<0,1,0>}\n"},
        {POV, ROUND, 0, "", "triangle{<0,0,0>,<1,0,0>,<0,1,0>}\n"},  // not SMOOTH: flat
        {POV, SMOOTH, 4, "",
         "    smooth_triangle{<0,0,0>,<0,0,1>,<1,0,0>,<0.5,0,-1>,<0,1,0>,<0,-0.25,2>}\n"},
        {RIB, FLAT, 0, "", "Polygon \"P\" [0 0 0 1 0 0 0 1 0 ]\n"},
        {RIB, SMOOTH, 1, "",
         " Polygon \"P\" [0 0 0 1 0 0 0 1 0 ] \"N\" [0 0 1 0.5 0 -1 0 -0.25 2 ]\n"},
        {DXF, FLAT, 0, "", Lines(dxf)},
        {DXF, SMOOTH, 4, "", Lines(dxf)},  // no indent and no normals
        {VIVID, FLAT, 0, "", vivid},       // normals whatever the triangle type
        {VIVID, SMOOTH, 3, "", "   " + vivid},
        {RAD, FLAT, 0, "", rad},
        {RAD, SMOOTH, 2, "", "  " + rad},  // the indent leads the first line only
        {RAD, FLAT, 0, "gold_metal", "gold_metal polygon P0\n0\n0\n9\n0 0 0\n1 0 0\n0 1 0\n\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Written(c.format, c.triangleType, c.indent, list, c.material), c.text)
            << "format " << c.format << " type " << c.triangleType << " indent " << c.indent;
    }
}

TEST(OutputTriangles, UsesTheStreamPrecisionAndSixDigitsForZero) {
    TRIANGLELIST list;
    Add(list, MakeTriangle({1.0 / 3, 1234.5, -2.0 / 3}, {1, 0, 0}, {0, 1e-05, 1}));
    EXPECT_EQ(Written(RAW, FLAT, 0, list, "", 3), "0.333 1.23e+03 -0.667 1 0 0 0 1e-05 1\n");
    EXPECT_EQ(Written(RAW, FLAT, 0, list, "", 0), "0.333333 1234.5 -0.666667 1 0 0 0 1e-05 1\n");
    EXPECT_EQ(Written(RAW, FLAT, 0, list, "", 6), Written(RAW, FLAT, 0, list, "", 0));
}

TEST(OutputTriangles, SkipsDegenerateTrianglesButNumbersThem) {
    // Two good triangles around an equal-vertex one and a collinear one; the last good one is
    // the Radiance polygon P3.
    TRIANGLELIST all, good;
    for (TRIANGLELIST* list : {&all, &good})
        Add(*list, MakeTriangle({0, 0, 1}, {2, 0, 1}, {0, 2, 1}));
    Add(all, MakeTriangle({0.5, 0.5, 0}, {0.5, 0.5, 0}, {1, 0, 0}));
    Add(all, MakeTriangle({0, 0, 0}, {1, 1, 1}, {3, 3, 3}));
    for (TRIANGLELIST* list : {&all, &good})
        Add(*list, MakeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));

    for (uint16_t format : {RAW, POV, RIB, DXF, VIVID}) {
        for (uint16_t type : {FLAT, SMOOTH})
            EXPECT_EQ(Written(format, type, 0, all), Written(format, type, 0, good)) << format;
    }
    EXPECT_EQ(Written(RAD, FLAT, 0, all),
              Lines({"text_mat polygon P0", "0", "0", "9", "0 0 1", "2 0 1", "0 2 1", "",
                     "text_mat polygon P3", "0", "0", "9", "0 0 0", "1 0 0", "0 1 0", ""}));
    // Numbering starts again with every call.
    EXPECT_EQ(Written(RAD, FLAT, 0, all), Written(RAD, FLAT, 0, all));
}

TEST(OutputTriangles, DegenerateLimitIsACrossProductShorterThanOneBillionth) {
    // With the corners (1,0,0), (0,0,0), (0,h,0) the cross product has length h exactly.
    const double limit = 1e-9;
    const double below = std::nextafter(limit, 0.0);
    for (double h : {limit, below}) {
        TRIANGLELIST list;
        Add(list, MakeTriangle({1, 0, 0}, {0, 0, 0}, {0, h, 0}));
        EXPECT_EQ(Written(RAW, FLAT, 0, list).empty(), h < limit) << Printf(h, 17);
    }
}

TEST(OutputTriangles, EmptyListsAndUnknownFormatsWriteNothing) {
    TRIANGLELIST empty, one;
    Add(one, MakeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    for (uint16_t format : {RAW, POV, RIB, DXF, VIVID, RAD})
        EXPECT_EQ(Written(format, SMOOTH, 4, empty), "") << format;
    for (uint16_t format : {ROUND, FLAT, CENTER, FRONT, uint16_t(17), uint16_t(65535)})
        EXPECT_EQ(Written(format, SMOOTH, 0, one), "") << format;
}

TEST(OutputTriangles, WalksTheWholeListInOrderAndLeavesItAsItWas) {
    TRIANGLELIST list;
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        Add(list, MakeTriangle({double(i), 0, 0}, {i + 1.0, 0, 0}, {double(i), 1, 0}));
        expected += std::to_string(i) + " 0 0 " + std::to_string(i + 1) + " 0 0 " +
                    std::to_string(i) + " 1 0\n";
    }
    const TRIANGLENODE* first = list.first.get();
    const TRIANGLENODE* last = list.last;
    EXPECT_EQ(Written(RAW, FLAT, 0, list), expected);
    EXPECT_EQ(list.count, 50);
    EXPECT_EQ(list.first.get(), first);
    EXPECT_EQ(list.last, last);
    // Written twice: every call walks the list from its first node.
    EXPECT_EQ(Written(RAW, FLAT, 0, list), expected);
}

// ---------------------------------------------------------------------------------------------
// File framing

TEST_F(SmallObject, EveryFormatFramesTheObjectAsItsGoldenFile) {
    const struct {
        uint16_t format;
        const char* golden;
    } cases[] = {{RAW, "golden.raw"}, {RIB, "golden.rib"},     {POV, "golden.pov"},
                 {DXF, "golden.dxf"}, {VIVID, "golden.vivid"}, {RAD, "golden.rad"}};
    for (const auto& c : cases) EXPECT_EQ(Write(c.format), ReadFixture(c.golden)) << c.golden;
}

TEST_F(SmallObject, UnknownFormatWritesNothing) {
    for (uint16_t format : {ROUND, SMOOTH, uint16_t(5), uint16_t(17)}) EXPECT_EQ(Write(format), "");
}

// The syntax of every line of a file of `format` (other than DXF, whose lines come in pairs)
// for an object called `name`, as one regular expression; an empty line always matches.
std::regex LineSyntax(uint16_t format, const std::string& name) {
    const std::string num = R"(-?[0-9]+(\.[0-9]+)?(e[+-][0-9]{2,3})?)";
    const std::string spaced = num + " " + num + " " + num;
    const std::string nine = spaced + " " + spaced + " " + spaced;
    const std::string vec = "<" + num + "," + num + "," + num + ">";
    const std::string groupName = "(Front Face|Back Face|Front Bevel|Back Bevel|Side)";
    const std::string prefix = "(FF|BF|FB|BB|S)_" + name;
    const std::string povHeader =
        "//-{59}|// This text object description was generated by|// Ambrel Version 1\\.51|// |"
        "// Total number of triangles: [0-9]+|";
    const std::string povBox =
        "(//)?#declare " + name +
        "_(XMin   |YMin   |ZMin   |XMax   |YMax   |ZMax   |Width  |Height |Depth  )= " + num;
    std::string syntax;
    switch (format) {
        case RAW: syntax = nine; break;
        case RIB:
            syntax = "#-{59}|# This text object description was generated by|"
                     "# Ambrel Version 1\\.51|#|# Total number of triangles: [0-9]+|# " +
                     groupName + " Triangles:|" + "Polygon \"P\" \\[" + nine + " \\]( \"N\" \\[" +
                     nine + " \\])?";
            break;
        case POV:
            syntax = povHeader + povBox + "|#declare " + prefix + " = |  union \\{|" +
                     "    triangle\\{" + vec + "," + vec + "," + vec + "\\}|" +
                     "    smooth_triangle\\{" + vec + "(," + vec + "){5}\\}|  \\}|" +
                     "#declare " + name + " =   union \\{|    object \\{ " + prefix +
                     " (texture \\{ [^{}]+ \\})? \\}| \\}|#declare " + name + " = object \\{ (" +
                     prefix + " (texture \\{ [^{}]+ \\})?)? \\}";
            break;
        case VIVID:
            syntax = povHeader + "// " + groupName + " Triangles|patch \\{ vertex " + spaced +
                     " normal " + spaced + " vertex " + spaced + " normal " + spaced +
                     " vertex " + spaced + " normal " + spaced + " \\}";
            break;
        case RAD:
            syntax = "#-{59}|#-{58}|# This text object description was generated by|"
                     "# Ambrel Version 1\\.51|# |# Total number of triangles: [0-9]+|# " +
                     groupName + " Triangles|[^ ]+ polygon P[0-9]+|0|9|" + spaced;
            break;
    }
    return std::regex("(" + syntax + ")?");
}

// Checks every line of `text`, a whole file of `format` for the object `name`, against its
// syntax; DXF files as pairs of a group code and a value that the code allows.
void ExpectFileSyntax(const std::string& text, uint16_t format, const std::string& name) {
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> lines = SplitLines(text);
    if (format != DXF) {
        const std::regex line = LineSyntax(format, name);
        for (const std::string& each : lines)
            EXPECT_TRUE(std::regex_match(each, line)) << "format " << format << ": [" << each << "]";
        return;
    }
    ASSERT_EQ(lines.size() % 2, 0u);
    const std::regex code("( {2}[0-9]| [0-9]{2}|[0-9]{3})");
    const std::regex number(R"(-?[0-9]+(\.[0-9]+)?(e[+-][0-9]{2,3})?)");
    for (size_t i = 0; i < lines.size(); i += 2) {
        ASSERT_TRUE(std::regex_match(lines[i], code)) << "line " << i << ": " << lines[i];
        const int group = std::stoi(lines[i]);
        const std::string& value = lines[i + 1];
        if (group == 0) {
            EXPECT_TRUE(value == "SECTION" || value == "3DFACE" || value == "ENDSEC" ||
                        value == "EOF") << value;
        } else if (group == 2) {
            EXPECT_EQ(value, "ENTITIES");
        } else if (group == 8) {
            EXPECT_EQ(value, "0");
        } else if (group == 999) {
            EXPECT_FALSE(value.empty());
        } else {
            EXPECT_TRUE(group / 10 >= 1 && group / 10 <= 3 && group % 10 <= 3) << group;
            EXPECT_TRUE(std::regex_match(value, number)) << value;
        }
    }
}

// Every line of every format has that format's syntax, flat and smooth, with all five groups
// present, textures set and numbers that need signs and exponents.
TEST(WriteTextObject, EveryLineHasTheSyntaxOfItsFormat) {
    Groups groups;
    for (int group = 0; group < GROUP_COUNT; ++group) {
        for (int i = 0; i < 3; ++i)
            Add(groups.lists[group],
                MakeTriangle({-1.0 / 3 * i, 2e-7, 12345678.0}, {1e22, -0.0, 1.5 * group},
                             {0.25, -3.0e-300, 7}, {0, 0, 1}, {-0.6, 0, 0.8}, {1e-05, 0.5, -1}));
    }
    AmbrelOptions options;
    options.objectName = "OBJ";
    options.frontFaceCut = options.backSideCut = 0.01;
    options.sideTexture = "T_Chrome_2A";  // a POV texture name and a Radiance material alike
    options.frontBevelTexture = "Gold_Metal";
    options.backBevelTexture = "metal";
    BOUNDINGBOX box;
    box.xMin = -1e-05;
    box.xMax = 123456789;
    box.zMin = -0.1;
    box.zMax = 0.1;

    for (uint16_t format : {RAW, RIB, POV, DXF, VIVID, RAD}) {
        for (uint16_t type : {FLAT, SMOOTH}) {
            options.outputFormat = format;
            options.triangleType = type;
            SCOPED_TRACE("format " + std::to_string(format) + " type " + std::to_string(type));
            ExpectFileSyntax(groups.Write(options, box), format, "OBJ");
        }
    }
}

// Presence and the header total: list g holds 2^g triangles (the first one degenerate), so the
// total names exactly the set of groups counted.
TEST(WriteTextObject, PresenceRuleDecidesWhatIsCountedAndWritten) {
    Groups groups;
    for (int group = 0; group < GROUP_COUNT; ++group) {
        Add(groups.lists[group], MakeTriangle({0, 0, 0}, {1, 1, 0}, {2, 2, 0}));
        for (int i = 1; i < (1 << group); ++i)
            Add(groups.lists[group], MakeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    }
    const char* labels[GROUP_COUNT] = {"# Front Face Triangles:", "# Back Face Triangles:",
                                       "# Front Bevel Triangles:", "# Back Bevel Triangles:",
                                       "# Side Triangles:"};
    const struct {
        const char* name;
        void (*set)(AmbrelOptions&);
        bool present[GROUP_COUNT];
    } cases[] = {
        {"defaults: bevel cuts are 0", [](AmbrelOptions&) {}, {1, 1, 0, 0, 1}},
        {"front face cut", [](AmbrelOptions& o) { o.frontFaceCut = 0.02; }, {1, 1, 1, 0, 1}},
        {"front side cut", [](AmbrelOptions& o) { o.frontSideCut = 0.02; }, {1, 1, 1, 0, 1}},
        {"back face cut", [](AmbrelOptions& o) { o.backFaceCut = 0.02; }, {1, 1, 0, 1, 1}},
        {"back side cut", [](AmbrelOptions& o) { o.backSideCut = -0.01; }, {1, 1, 0, 1, 1}},
        {"negative zero cut counts as 0", [](AmbrelOptions& o) { o.frontFaceCut = -0.0; },
         {1, 1, 0, 0, 1}},
        {"bevels off with cuts",
         [](AmbrelOptions& o) {
             o.frontFaceCut = o.backSideCut = 0.02;
             o.frontBevelOn = o.backBevelOn = 0;
         },
         {1, 1, 0, 0, 1}},
        {"faces off, sides on",
         [](AmbrelOptions& o) { o.frontFaceOn = o.backFaceOn = 0; }, {0, 0, 0, 0, 1}},
        {"only the back face", [](AmbrelOptions& o) { o.frontFaceOn = o.sidesOn = 0; },
         {0, 1, 0, 0, 0}},
        {"everything off",
         [](AmbrelOptions& o) {
             o.frontFaceOn = o.backFaceOn = o.frontBevelOn = o.backBevelOn = o.sidesOn = 0;
         },
         {0, 0, 0, 0, 0}},
        {"all five",
         [](AmbrelOptions& o) { o.frontSideCut = o.backFaceCut = 0.05; }, {1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        AmbrelOptions options;
        c.set(options);
        options.outputFormat = RIB;
        const std::string text = groups.Write(options);
        int total = 0;
        for (int group = 0; group < GROUP_COUNT; ++group) {
            EXPECT_EQ(IsGroupPresent(options, group), c.present[group]) << c.name << " " << group;
            EXPECT_EQ(CountOf(text, labels[group]), c.present[group] ? 1u : 0u)
                << c.name << " " << labels[group];
            if (c.present[group]) total += 1 << group;
        }
        EXPECT_NE(text.find("# Total number of triangles: " + std::to_string(total) + "\n"),
                  std::string::npos) << c.name << "\n" << text;
    }
    EXPECT_FALSE(IsGroupPresent(AmbrelOptions(), -1));
    EXPECT_FALSE(IsGroupPresent(AmbrelOptions(), GROUP_COUNT));
}

// The POV object declaration after the group unions, for zero, one and several groups.
TEST(WriteTextObject, PovObjectDeclaration) {
    Groups groups;
    for (TRIANGLELIST& list : groups.lists.lists) Add(list, MakeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    const struct {
        const char* name;
        void (*set)(AmbrelOptions&);
        const char* unions;  // prefixes of the declared group unions, in order
        std::string declaration;
    } cases[] = {
        {"no group",
         [](AmbrelOptions& o) { o.frontFaceOn = o.backFaceOn = o.sidesOn = 0; }, "",
         "#declare T = object {  }\n"},
        {"sides only",
         [](AmbrelOptions& o) { o.frontFaceOn = o.backFaceOn = 0; }, "S_",
         "#declare T = object { S_T  }\n"},
        {"sides only, textured",
         [](AmbrelOptions& o) {
             o.frontFaceOn = o.backFaceOn = 0;
             o.sideTexture = "Chrome";
         },
         "S_", "#declare T = object { S_T texture { Chrome } }\n"},
        {"back bevel only",
         [](AmbrelOptions& o) {
             o.frontFaceOn = o.backFaceOn = o.sidesOn = 0;
             o.backSideCut = 0.01;
         },
         "BB_", "#declare T = object { BB_T  }\n"},
        {"defaults", [](AmbrelOptions&) {}, "FF_ BF_ S_",
         Lines({"#declare T =   union {", "    object { FF_T  }", "    object { BF_T  }",
                "    object { S_T  }", " }"})},
        {"all five with one texture everywhere",
         [](AmbrelOptions& o) {
             o.frontFaceCut = o.backFaceCut = 0.01;
             o.frontFaceTexture = o.backFaceTexture = o.frontBevelTexture =
                 o.backBevelTexture = o.sideTexture = "T_Stone1";
         },
         "FF_ BF_ FB_ BB_ S_",
         Lines({"#declare T =   union {", "    object { FF_T texture { T_Stone1 } }",
                "    object { BF_T texture { T_Stone1 } }",
                "    object { FB_T texture { T_Stone1 } }",
                "    object { BB_T texture { T_Stone1 } }",
                "    object { S_T texture { T_Stone1 } }", " }"})},
    };
    for (const auto& c : cases) {
        AmbrelOptions options;
        options.objectName = "T";
        c.set(options);
        const std::string text = groups.Write(options);
        const std::string::size_type at = text.rfind("#declare T = ");
        ASSERT_NE(at, std::string::npos) << c.name;
        EXPECT_EQ(text.substr(at), c.declaration) << c.name;

        std::string unions;
        for (const char* prefix : {"FF_", "BF_", "FB_", "BB_", "S_"}) {
            const std::string head = std::string("#declare ") + prefix + "T = \n  union {\n";
            if (text.find(head) != std::string::npos)
                unions += (unions.empty() ? "" : " ") + std::string(prefix);
        }
        EXPECT_EQ(unions, c.unions) << c.name;
        // Textures stand only in the object declaration, never inside the unions.
        EXPECT_EQ(text.substr(0, at).find("texture"), std::string::npos) << c.name;
    }
}

TEST_F(SmallObject, PovWithNoGroupStillReportsItsTotalAndBox) {
    options.frontFaceOn = options.backFaceOn = options.frontBevelOn = options.sidesOn = 0;
    const std::string text = Write(POV);
    const std::string golden = ReadFixture("golden.pov");
    // The header and the bounding box as in the full file, then at once the empty object.
    const std::string head = golden.substr(0, golden.find("#declare FF_WORD"));
    EXPECT_EQ(text, std::string(head).replace(head.find(": 5\n"), 4, ": 0\n") +
                        "#declare WORD = object {  }\n");
}

TEST_F(SmallObject, PovConstantsOffTurnsTheNineBoxLinesIntoComments) {
    const std::string live = Write(POV);
    options.constants = 0;
    const std::vector<std::string> on = SplitLines(live), off = SplitLines(Write(POV));
    ASSERT_EQ(on.size(), off.size());
    int commented = 0;
    for (size_t i = 0; i < on.size(); ++i) {
        if (on[i].rfind("#declare WORD_", 0) == 0) {
            EXPECT_EQ(off[i], "//" + on[i]);
            ++commented;
        } else {
            EXPECT_EQ(off[i], on[i]);
        }
    }
    EXPECT_EQ(commented, 9);
}

TEST_F(SmallObject, PovBoxUsesTheStreamPrecision) {
    box.xMin = -1.0 / 3;
    box.xMax = 2.0 / 3;
    box.zMin = -1234.5;
    box.zMax = 0;
    options.outputFormat = POV;
    const std::string text = groups.Write(options, box, 3);
    for (const char* line : {"#declare WORD_XMin   = -0.333\n", "#declare WORD_XMax   = 0.667\n",
                             "#declare WORD_ZMin   = -1.23e+03\n", "#declare WORD_Width  = 1\n",
                             "#declare WORD_Depth  = 1.23e+03\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(SmallObject, DxfHasOneEntitiesSectionWhateverIsPresent) {
    const std::string ending = Lines({"  0", "ENDSEC", "  0", "EOF"});
    // Four present groups, four non-degenerate faces; the absent back bevel is not written.
    std::string text = Write(DXF);
    EXPECT_EQ(CountOf(text, "\nSECTION\n"), 1u);
    EXPECT_EQ(CountOf(text, "\nENTITIES\n"), 1u);
    EXPECT_EQ(CountOf(text, "\n3DFACE\n"), 4u);
    EXPECT_EQ(CountOf(text, "\nENDSEC\n"), 1u);
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);

    options.frontFaceOn = options.backFaceOn = options.frontBevelOn = options.sidesOn = 0;
    EXPECT_EQ(Write(DXF), Lines({"999", "This text object description was generated by", "999",
                                 "Ambrel Version 1.51", "999", "Total number of triangles: 0",
                                 "  0", "SECTION", "  2", "ENTITIES"}) + ending);
}

TEST_F(SmallObject, RawWritesAllFiveListsWhateverIsPresent) {
    const std::string all = Write(RAW);
    options.frontFaceOn = options.backFaceOn = options.frontBevelOn = options.backBevelOn =
        options.sidesOn = 0;
    options.frontSideCut = 0;
    EXPECT_EQ(Write(RAW), all);
    EXPECT_EQ(SplitLines(all).size(), 5u);
    EXPECT_NE(all.find("0 0 -0.1 0 1 -0.1 1 0 -0.1\n"), std::string::npos);  // the back bevel
}

TEST_F(SmallObject, RadMaterialIsTheGroupTexture) {
    options.frontFaceTexture = "red_plastic";
    const std::string text = Write(RAD);
    EXPECT_EQ(CountOf(text, "\nred_plastic polygon P0\n"), 1u);
    EXPECT_EQ(CountOf(text, "\ntext_mat polygon P0\n"), 2u);  // back face and front bevel
    EXPECT_EQ(CountOf(text, "\nGold polygon P1\n"), 1u);
}

TEST(WriteTextObject, EmptyListsCountAsEmpty) {
    TriangleGroups groups;
    Add(groups[GROUP_SIDES], MakeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    AmbrelOptions options;
    options.outputFormat = RIB;
    std::ostringstream out;
    WriteTextObject(out, options, groups, BOUNDINGBOX());
    EXPECT_NE(out.str().find("# Total number of triangles: 1\n"), std::string::npos);
    EXPECT_NE(out.str().find("# Front Face Triangles:\n\n\n\n# Back Face"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Layout and generation

using fontbuild::FontDef;
using fontbuild::GlyphDef;

// Glyph indices of the layout font.
enum LayoutGlyph : uint16_t {
    kMissing = 0,  // a box, x 0..400, y 0..700, advance 500
    kSpace,        // no outline, advance 250
    kTall,         // 'A': a box x 50..650, y -100..700 (below the baseline), advance 700
    kWedge,        // 'V': a triangle x 20..580, y 0..700, advance 600
    kRound,        // 'O': a rounded outline with a square hole, x 60..640, y 0..600, advance 700
    kNoEar,        // 'X': a box, then a contour that runs back and forth along a line
};

// A font of 1000 units per em whose metrics agree with its outlines (each left side bearing is
// the glyph's xMin) and whose kerning has a pair after every character of the strings below, so
// that kerning added after the last character shows. 'W' maps to glyph 9, which the font lacks.
FontDef LayoutFontDef() {
    FontDef font;
    font.head = fontbuild::HeadFields{1000, 0, -100, 650, 700, 0};
    GlyphDef missing, space, tall, wedge, round, noEar;
    missing.contours = {{{0, 0}, {0, 700}, {400, 700}, {400, 0}}};
    tall.contours = {{{50, -100}, {50, 700}, {650, 700}, {650, -100}}};
    wedge.contours = {{{20, 0}, {300, 700}, {580, 0}}};
    round.contours = {
        {{60, 300}, {60, 600, false}, {350, 600}, {640, 600, false}, {640, 300},
         {640, 0, false}, {350, 0}, {60, 0, false}},
        {{250, 200}, {450, 200}, {450, 400}, {250, 400}},
    };
    noEar.contours = {{{0, 0}, {0, 700}, {400, 700}, {400, 0}},
                      {{600, 0}, {900, 0}, {600, 0}, {900, 0}}};
    font.glyphs = {missing, space, tall, wedge, round, noEar};
    font.metrics = {{500, 0}, {250, 0}, {700, 50}, {600, 20}, {700, 60}, {1000, 0}};
    font.names = {fontbuild::msName(4, u"Layout")};
    font.codes = {{' ', kSpace}, {'A', kTall}, {'O', kRound}, {'V', kWedge}, {'W', 9},
                  {'X', kNoEar}};
    font.kernPairs = {{kTall, kTall, 15},   {kTall, kWedge, -80}, {kWedge, kMissing, -25},
                      {kWedge, kTall, -30}, {kWedge, kRound, -45}};
    return font;
}

TTFont LayoutFont(const FontDef& definition = LayoutFontDef()) {
    return TTFont(definition.build(), 3, 1, 1033);
}

AmbrelOptions QuietOptions() {
    AmbrelOptions options;
    options.verbose = 0;
    return options;
}

void SetString(AmbrelOptions& options, const std::string& text) {
    options.stringCodes.assign(text.begin(), text.end());
}

// The file OutputObjects writes, with its status.
class Generated {
public:
    uint16_t status = ERR_NONE;
    std::string text;
};

Generated Generate(TTFont& font, const AmbrelOptions& options) {
    std::ostringstream out;
    Generated generated;
    generated.status = OutputObjects(out, font, options);
    generated.text = out.str();
    return generated;
}

// What a flat POV file says: the bounding-box constants and every triangle corner.
class PovObject {
public:
    std::map<std::string, double> constants;  // "XMin", ..., "Depth"
    std::vector<VECTOR> corners;

    explicit PovObject(const std::string& text, const std::string& name = "AMBREL_OBJECT") {
        const std::regex constant("#declare " + name + "_([A-Za-z]+) *= (.*)");
        const std::regex corner("<([^,<>]+),([^,<>]+),([^,<>]+)>");
        for (const std::string& line : SplitLines(text)) {
            std::smatch match;
            if (std::regex_match(line, match, constant)) {
                constants[match[1]] = std::stod(match[2]);
            } else if (line.rfind("    triangle{", 0) == 0) {
                for (std::sregex_iterator it(line.begin(), line.end(), corner), end; it != end; ++it)
                    corners.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]),
                                         std::stod((*it)[3]));
            }
        }
    }

    // The smallest box holding every corner.
    BOUNDINGBOX Extent() const {
        BOUNDINGBOX box;
        if (corners.empty()) return box;
        box.xMin = box.xMax = corners[0].x;
        box.yMin = box.yMax = corners[0].y;
        box.zMin = box.zMax = corners[0].z;
        for (const VECTOR& v : corners) {
            box.xMin = std::min(box.xMin, v.x);
            box.xMax = std::max(box.xMax, v.x);
            box.yMin = std::min(box.yMin, v.y);
            box.yMax = std::max(box.yMax, v.y);
            box.zMin = std::min(box.zMin, v.z);
            box.zMax = std::max(box.zMax, v.z);
        }
        return box;
    }

    BOUNDINGBOX Box() const {
        BOUNDINGBOX box;
        box.xMin = constants.at("XMin");
        box.yMin = constants.at("YMin");
        box.zMin = constants.at("ZMin");
        box.xMax = constants.at("XMax");
        box.yMax = constants.at("YMax");
        box.zMax = constants.at("ZMax");
        return box;
    }
};

std::string Describe(const BOUNDINGBOX& b) {
    std::ostringstream text;
    text.precision(17);
    text << "x " << b.xMin << ".." << b.xMax << ", y " << b.yMin << ".." << b.yMax << ", z "
         << b.zMin << ".." << b.zMax;
    return text.str();
}

bool Near(const BOUNDINGBOX& a, const BOUNDINGBOX& b, double tolerance = 1e-12) {
    return std::fabs(a.xMin - b.xMin) <= tolerance && std::fabs(a.xMax - b.xMax) <= tolerance &&
           std::fabs(a.yMin - b.yMin) <= tolerance && std::fabs(a.yMax - b.yMax) <= tolerance &&
           std::fabs(a.zMin - b.zMin) <= tolerance && std::fabs(a.zMax - b.zMax) <= tolerance;
}

BOUNDINGBOX Box(double xMin, double xMax, double yMin, double yMax, double zMin, double zMax) {
    BOUNDINGBOX box;
    box.xMin = xMin;
    box.xMax = xMax;
    box.yMin = yMin;
    box.yMax = yMax;
    box.zMin = zMin;
    box.zMax = zMax;
    return box;
}

// The aligned box of a character or string, and, where the glyphs fill it, the triangles'.
TEST(OutputObjects, LayoutAndAlignment) {
    const struct {
        const char* what;
        const char* text;  // null: the single character `code`
        uint16_t code, xpos, ypos, zpos;
        BOUNDINGBOX box;
        bool filled;  // whether the triangles reach every side of the box
    } cases[] = {
        {"character at LEFT, BOTTOM: the glyph box starts at 0, 0", nullptr, 'A', LEFT, BOTTOM,
         FRONT, Box(0, 0.6, 0, 0.8, -0.2, 0), true},
        {"BASELINE keeps the font's baseline at y = 0", nullptr, 'A', LEFT, BASELINE, BACK,
         Box(0, 0.6, -0.1, 0.7, 0, 0.2), true},
        {"centred on all three axes", nullptr, 'A', CENTER, CENTER, CENTER,
         Box(-0.3, 0.3, -0.4, 0.4, -0.1, 0.1), true},
        {"RIGHT, TOP", nullptr, 'V', RIGHT, TOP, FRONT, Box(-0.56, 0, -0.7, 0, -0.2, 0), true},
        {"an unmapped character is drawn with glyph 0", nullptr, 'Z', LEFT, BOTTOM, BACK,
         Box(0, 0.4, 0, 0.7, 0, 0.2), true},
        {"a glyph index the font lacks has a box of zeros", nullptr, 'W', CENTER, CENTER, BACK,
         Box(0, 0, 0, 0, 0, 0.2), false},
        {"kerned pair; the last character gets no kerning", "AV", 0, LEFT, BASELINE, CENTER,
         Box(0, 0.7 - 0.08 + 0.6 - 0.02 - 0.05, -0.1, 0.7, -0.1, 0.1), true},
        {"a lower glyph later in the string lowers the box", "VA", 0, LEFT, BOTTOM, CENTER,
         Box(0, 0.6 - 0.03 + 0.7 - 0.05 - 0.02, 0, 0.8, -0.1, 0.1), true},
        {"three kerned characters, centred", "AVO", 0, CENTER, BASELINE, FRONT,
         Box(-0.8825, 0.8825, -0.1, 0.7, -0.2, 0), true},
        {"a missing glyph advances as glyph 0 but has no outline", "AW", 0, LEFT, BASELINE,
         CENTER, Box(0, 0.7 + 0.5 - 0.1 - 0.05, -0.1, 0.7, -0.1, 0.1), false},
    };
    TTFont font = LayoutFont();
    ASSERT_EQ(font.status, ERR_NONE);
    for (const auto& c : cases) {
        AmbrelOptions options = QuietOptions();
        if (c.text) {
            SetString(options, c.text);
        } else {
            options.charCode = c.code;
        }
        options.xPosition = c.xpos;
        options.yPosition = c.ypos;
        options.zPosition = c.zpos;
        options.triangleType = FLAT;
        options.precision = 17;
        const Generated generated = Generate(font, options);
        ASSERT_EQ(generated.status, ERR_NONE) << c.what;
        const PovObject object(generated.text);
        EXPECT_TRUE(Near(object.Box(), c.box)) << c.what << ": " << Describe(object.Box());
        if (c.filled) {
            EXPECT_TRUE(Near(object.Extent(), c.box))
                << c.what << ": " << Describe(object.Extent());
        }
    }
}

// The string's ends come from the side bearings of its first and last characters, not from
// their outlines, even when a font's metrics disagree with its outlines.
TEST(OutputObjects, StringEndsComeFromTheSideBearings) {
    FontDef definition = LayoutFontDef();
    definition.metrics[kTall] = {700, 80};  // the outline starts at 50; the right bearing is 20
    TTFont font = LayoutFont(definition);
    AmbrelOptions options = QuietOptions();
    options.xPosition = LEFT;
    options.triangleType = FLAT;
    options.precision = 17;

    options.charCode = 'A';
    EXPECT_TRUE(Near(PovObject(Generate(font, options).text).Box(),
                     Box(0, 0.6, -0.4, 0.4, -0.1, 0.1)));
    SetString(options, "A");
    const PovObject string(Generate(font, options).text);
    EXPECT_TRUE(Near(string.Box(), Box(0, 0.7 - 0.02 - 0.08, -0.4, 0.4, -0.1, 0.1)))
        << Describe(string.Box());
    // The outline is placed by the pen, which starts at the bearing the box was moved by.
    EXPECT_NEAR(string.Extent().xMin, 0.05 - 0.08, 1e-12);
}

// Each metric is converted to em units on its own before it is added, so the written box is
// the same on every machine whatever the metrics sum to.
TEST(OutputObjects, EachMetricIsConvertedBeforeItIsAdded) {
    FontDef definition = LayoutFontDef();
    definition.metrics[kTall] = {701, 53};
    definition.metrics[kWedge] = {603, 22};  // right side bearing 603 - (22 + 560) = 21
    definition.kernPairs[1].value = -83;
    TTFont font = LayoutFont(definition);
    AmbrelOptions options = QuietOptions();
    SetString(options, "AV");
    options.xPosition = LEFT;
    options.precision = 17;

    const double u = 1000;
    double width = 0;
    width += 701 / u;
    width += -83 / u;
    width += 603 / u;
    const double xMax = (width - 21 / u) + -(53 / u);
    ASSERT_NE(xMax, (701 - 83 + 603 - 21 - 53) / u) << "the sums must round differently";
    std::string line = "#declare AMBREL_OBJECT_XMax   = ";
    AppendNumber(line, xMax, 17);
    EXPECT_NE(Generate(font, options).text.find(line + "\n"), std::string::npos) << line;
}

// The most significant digits of any number in the triangles of a POV file.
size_t MostSignificantDigits(const std::string& pov) {
    const std::regex number(R"(-?0*\.?0*([0-9.]+)(e[-+][0-9]+)?)");
    const std::regex separators("[<>,{}]+");
    size_t most = 0;
    for (const std::string& line : SplitLines(pov)) {
        if (line.find("triangle{") == std::string::npos) continue;
        const std::string numbers = std::regex_replace(line.substr(line.find('{')), separators, " ");
        std::istringstream words(numbers);
        for (std::string word; words >> word;) {
            std::smatch match;
            if (!std::regex_match(word, match, number)) continue;
            std::string digits = match[1];
            digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
            most = std::max(most, digits.size());
        }
    }
    return most;
}

TEST(OutputObjects, NumbersUseThePrecisionSetting) {
    TTFont font = LayoutFont();
    AmbrelOptions options = QuietOptions();
    options.charCode = 'O';
    options.xPosition = LEFT;
    options.resolution = 7;  // curve points at sevenths
    for (uint16_t precision : {uint16_t(2), uint16_t(0), uint16_t(6), uint16_t(12)}) {
        options.precision = precision;
        std::ostringstream out;
        out.precision(17);  // whatever the stream held before
        ASSERT_EQ(OutputObjects(out, font, options), ERR_NONE);
        const size_t digits = precision == 0 ? 6 : precision;
        std::string depth = "#declare AMBREL_OBJECT_Depth  = ";
        AppendNumber(depth, 0.2, static_cast<int>(digits));
        EXPECT_NE(out.str().find(depth + "\n"), std::string::npos) << depth;
        EXPECT_EQ(MostSignificantDigits(out.str()), digits) << "precision " << precision;
    }
}

TEST(OutputObjects, StringsLongerThanSixtyFiveThousandCharacters) {
    TTFont font = LayoutFont();
    AmbrelOptions options = QuietOptions();
    SetString(options, std::string(69999, ' ') + "A");
    options.xPosition = LEFT;
    options.triangleType = FLAT;
    options.precision = 17;
    const Generated generated = Generate(font, options);
    ASSERT_EQ(generated.status, ERR_NONE);
    const PovObject object(generated.text);
    EXPECT_NEAR(object.constants.at("XMax"), 69999 * 0.25 + 0.7 - 0.05, 1e-9);
    EXPECT_NEAR(object.Extent().xMin, 69999 * 0.25 + 0.05, 1e-9);
}

// A font without glyphs gives every character zero metrics and nothing to draw.
TEST(OutputObjects, FontWithoutGlyphs) {
    FontDef definition;
    definition.codes = {{'A', 0}};
    TTFont font = LayoutFont(definition);
    ASSERT_EQ(font.numGlyphs, 0);
    ASSERT_EQ(font.Glyph('A'), nullptr);
    AmbrelOptions options = QuietOptions();
    for (const char* text : {"", "A", "AB"}) {
        SetString(options, text);
        const Generated generated = Generate(font, options);
        EXPECT_EQ(generated.status, ERR_NONE) << text;
        const PovObject object(generated.text);
        EXPECT_TRUE(Near(object.Box(), Box(0, 0, 0, 0, -0.1, 0.1))) << text;
        EXPECT_TRUE(object.corners.empty()) << text;
    }
}

// Progress text as the console shows it (the triangulator's spinner taken out): the
// characters as UTF-8, under either character map.
TEST(OutputObjects, ProgressText) {
    const struct {
        const char* text;  // null: the single character `code`
        uint16_t code, mapType;
        std::string shown;
    } cases[] = {
        {nullptr, 'A', MS, "A"},
        {nullptr, 321, MS, "\xC5\x81"},   // L with stroke, drawn with glyph 0
        {nullptr, 0x8E, MAC, "\xC3\xA9"}, // e acute in Mac OS Roman
        {"AV O", 0, MS, "AV O"},
    };
    TTFont font = LayoutFont();
    for (const auto& c : cases) {
        AmbrelOptions options;
        options.mapType = c.mapType;
        if (c.text) {
            SetString(options, c.text);
        } else {
            options.charCode = c.code;
        }
        std::string console;
        uint16_t status;
        {
            CapturedConsole capture;
            status = Generate(font, options).status;
            console = capture.text();
        }
        EXPECT_EQ(status, ERR_NONE);
        EXPECT_EQ(WithoutSpinner(console),
                  "Generating triangles...[" + c.shown + "]...Done!\nWriting output...Done!\n");
    }

    AmbrelOptions quiet = QuietOptions();
    SetString(quiet, "AVO");
    CapturedConsole capture;
    EXPECT_EQ(Generate(font, quiet).status, ERR_NONE);
    EXPECT_EQ(capture.text(), "");
}

// A builder's failure ends generation at once: its status comes back, nothing is written, and
// the progress line stays open after the characters done so far.
// A character whose faces cannot be built at all (its second contour runs back and forth along
// a line) no longer fails the string: it keeps its walls, the verbose console names it in a
// warning, and the other characters and the file come out whole in every format.
TEST(OutputObjects, CharacterWithoutFacesIsWarnedAboutAndTheRunGoesOn) {
    TTFont font = LayoutFont();
    const std::string warning =
        "\n   WARNING: Unable to build the faces and bevels of character \"X\" (code 88); it has "
        "its side walls only.\n";
    for (uint16_t format : {RAW, POV, RIB, DXF, VIVID, RAD}) {
        AmbrelOptions options;
        options.outputFormat = format;
        // The X taken as it stands: filled, its contour without area would vanish.
        options.fillRule = CONTOURS;
        SetString(options, "AVXO");
        std::string console;
        Generated generated;
        {
            CapturedConsole capture;
            generated = Generate(font, options);
            console = WithoutSpinner(capture.text());
        }
        EXPECT_EQ(generated.status, ERR_NONE) << format;
        EXPECT_NE(generated.text, "") << format;
        EXPECT_EQ(console, "Generating triangles...[AV" + warning + "XO]...Done!\nWriting output...Done!\n")
            << format;
    }

    // Quietly, the same run prints nothing; the X has walls and no face: the faces of the
    // string are those of A, V and O alone.
    AmbrelOptions options = QuietOptions();
    options.outputFormat = POV;
    options.fillRule = CONTOURS;
    SetString(options, "AVXO");
    AmbrelOptions without = options;
    SetString(without, "AVO");
    std::string console;
    Generated withX, withoutX;
    {
        CapturedConsole capture;
        withX = Generate(font, options);
        withoutX = Generate(font, without);
        console = capture.text();
    }
    EXPECT_EQ(console, "");
    const auto countOf = [](const std::string& text, const std::string& what) {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
        return count;
    };
    // The front and back face groups stand before the walls in the file.
    const auto faceTriangles = [&](const std::string& text) {
        const size_t front = text.find("#declare FF_");
        const size_t sides = text.find("#declare S_");
        return countOf(text.substr(front, sides - front), "triangle");
    };
    EXPECT_EQ(faceTriangles(withX.text), faceTriangles(withoutX.text));
    EXPECT_GT(countOf(withX.text, "triangle"), countOf(withoutX.text, "triangle"));
}

// The written object is one closed solid per character: faces, walls and bevels of every
// character meet at the same pen. RAW at full precision gives back the exact corners.
TEST(OutputObjects, EveryCharacterIsAClosedSolid) {
    TTFont font = LayoutFont();
    for (double cut : {0.0, 0.03}) {
        for (uint16_t bevelType : {FLAT, ROUND}) {
            AmbrelOptions options = QuietOptions();
            SetString(options, "AVO A");
            options.outputFormat = RAW;
            options.precision = 17;
            options.frontFaceCut = options.frontSideCut = cut;
            options.backFaceCut = options.backSideCut = cut / 2;
            options.bevelType = bevelType;
            const Generated generated = Generate(font, options);
            ASSERT_EQ(generated.status, ERR_NONE);
            TRIANGLELIST list;
            for (const std::string& line : SplitLines(generated.text)) {
                double v[9];
                std::istringstream numbers(line);
                for (double& each : v) numbers >> each;
                ASSERT_TRUE(numbers) << line;
                Add(list, MakeTriangle({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}));
            }
            EXPECT_GT(list.count, 0);
            const std::vector<meshcheck::EdgeUse> open = meshcheck::UnpairedEdges({&list});
            EXPECT_TRUE(open.empty()) << "cut " << cut << " bevel " << bevelType << ": "
                                      << meshcheck::Describe(open);
        }
    }
}

// A kerned string with every group present, one group with a material, curves at a coarse
// resolution: the file each format writes, flat and smooth, against its golden copy. RAW, Vivid
// and Radiance files do not depend on the triangle type.
TEST(OutputObjects, GoldenFilesOfAKernedString) {
    const struct {
        uint16_t format, triangleType;
        const char* golden;
    } cases[] = {
        {RAW, FLAT, "vo.raw"},     {RAW, SMOOTH, "vo.raw"},     {RIB, FLAT, "vo-flat.rib"},
        {RIB, SMOOTH, "vo-smooth.rib"}, {VIVID, FLAT, "vo.vivid"}, {VIVID, SMOOTH, "vo.vivid"},
        {RAD, FLAT, "vo.rad"},     {RAD, SMOOTH, "vo.rad"},
    };
    TTFont font = LayoutFont();
    AmbrelOptions options = QuietOptions();
    SetString(options, "VO");
    options.objectName = "VO";
    options.resolution = 2;
    options.frontFaceCut = options.frontSideCut = 0.03;
    options.backFaceCut = options.backSideCut = 0.02;
    options.sideTexture = "side_mat";
    for (const auto& c : cases) {
        options.outputFormat = c.format;
        options.triangleType = c.triangleType;
        const Generated generated = Generate(font, options);
        ASSERT_EQ(generated.status, ERR_NONE);
        EXPECT_EQ(generated.text, ReadFixture(c.golden, "generation"))
            << c.golden << " as type " << c.triangleType;
    }
    // Every format's lines, POV and DXF included, have their syntax.
    for (uint16_t format : {RAW, RIB, POV, DXF, VIVID, RAD}) {
        for (uint16_t type : {FLAT, SMOOTH}) {
            options.outputFormat = format;
            options.triangleType = type;
            SCOPED_TRACE("format " + std::to_string(format) + " type " + std::to_string(type));
            ExpectFileSyntax(Generate(font, options).text, format, "VO");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Kerning on a real font, checked against fontTools

const char* const LIBERATION_SANS =
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// What fontTools reads for a pair of characters: units per em, then for each character its
// advance width, left side bearing, xMin and xMax, then the pair's kerning.
std::vector<double> FontToolsPair(const std::string& path, char left, char right) {
    const std::string script =
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "font = TTFont(sys.argv[1])\n"
        "cmap = font.getBestCmap()\n"
        "names = [cmap[ord(c)] for c in sys.argv[2]]\n"
        "values = [font['head'].unitsPerEm]\n"
        "for name in names:\n"
        "    glyph = font['glyf'][name]\n"
        "    values += list(font['hmtx'][name]) + [glyph.xMin, glyph.xMax]\n"
        "values.append(font['kern'].kernTables[0].kernTable.get(tuple(names), 0))\n"
        "print(' '.join(str(v) for v in values))\n";
    const Outcome run = Shell("/usr/bin/python3 -c " + ShellQuoted(script) + " " +
                              ShellQuoted(path) + " " + ShellQuoted(std::string{left, right}));
    std::istringstream text(run.out);
    std::vector<double> values;
    for (double v; text >> v;) values.push_back(v);
    return values;
}

// The pen moves on by the advance width plus the pair's kerning: the second character stands
// there, and the string's box ends at its right side bearing.
TEST(OutputObjects, KernedPairsOnLiberationSans) {
    if (ReadFile(LIBERATION_SANS).empty()) GTEST_SKIP() << LIBERATION_SANS << " is not installed";
    if (!HavePythonModule("fontTools")) GTEST_SKIP() << "python3-fonttools is not installed";
    TTFont font(LIBERATION_SANS, "", 3, 1, 1033);
    ASSERT_EQ(font.status, ERR_NONE);
    for (const char* pair : {"AV", "To", "LT"}) {
        const std::vector<double> v = FontToolsPair(LIBERATION_SANS, pair[0], pair[1]);
        ASSERT_EQ(v.size(), 10u) << pair;
        const double u = v[0], advanceLeft = v[1], bearingLeft = v[2];
        const double advanceRight = v[5], bearingRight = v[6], xMinRight = v[7], xMaxRight = v[8];
        const double kerning = v[9];
        ASSERT_NE(kerning, 0) << pair << " has no kerning in this font";

        AmbrelOptions options = QuietOptions();
        SetString(options, pair);
        options.xPosition = LEFT;
        options.yPosition = BASELINE;
        options.triangleType = FLAT;
        options.precision = 17;
        const Generated generated = Generate(font, options);
        ASSERT_EQ(generated.status, ERR_NONE) << pair;
        const PovObject object(generated.text);

        const double pen = (-(bearingLeft / u) + advanceLeft / u) + kerning / u;
        const double rightBearing = advanceRight - (bearingRight + xMaxRight - xMinRight);
        const double width = advanceLeft / u + kerning / u + advanceRight / u;
        EXPECT_EQ(object.constants.at("XMax"), width - rightBearing / u - bearingLeft / u) << pair;
        // Both glyphs reach their extreme x at on-curve points.
        EXPECT_NEAR(object.Extent().xMax, pen + xMaxRight / u, 1e-12) << pair;
        EXPECT_NEAR(object.Extent().xMin, 0, 1e-12) << pair;
    }
}

// POV-Ray parses and renders what the program writes for a line of serif letters whose serifs and
// hairlines are thinner than twice the cut, with both bevel types, and the letters show.
TEST(PovRay, RendersALineOfBevelledSerifLetters) {
    if (!HaveCommand("povray")) GTEST_SKIP() << "povray is not installed";
    const std::string fonts = "/usr/share/fonts/truetype/liberation";
    if (ReadFile(fonts + "/LiberationSerif-Regular.ttf").empty()) {
        GTEST_SKIP() << "Liberation Serif is not installed";
    }
    for (const char* bevelType : {"bevel-type=FLAT", "bevel-type=ROUND"}) {
        SCOPED_TRACE(bevelType);
        TempDir dir;
        const Outcome run = RunAmbrel(dir, {"font=LiberationSerif-Regular.ttf", "font-path=" + fonts,
                                            "string=RAVWMgkx&", "cut=0.02", bevelType,
                                            "verbose=OFF", "output=serif.inc"});
        ASSERT_EQ(run.status, 0) << run.out;
        dir.write("scene.pov",
                  "#version 3.0;\n"
                  "#include \"serif.inc\"\n"
                  "camera { location <0, -0.8, 4> up y right -x*2 look_at <0, 0, 0> angle 60 }\n"
                  "light_source { <-3, 4, 6> color rgb <1, 1, 1> }\n"
                  "background { color rgb <0, 0, 1> }\n"
                  "object { AMBREL_OBJECT pigment { color rgb <1, 1, 0> } }\n");
        const Outcome render = Shell("cd " + ShellQuoted(dir.path()) +
                                     " && povray +Iscene.pov +Oscene.ppm +FP +W160 +H80 -D -V 2>&1");
        EXPECT_EQ(render.status, 0) << render.out;
        EXPECT_EQ(render.out.find("Parse Error"), std::string::npos) << render.out;
        // The binary PPM: its header, then three bytes a pixel; the letters are what is not blue.
        const std::string image = ReadFile(dir.file("scene.ppm"));
        const size_t header = image.find("255\n");
        ASSERT_NE(header, std::string::npos);
        size_t letters = 0, pixels = 0;
        for (size_t at = header + 4; at + 2 < image.size(); at += 3, ++pixels) {
            if (image[at] != 0 || image[at + 1] != 0) ++letters;
        }
        EXPECT_EQ(pixels, 160u * 80u);
        EXPECT_GT(letters, pixels / 20);
    }
}

// ---------------------------------------------------------------------------------------------
// Generation on several threads

// Everything a run gives: its status, its file and its console text.
class WholeRun {
public:
    uint16_t status = ERR_NONE;
    std::string file;
    std::string console;
};

WholeRun RunOnThreads(TTFont& font, AmbrelOptions options, uint16_t threads) {
    options.threads = threads;
    WholeRun run;
    CapturedConsole capture;
    const Generated generated = Generate(font, options);
    run.status = generated.status;
    run.file = generated.text;
    run.console = capture.text();
    return run;
}

void ExpectTheSameRun(const WholeRun& run, const WholeRun& reference, const std::string& what) {
    EXPECT_EQ(run.status, reference.status) << what;
    // Compared whole, without printing megabytes when they differ.
    EXPECT_TRUE(run.file == reference.file) << what << ": " << run.file.size() << " bytes against "
                                            << reference.file.size();
    EXPECT_EQ(run.console, reference.console) << what;
}

// The printable ASCII characters, or a few of them, and accented letters, which many fonts make
// of composite glyphs: a glyph is decoded when it is first looked up.
void SetThreadedString(AmbrelOptions& options, bool few) {
    std::vector<uint32_t> codes;
    for (uint32_t code = 33; code < 127; ++code) {
        if (!few || std::strchr("&8Rg", static_cast<int>(code))) codes.push_back(code);
    }
    for (uint32_t code : {0xC0u, 0xE9u, 0xEEu, 0xF5u, 0xFCu, 0xC5u, 0x1EBFu}) codes.push_back(code);
    options.stringCodes.clear();
    options.stringText.clear();
    for (uint32_t code : codes) {
        options.stringCodes.push_back(static_cast<uint16_t>(code));
        AppendUtf8(options.stringText, code);
    }
}

class ThreadedFont : public ::testing::TestWithParam<const char*> {};

// On any number of threads, every file and every console text (the spinner and the warnings
// included) is the one that a single thread makes, byte for byte: in a renderer format and in
// mesh formats, with and without bevels (on a few characters: they take long), and shaped. Each
// run opens the font afresh, so that its glyphs are decoded during the run.
TEST_P(ThreadedFont, TheSameBytesOnAnyNumberOfThreads) {
    const std::string path = std::string("/usr/share/fonts/") + GetParam();
    if (ReadFile(path).empty()) GTEST_SKIP() << path << " is not installed";
    const struct {
        const char* name;
        uint16_t format;
        uint16_t verbose;
        double cut;
        uint16_t bevelType;
        uint16_t shaping;
    } cases[] = {
        {"POV", POV, 1, 0, FLAT, 0},
        {"POV, round bevels", POV, 1, 0.02, ROUND, 0},
        {"STL, quiet", STL, 0, 0, FLAT, 0},
        {"OBJ, shaped", OBJ, 1, 0, FLAT, 1},
        {"GLB, bevels, shaped", GLB, 1, 0.02, FLAT, 1},
    };
    for (const auto& c : cases) {
        AmbrelOptions options;
        options.outputFormat = c.format;
        options.verbose = c.verbose;
        options.frontFaceCut = options.backFaceCut = options.frontSideCut = options.backSideCut = c.cut;
        options.bevelType = c.bevelType;
        options.shaping = c.shaping;
        SetThreadedString(options, c.cut != 0);
        TTFont serialFont(path, "", 3, 1, 1033);
        ASSERT_EQ(serialFont.status, ERR_NONE) << path;
        const WholeRun reference = RunOnThreads(serialFont, options, 1);
        ASSERT_EQ(reference.status, ERR_NONE) << c.name;
        ASSERT_GT(reference.file.size(), 1000u) << c.name;
        if (c.verbose) {
            ASSERT_NE(reference.console.find("]...Done!\nWriting output...Done!\n"), std::string::npos)
                << c.name;
            // The faces without a cut are cut into ears, with the spinner.
            if (c.cut == 0) {
                ASSERT_NE(reference.console.find('\b'), std::string::npos) << c.name;
            }
        }
        for (uint16_t threads : {0, 3}) {
            TTFont font(path, "", 3, 1, 1033);
            ExpectTheSameRun(RunOnThreads(font, options, threads), reference,
                             std::string(c.name) + ", threads=" + std::to_string(threads));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, ThreadedFont,
                         ::testing::Values("truetype/dejavu/DejaVuSans.ttf",
                                           "truetype/liberation/LiberationSerif-Regular.ttf",
                                           "opentype/linux-libertine/LinLibertine_R.otf"),
                         [](const ::testing::TestParamInfo<const char*>& font) {
                             std::string name = font.param;
                             name = name.substr(name.rfind('/') + 1);
                             name = name.substr(0, name.find('.'));
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// A run whose triangles get no memory stops at its first character on any number of threads:
// the same status, the same console text up to that character, and nothing written.
TEST(OutputObjects, ARunWithoutMemoryStopsAlikeOnAnyNumberOfThreads) {
    TTFont font = LayoutFont();
    AmbrelOptions options;
    options.outputFormat = POV;
    SetString(options, "AVO AVO");
    WholeRun reference;
    for (uint16_t threads : {1, 0, 4}) {
        // No chunk is left for the first triangle to come from.
        ASSERT_EQ(TriangleStorageChunks(), 0u);
        WholeRun run;
        {
            FailingAllocation failing(0, true);
            run = RunOnThreads(font, options, threads);
        }
        EXPECT_EQ(run.status, ERR_OUT_OF_MEMORY) << threads;
        EXPECT_EQ(run.file, "") << threads;
        EXPECT_EQ(run.console.rfind("Generating triangles...[", 0), 0u) << threads;
        EXPECT_EQ(run.console.find(']'), std::string::npos) << threads;
        if (threads == 1) {
            reference = run;
        } else {
            EXPECT_EQ(run.console, reference.console) << threads;
        }
    }
}

}  // namespace
