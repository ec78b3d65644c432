// Fuzz target: the option language. The input holds, separated by NUL bytes, the default
// configuration file "ambrel.def", the command-line words (one per line) and up to six more
// configuration files named "a" to "f", which `config` words may name, in any nesting. The words
// are applied as the driver applies them, and the settings then drive a generation from a small
// fixture font.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "generate.h"
#include "layout.h"
#include "parse.h"
#include "text_input.h"
#include "support/font_builder.h"

namespace {

const char* const CONFIG_FILES[] = {"ambrel.def", "a", "b", "c", "d", "e", "f"};
// The fixture font's file in the scratch directory, which shaping opens.
const char* const FIXTURE_FONT_FILE = "fixture.ttf";

// Swallows the console text (warnings and nested-file errors) of every run.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c == EOF ? 0 : c; }
};

std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t begin = 0;
    for (size_t end; (end = text.find(separator, begin)) != std::string::npos; begin = end + 1)
        parts.push_back(text.substr(begin, end - begin));
    parts.push_back(text.substr(begin));
    return parts;
}

// A `config` word that names a file outside the scratch directory (a device that never ends, a
// file of the machine) is not what this target is about: such inputs are passed over.
bool namesOutsideFile(const std::string& input) {
    for (size_t at = input.find("config="); at != std::string::npos; at = input.find("config=", at + 1)) {
        const size_t end = input.find_first_of(std::string(" \t\n\v\f\r\0", 7), at);
        if (input.substr(at, end == std::string::npos ? std::string::npos : end - at).find('/') != std::string::npos)
            return true;
    }
    return false;
}

// The sample font of the tests, with a Macintosh Roman map beside its Microsoft one, loaded
// under either map. Its glyph for 'A' has a hole and a curve.
struct FixtureFonts {
    TTFont microsoft;
    TTFont macintosh;
};

FixtureFonts& fixtureFonts() {
    static FixtureFonts* fonts = [] {
        fontbuild::FontBuilder builder = fontbuild::sampleFont().builder();
        builder.set("cmap", fontbuild::cmapTable({{3, 1, fontbuild::cmapFormat4({{' ', 1}, {'A', 2}, {0xC5, 2}}), {}},
                                                  {1, 0, fontbuild::cmapFormat0({{' ', 1}, {'A', 2}, {0x81, 2}}), {}}}));
        const fontbuild::Bytes image = builder.build();
        // Loaded from its file, which shaping opens in HarfBuzz as well.
        fontbuild::writeFile(FIXTURE_FONT_FILE, image);
        return new FixtureFonts{TTFont(FIXTURE_FONT_FILE, "", 3, 1, 1033),
                                TTFont(FIXTURE_FONT_FILE, "", 1, 0, 0)};
    }();
    return *fonts;
}

// The settings generation is bounded by here: curves are cut into at most this many pieces
// each, at most MAX_LAID_OUT_CHARACTERS of the text are laid out and the first
// MAX_BUILT_CHARACTERS of them built into solids.
//
// Every word is parsed and checked on the whole input before any bound applies, and the text is
// laid out (lines, tracking, kerning, shaping and bidi order) up to the first bound; only the
// solids built afterwards come from a shorter text. The fixture font has three glyphs (the
// space, the letter and the missing glyph), so four characters hold any pair of them and a line
// break, and everything a longer text builds is the same glyphs again at other pens. Each solid
// of a bevelled letter takes several milliseconds in the sanitized build (a cut that vanishes
// the letter is offset and triangulated at many depths), so a corpus that drifts toward long
// bevelled strings would otherwise run a few inputs a second.
constexpr uint16_t MAX_RESOLUTION = 64;
constexpr size_t MAX_LAID_OUT_CHARACTERS = 512;
constexpr size_t MAX_BUILT_CHARACTERS = 4;

// Keeps the first `most` characters of the string: its codes, and its UTF-8 text cut where
// layout's decoder finds the next character starting.
void keepCharacters(AmbrelOptions& options, size_t most) {
    if (options.stringCodes.size() > most) options.stringCodes.resize(most);
    size_t end = 0;
    uint32_t code = 0;
    for (size_t kept = 0; kept < most && end < options.stringText.size(); ++kept)
        DecodeUtf8(options.stringText, end, code);
    options.stringText.resize(end);
}

bool holdsWord(const std::string& text, const char* word) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(word) != std::string::npos;
}

// The scratch directory the configuration files are written into, removed when the run ends.
std::string& scratchDirectory() {
    static std::string path;
    return path;
}

void removeScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(scratchDirectory(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static NullBuffer discard;
    std::cout.rdbuf(&discard);
    std::string pattern = (std::filesystem::temp_directory_path() / "ambrel-options-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
        std::perror("cannot enter a scratch directory");
        std::abort();
    }
    scratchDirectory() = pattern;
    std::atexit(removeScratchDirectory);
    fixtureFonts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (namesOutsideFile(input)) return 0;
    std::vector<std::string> sections = splitAt(input, '\0');
    std::vector<std::string> commandLine = sections.size() > 1 ? splitAt(sections[1], '\n') : std::vector<std::string>{};
    if (sections.size() > 1) sections.erase(sections.begin() + 1);
    // Files the input does not hold are missing, which `config` reports as a warning.
    for (size_t i = 0; i < std::size(CONFIG_FILES); ++i) {
        std::remove(CONFIG_FILES[i]);
        if (i >= sections.size()) continue;
        std::FILE* file = std::fopen(CONFIG_FILES[i], "wb");
        if (file == nullptr) std::abort();
        std::fwrite(sections[i].data(), 1, sections[i].size(), file);
        std::fclose(file);
    }

    // The driver's order: the default file, then the command line.
    AmbrelOptions options;
    int errorCode = 0, errorIndex = 0;
    std::vector<std::string> words;
    const uint16_t readStatus = ReadOptions("ambrel.def", words);
    if (readStatus == ERR_OUT_OF_MEMORY) return 0;
    if (readStatus == ERR_NONE && !ParseOptions(words, options, errorCode, errorIndex)) {
        if (errorIndex < 0 || static_cast<size_t>(errorIndex) >= words.size()) std::abort();
        return 0;
    }
    if (!commandLine.empty() && !ParseOptions(commandLine, options, errorCode, errorIndex)) {
        if (errorIndex < 0 || static_cast<size_t>(errorIndex) >= commandLine.size()) std::abort();
        return 0;
    }
    // A text file is read as the driver reads it: one of the scratch files, by name.
    if (!options.textFileName.empty()) {
        if (options.textFileName.find('/') != std::string::npos) return 0;
        size_t badOffset = 0;
        if (LoadTextFile(options, badOffset) != ERR_NONE) return 0;
    }
    if (options.mapType == MAC) ConvertToMacRoman(options);
    std::string object = CodeToUtf8(options.charCode, options.mapType);
    for (uint16_t code : options.stringCodes) object += CodeToUtf8(code, options.mapType);

    options.verbose = 0;
    // Any count of threads but one builds on workers; two of them show every path of that.
    if (options.threads != 1) options.threads = 2;
    if (options.resolution > MAX_RESOLUTION) options.resolution = MAX_RESOLUTION;
    // Names and textures are written as they are; a number check needs them to hold none.
    for (const std::string* text : {&options.objectName, &options.frontFaceTexture, &options.backFaceTexture,
                                    &options.frontBevelTexture, &options.backBevelTexture, &options.sideTexture})
        if (holdsWord(*text, "nan") || holdsWord(*text, "inf")) return 0;
    TTFont& font = options.mapType == MS ? fixtureFonts().microsoft : fixtureFonts().macintosh;
    keepCharacters(options, MAX_LAID_OUT_CHARACTERS);
    if (options.stringLength() > MAX_BUILT_CHARACTERS) {
        TextLayout layout;
        LayoutText(font, options, layout);
        keepCharacters(options, MAX_BUILT_CHARACTERS);
    }
    fuzz::generateAndCheck(font, options);
    return 0;
}
