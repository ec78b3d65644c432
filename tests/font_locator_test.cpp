// Finding fonts: the font path and its subfolders, the system's font files by name, and
// fontconfig patterns, checked against fc-match (Debian's fontconfig) on the installed fonts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "font_locator.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace {

const std::string DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace

TEST(FontLocator, PatternsChooseTheFileFcMatchChooses) {
    if (!HaveCommand("fc-match")) GTEST_SKIP() << "fc-match is not installed";
    for (const char* pattern : {"DejaVu Sans", "DejaVu Sans:bold", "DejaVu Serif:italic", "dejavu sans mono",
                                "Noto Serif:style=Italic", "Liberation Mono:bold:italic", "Cantarell:weight=200",
                                "Linux Libertine O", "Nimbus Sans:bold", "Inter"}) {
        SCOPED_TRACE(pattern);
        const std::string expected = Shell("fc-match -f '%{file}' " + ShellQuoted(pattern)).out;
        const FontLocation found = LocateFont(pattern, "");
        EXPECT_EQ(found.path, expected);
        EXPECT_TRUE(found.searched);
    }
}

TEST(FontLocator, TheFontPathAndTheNameAsGivenComeFirst) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("deep/er"));
    dir.write("DejaVuSans.ttf", "x");
    dir.write("deep/er/Other.ttf", "x");
    struct Case {
        std::string name;
        std::string fontPath;
        std::string path;
        bool searched;
    };
    const Case cases[] = {
        {"DejaVuSans.ttf", "/nowhere:" + dir.path(), dir.path() + "/DejaVuSans.ttf", false},
        {DEJAVU_SANS, dir.path(), DEJAVU_SANS, false},
        {"Other.ttf", dir.path(), dir.path() + "/deep/er/Other.ttf", true},
        {"er/Other.ttf", dir.path(), dir.path() + "/deep/er/Other.ttf", true},
        {"DejaVuSans.ttf", "", DEJAVU_SANS, true},  // among the system's font files
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " along " + c.fontPath);
        const FontLocation found = LocateFont(c.name, c.fontPath);
        EXPECT_EQ(found.path, c.path);
        EXPECT_EQ(found.searched, c.searched);
    }
}

TEST(FontLocator, NotFoundSaysWhereItLookedAndTheClosestFamilies) {
    TempDir dir;
    const FontLocation family = LocateFont("Dejavu Sanz", dir.path());
    EXPECT_EQ(family.path, "");
    EXPECT_EQ(family.directoriesSearched, std::vector<std::string>{dir.path()});
    EXPECT_TRUE(family.systemSearched);
    ASSERT_FALSE(family.closestFamilies.empty());
    EXPECT_EQ(family.closestFamilies.front(), "DejaVu Sans");
    EXPECT_LE(family.closestFamilies.size(), 3u);
    // A file name is no family: nothing comes close to it.
    const FontLocation file = LocateFont("absent.ttf", "");
    EXPECT_EQ(file.path, "");
    EXPECT_TRUE(file.closestFamilies.empty());
    // A path is not looked for among the system's fonts.
    EXPECT_FALSE(LocateFont("sub/absent.ttf", "").systemSearched);
}
