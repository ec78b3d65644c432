/*
 * Builds the help text and the version line as strings and leaves the printing to the caller. The
 * keywords stand in constant tables, one per heading, which `group` wraps with their lengths into
 * `GROUPS`. `UsageText` walks `GROUPS` in order and has `entryLine` format each row, asking the
 * option table in parse.h for the accepted words where a row names no value form. Nothing is kept
 * between calls, so the text depends only on these tables and on that option table.
 */
#include "usage.h"

#include <vector>

#include "parse.h"

#ifndef AMBREL_VERSION
#error "AMBREL_VERSION must be defined by the build (the project's version)"
#endif

namespace {

// One keyword as the usage text lists it. `value` names the value form; for a choice or switch
// keyword it is null and the accepted words come from the option table itself.
class UsageEntry {
public:
    const char* keyword;
    const char* value;
    // Display text only: it is printed as written, as "about 22.9" shows, and nothing here
    // compares it with the default the program applies. A changed default has to be changed here
    // as well.
    const char* defaultValue;  // null: no default worth stating
    const char* meaning;
};

// A heading and its keywords, grouped as the README's reference groups them.
class UsageGroup {
public:
    const char* title;
    const UsageEntry* entries;
    // Rows behind `entries`, which as a plain pointer carries no length of its own.
    size_t count;
};

// `char` and `code` state one default in two forms: 65, 0x41 and 0101 are all the number of "A",
// so the two rows change together.
constexpr UsageEntry FONT_ENTRIES[] = {
    {"font", "FILE", nullptr, "font file, or a family such as \"DejaVu Sans:bold\" (required)"},
    {"font-path", "DIRS", nullptr, "directories searched for the font, split by ';' or ':'"},
    {"font-index", "N", "0", "the face of a font collection (.ttc, .otc)"},
    {"font-variation", "AXES", nullptr, "variable font axes, such as wght=700,wdth=85"},
    {"font-instance", "NAME", nullptr, "a variable font's named instance, such as Bold"},
    {"map", nullptr, "MS", "character map: Microsoft Unicode or Macintosh Roman"},
    {"char", "C", "A", "the one character generated (UTF-8)"},
    {"code", "N", "65", "the same as a number (65, 0x41, 0101)"},
    {"string", "TEXT", nullptr, "a line of text to generate instead of one character"},
};

// `direction` carries its bracketed default inside the meaning and leaves the default null;
// filling in both would print two brackets.
constexpr UsageEntry TEXT_ENTRIES[] = {
    {"text-file", "FILE", nullptr, "read the string from a UTF-8 file"},
    {"line-spacing", "NUMBER", "1", "line distance, times the font's line height"},
    {"tracking", "NUMBER", "0", "added after every character of a line but the last"},
    {"shaping", nullptr, "OFF", "shape lines with HarfBuzz, order directions with FriBidi"},
    {"direction", nullptr, nullptr, "direction of every shaped line [from the text]"},
    {"script", "TAG", nullptr, "ISO 15924 script of the shaped text"},
    {"text-language", "TAG", nullptr, "BCP 47 language of the shaped text"},
    {"features", "LIST", nullptr, "HarfBuzz features, such as -liga,+smcp,kern=0"},
};

// The meaning of `format` counts from the end of the accepted words, so it holds only while the
// five mesh formats come last in the option table: STL, OBJ, PLY, GLB, 3MF.
constexpr UsageEntry OUTPUT_ENTRIES[] = {
    {"output", "FILE", "ambrel.inc", "file written (meshes: ambrel.stl, ...)"},
    {"output-path", "DIR", nullptr, "directory of the file written"},
    {"format", nullptr, "POV", "file format; the last five are meshes"},
    {"scale", "NUMBER", "1", "mesh coordinates times N (10: a 10 mm em)"},
    {"name", "NAME", "AMBREL_OBJECT", "object name in POV output"},
    {"precision", "N", "6", "significant digits of every number written"},
    {"constants", nullptr, "ON", "POV bounding-box constants, or comments"},
    {"triangle-type", nullptr, "SMOOTH", "POV and RIB triangles with or without normals"},
};

constexpr UsageEntry SHAPE_ENTRIES[] = {
    {"depth", "NUMBER", "0.2", "thickness along z, in em units"},
    {"xpos", nullptr, "CENTER", "horizontal alignment to the origin"},
    {"ypos", nullptr, "CENTER", "vertical alignment to the origin"},
    {"zpos", nullptr, "CENTER", "placement along z; the front face is at +z"},
    {"resolution", "N", "5", "fineness of the curve approximation"},
    {"fill-rule", nullptr, "NONZERO", "how overlapping or reversed contours fill"},
    {"smoothing-threshold", "DEGREES", "about 22.9", "largest angle between walls shaded smoothly"},
};

constexpr UsageEntry PART_ENTRIES[] = {
    {"front-face", nullptr, "ON", "front face"},
    {"back-face", nullptr, "ON", "back face"},
    {"faces", nullptr, "ON", "both faces"},
    {"front-bevel", nullptr, "ON", "front bevel (needs a front cut)"},
    {"back-bevel", nullptr, "ON", "back bevel (needs a back cut)"},
    {"bevels", nullptr, "ON", "both bevels"},
    {"sides", nullptr, "ON", "side walls"},
};

constexpr UsageEntry BEVEL_ENTRIES[] = {
    {"bevel-type", nullptr, "FLAT", "bevel shape"},
    {"bevel-segments", "N", "1", "bands along a quarter circle (1: a straight chamfer)"},
    {"front-face-cut", "NUMBER", "0", "inset of the front face, in em units"},
    {"back-face-cut", "NUMBER", "0", "inset of the back face"},
    {"face-cut", "NUMBER", "0", "both face insets"},
    {"front-side-cut", "NUMBER", "0", "depth of the front bevel along z"},
    {"back-side-cut", "NUMBER", "0", "depth of the back bevel along z"},
    {"side-cut", "NUMBER", "0", "both bevel depths"},
    {"cut", "NUMBER", "0", "all four cuts (0.01 to 0.03 suits most fonts)"},
};

// The rows for single parts are two faces, two bevels and the sides; they are the five that the
// last row counts.
constexpr UsageEntry TEXTURE_ENTRIES[] = {
    {"front-face-texture", "NAME", nullptr, "POV texture or Radiance material of the front face"},
    {"back-face-texture", "NAME", nullptr, "the same for the back face"},
    {"face-texture", "NAME", nullptr, "both faces"},
    {"front-bevel-texture", "NAME", nullptr, "the front bevel"},
    {"back-bevel-texture", "NAME", nullptr, "the back bevel"},
    {"bevel-texture", "NAME", nullptr, "both bevels"},
    {"side-texture", "NAME", nullptr, "the side walls"},
    {"texture", "NAME", nullptr, "all five parts"},
};

constexpr UsageEntry RUN_ENTRIES[] = {
    {"verbose", nullptr, "ON", "banner, summary and progress text"},
    {"threads", "N", "0", "threads at work, up to 64 (0: one per processor, at most 8)"},
    {"config", "FILE", nullptr, "apply the words of FILE at this point"},
};

constexpr UsageEntry STORED_ENTRIES[] = {
    {"language", nullptr, nullptr, "accepted and stored, no effect"},
    {"spacing", "NUMBER", "0", "accepted and stored, no effect"},
    {"spaceto", "NUMBER", "0", "accepted and stored, no effect"},
    {"codelist", "TEXT", nullptr, "accepted and ignored"},
};

// Taking the array by reference lets the compiler deduce N, so a row added to a table is counted
// without further edits. Only the address is stored, so the array must outlive the group, as the
// namespace-level tables do.
template <size_t N>
constexpr UsageGroup group(const char* title, const UsageEntry (&entries)[N]) {
    return {title, entries, N};
}

// The order here is the printed order, and a table left out of this list is not printed. The
// driver test looks for each option heading of the README among these titles, so both must be
// worded alike.
constexpr UsageGroup GROUPS[] = {
    group("Font and characters", FONT_ENTRIES),
    group("Text", TEXT_ENTRIES),
    group("Output file", OUTPUT_ENTRIES),
    group("Shape and placement", SHAPE_ENTRIES),
    group("Parts of the solid", PART_ENTRIES),
    group("Bevels", BEVEL_ENTRIES),
    group("Textures and materials", TEXTURE_ENTRIES),
    group("Running", RUN_ENTRIES),
    group("Stored only", STORED_ENTRIES),
};

// Column at which the meaning of a keyword starts.
constexpr size_t MEANING_COLUMN = 36;

// Formats one row, ending in a line break. The meaning starts after 36 characters, with at least
// two spaces before it: "  font=FILE" has 11 characters and gets 25 spaces. A left part of 34
// still fits; from 35 on, the meaning moves to the next line, indented by 36 spaces.
std::string entryLine(const UsageEntry& entry) {
    std::string left = std::string("  ") + entry.keyword + "=";
    if (entry.value != nullptr) {
        left += entry.value;
    } else {
        // The lookup goes by keyword, so the row must spell it as the option table does. For
        // `verbose` the words join to "ON|OFF", without a bar before the first.
        const std::vector<std::string> words = AcceptedValues(entry.keyword);
        for (size_t i = 0; i < words.size(); ++i) left += (i > 0 ? "|" : "") + words[i];
    }
    // A long keyword and value take a line of their own.
    left += left.size() + 2 <= MEANING_COLUMN ? std::string(MEANING_COLUMN - left.size(), ' ')
                                              : "\n" + std::string(MEANING_COLUMN, ' ');
    std::string line = left + entry.meaning;
    // Follows the meaning on the same line, so `depth` ends in " [0.2]".
    if (entry.defaultValue != nullptr) line += std::string(" [") + entry.defaultValue + "]";
    return line + "\n";
}

}  // namespace

std::string UsageText() {
    std::string text =
        "Usage: ambrel [keyword=value ...]\n"
        "       ambrel --help | -h\n"
        "       ambrel --version\n"
        "\n"
        "Turns characters of a TrueType font into closed 3-D solids of triangles and writes\n"
        "them as one file for a renderer or CAD program (POV-Ray include file by default).\n"
        "Every setting is one word, keyword=value, without spaces; keywords and value words\n"
        "are case-sensitive, and a later word overrides an earlier one. Defaults are in [].\n";
    for (const UsageGroup& g : GROUPS) {
        // The text so far already ends in a line break, so this one leaves a blank line above each
        // heading.
        text += std::string("\n") + g.title + ":\n";
        for (size_t i = 0; i < g.count; ++i) text += entryLine(g.entries[i]);
    }
    // The doubled backslash in the example prints as one at the end of its line, where a shell
    // takes it as a continuation, so the two lines can be pasted as one command.
    text +=
        "\n"
        "Configuration files:\n"
        "  ambrel.def in the current directory is applied first, if it exists, then the\n"
        "  command-line words; config=FILE applies the words of FILE where it stands. A file\n"
        "  holds whitespace-separated words, without comments or quoting.\n"
        "\n"
        "Example:\n"
        "  ambrel font=DejaVuSans.ttf font-path=/usr/share/fonts/truetype/dejavu \\\n"
        "         string=Hello cut=0.015 output=hello.inc\n"
        "\n"
        "The README and the manual page ambrel(1) hold the full reference.\n";
    return text;
}

// The macro must expand to a quoted string: a bare number such as 1.51 would not compile, since a
// std::string cannot be joined to a double.
std::string VersionText() { return std::string("ambrel ") + AMBREL_VERSION + "\n"; }
