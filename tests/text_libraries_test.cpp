// HarfBuzz, fontconfig and FriBidi loaded at run time: each library found with every entry point,
// and the reasons given when a file is not there or is not that library; the program starts
// without them, and a run that needs one it cannot load stops with its message and exit status 1
// while the runs that do not need it go on as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/shell.h"
#include "support/temp_dir.h"
#include "text_libraries.h"

namespace {

template <class Function>
const void* address(Function* entry) {
    return reinterpret_cast<const void*>(entry);
}

// Every entry point of a table, as addresses.
std::vector<const void*> entries(const HarfBuzzLibrary& l) {
    return {address(l.blobs.createFromFile), address(l.blobs.create), address(l.blobs.length),
            address(l.blobs.destroy), address(l.faces.count), address(l.faces.create),
            address(l.faces.unitsPerEm), address(l.faces.glyphCount), address(l.faces.table),
            address(l.faces.destroy), address(l.fonts.create), address(l.fonts.createSubFont),
            address(l.fonts.setScale), address(l.fonts.setVariations), address(l.fonts.nominalGlyph),
            address(l.fonts.glyphShape), address(l.fonts.glyphExtents), address(l.fonts.glyphAdvance),
            address(l.fonts.destroy), address(l.ot.name), address(l.ot.findAxis),
            address(l.ot.axisCount), address(l.ot.axes), address(l.ot.instanceCount),
            address(l.ot.instanceName), address(l.ot.instanceCoords), address(l.draw.create),
            address(l.draw.setMoveTo), address(l.draw.setLineTo), address(l.draw.setQuadraticTo),
            address(l.draw.setCubicTo), address(l.draw.setClosePath), address(l.draw.makeImmutable),
            address(l.draw.destroy), address(l.buffers.create), address(l.buffers.addUtf32),
            address(l.buffers.setDirection), address(l.buffers.setScript),
            address(l.buffers.setLanguage), address(l.buffers.allocationSuccessful),
            address(l.buffers.glyphInfos), address(l.buffers.glyphPositions),
            address(l.buffers.destroy), address(l.strings.tagFromString),
            address(l.strings.tagToString), address(l.strings.variation), address(l.strings.feature),
            address(l.strings.script), address(l.strings.language), address(l.unicode.defaultFuncs),
            address(l.unicode.script), address(l.shape)};
}

std::vector<const void*> entries(const FontconfigLibrary& l) {
    return {address(l.patterns.create), address(l.patterns.parse), address(l.patterns.getString),
            address(l.patterns.getInteger), address(l.patterns.destroy), address(l.config.load),
            address(l.config.substitute), address(l.config.defaultSubstitute),
            address(l.config.match), address(l.config.list), address(l.config.destroy),
            address(l.buildObjectSet), address(l.destroyObjectSet), address(l.destroyFontSet)};
}

std::vector<const void*> entries(const FriBidiLibrary& l) {
    return {address(l.bidiTypes), address(l.bracketTypes), address(l.embeddingLevels)};
}

// Loads `fileName` with `load`; with `loads` every entry point must be found, otherwise the
// reason must hold `reason`.
template <class Library>
void expectLoad(bool (*load)(const char*, Library&, std::string&), const char* fileName,
                bool loads, const std::string& reason) {
    Library library;
    std::string problem;
    EXPECT_EQ(load(fileName, library, problem), loads) << fileName << ": " << problem;
    EXPECT_NE(problem.find(reason), std::string::npos) << fileName << ": " << problem;
    if (!loads) return;
    EXPECT_TRUE(problem.empty()) << problem;
    for (const void* entry : entries(library)) EXPECT_NE(entry, nullptr) << fileName;
}

TEST(TextLibraries, LoadOrSayWhy) {
    const char* missing = "libambrel-no-such-library.so.1";
    // A library that exists but is not the one asked for lacks the first entry point looked up.
    expectLoad(LoadHarfBuzz, AMBREL_HARFBUZZ_SONAME, true, "");
    expectLoad(LoadHarfBuzz, missing, false, missing);
    expectLoad(LoadHarfBuzz, "libc.so.6", false, "hb_blob_create_from_file_or_fail");
    expectLoad(LoadFontconfig, AMBREL_FONTCONFIG_SONAME, true, "");
    expectLoad(LoadFontconfig, missing, false, missing);
    expectLoad(LoadFontconfig, AMBREL_FRIBIDI_SONAME, false, "FcPatternCreate");
    expectLoad(LoadFriBidi, AMBREL_FRIBIDI_SONAME, true, "");
    expectLoad(LoadFriBidi, missing, false, missing);
    expectLoad(LoadFriBidi, AMBREL_HARFBUZZ_SONAME, false, "fribidi_get_bidi_types");
}

// The program needs none of them to start: the dynamic loader is never asked for them.
TEST(TextLibraries, TheProgramDoesNotLinkThem) {
    if (!HaveCommand("readelf")) GTEST_SKIP() << "binutils is not installed";
    const Outcome needed = Shell("readelf -d " + ShellQuoted(AMBREL_EXE) + " | grep NEEDED");
    ASSERT_EQ(needed.status, 0);
    EXPECT_NE(needed.out.find("libc.so"), std::string::npos) << needed.out;
    for (const char* name : {"harfbuzz", "fontconfig", "fribidi"})
        EXPECT_EQ(needed.out.find(name), std::string::npos) << needed.out;
}

// With one library damaged (a file that is no library, found first on the library path), each
// run that needs it stops with its message and exit status 1, and the others succeed silently.
TEST(TextLibraries, ARunWithoutALibraryItNeedsFailsClearly) {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string nimbus = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
    if (ReadFile(dejavu).empty() || ReadFile(nimbus).empty())
        GTEST_SKIP() << "DejaVu Sans or the URW fonts are not installed";
    const std::string harfBuzz = "\nERROR: Unable to load HarfBuzz, which ";
    const struct {
        const char* damaged;
        std::string words;
        int status;
        std::string message;  // a part of the console text; empty: no console text at all
    } cases[] = {
        {AMBREL_HARFBUZZ_SONAME, "font=" + dejavu + " string=Ab", 0, ""},
        {AMBREL_HARFBUZZ_SONAME, "font=" + dejavu + " string=Ab shaping=ON", 1,
         harfBuzz + "shapes text ("},
        // Without HarfBuzz a feature list is not read; unused, it does not stop the run.
        {AMBREL_HARFBUZZ_SONAME, "font=" + dejavu + " string=Ab features=-liga", 0, ""},
        {AMBREL_HARFBUZZ_SONAME, "font=" + nimbus + " char=A", 1,
         harfBuzz + "draws the outlines of CFF and variable fonts ("},
        {AMBREL_FRIBIDI_SONAME, "font=" + dejavu + " string=Ab shaping=ON", 1,
         "\nERROR: Unable to load FriBidi, which orders the directions of shaped text ("},
        {AMBREL_FRIBIDI_SONAME, "font=" + dejavu + " string=Ab shaping=ON direction=LTR", 0, ""},
        {AMBREL_FONTCONFIG_SONAME, "font=" + dejavu + " string=Ab", 0, ""},
        {AMBREL_FONTCONFIG_SONAME, "font='DejaVu Sans' string=Ab", 1,
         "\nERROR: Unable to load fontconfig, which finds fonts among the system's fonts ("},
    };
    for (const auto& c : cases) {
        TempDir libraries, dir;
        libraries.write(c.damaged, "not a library");
        const Outcome run = Shell("cd " + ShellQuoted(dir.path()) + " && LD_LIBRARY_PATH=" +
                                  ShellQuoted(libraries.path()) + " " + ShellQuoted(AMBREL_EXE) +
                                  " verbose=OFF format=STL " + c.words + " </dev/null 2>&1");
        EXPECT_EQ(run.status, c.status) << c.words << "\n" << run.out;
        if (c.message.empty()) {
            EXPECT_EQ(run.out, "") << c.words;
            continue;
        }
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.words << "\n" << run.out;
        EXPECT_NE(run.out.find(libraries.file(c.damaged)), std::string::npos) << run.out;
    }
}

// The message of the fontconfig case in full: the loader's reason, then what was not found and
// where it was looked for, without the system's fonts.
TEST(TextLibraries, AFontNotFoundWithoutFontconfigSaysWhereItLooked) {
    TempDir libraries, dir;
    libraries.write(AMBREL_FONTCONFIG_SONAME, "not a library");
    const Outcome run = Shell("cd " + ShellQuoted(dir.path()) + " && LD_LIBRARY_PATH=" +
                              ShellQuoted(libraries.path()) + " " + ShellQuoted(AMBREL_EXE) +
                              " font-path=" + ShellQuoted(dir.path()) +
                              " 'font=DejaVu Sans' char=A verbose=OFF </dev/null 2>&1");
    EXPECT_EQ(run.status, 1);
    const std::string begin = "\nERROR: Unable to load fontconfig, which finds fonts among the system's fonts (" +
                              libraries.file(AMBREL_FONTCONFIG_SONAME);
    const std::string end = ").\n\nERROR: Unable to open font file \"DejaVu Sans\".\n       Looked in " +
                            dir.path() + " with its subfolders.\n\n";
    EXPECT_EQ(run.out.compare(0, begin.size(), begin), 0) << run.out;
    ASSERT_GT(run.out.size(), end.size()) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - end.size()), end) << run.out;
}

}  // namespace
