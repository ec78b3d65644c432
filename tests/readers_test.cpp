// The files the program writes, read by the programs users read them with: POV-Ray renders the
// include file, ezdxf reads the DXF faces. Each test runs the built program on DejaVu Sans and
// skips when the font or the reader is not installed.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/shell.h"
#include "support/temp_dir.h"

namespace {

using Words = std::vector<std::string>;

const char* const DEJAVU_DIR = "/usr/share/fonts/truetype/dejavu";
const char* const POVRAY = "/usr/bin/povray";
const char* const WORD = "Ambrel";

bool HaveDejaVuSans() { return !ReadFile(std::string(DEJAVU_DIR) + "/DejaVuSans.ttf").empty(); }

// Writes `output` in `dir` for the test word in DejaVu Sans with the given extra settings.
void WriteWord(const TempDir& dir, const std::string& output, const Words& settings) {
    Words words{"font=DejaVuSans.ttf", std::string("font-path=") + DEJAVU_DIR,
                std::string("string=") + WORD, "verbose=OFF", "output=" + output};
    words.insert(words.end(), settings.begin(), settings.end());
    const Outcome run = RunAmbrel(dir, words);
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.out, "");
}

size_t CountOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// ---------------------------------------------------------------------------------------------
// POV-Ray

// An image as POV-Ray writes it in binary PPM (P6), one RGB triple per pixel.
class Image {
public:
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row from the top

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The next number of a PPM header, past white space and `#` comments; -1 when there is none.
long PpmNumber(const std::string& data, size_t& at) {
    for (;;) {
        while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
        if (at < data.size() && data[at] == '#') {
            while (at < data.size() && data[at] != '\n') ++at;
            continue;
        }
        break;
    }
    long value = -1;
    while (at < data.size() && data[at] >= '0' && data[at] <= '9') {
        value = (value < 0 ? 0 : value * 10) + (data[at] - '0');
        if (value > 100000) return -1;
        ++at;
    }
    return value;
}

// Reads a P6 file with 8 or 16 bits a sample (keeping the high byte); false when it is not one.
bool ReadPpm(const std::string& data, Image& image) {
    if (data.compare(0, 2, "P6") != 0) return false;
    size_t at = 2;
    const long width = PpmNumber(data, at), height = PpmNumber(data, at),
               maxval = PpmNumber(data, at);
    if (width <= 0 || height <= 0 || maxval <= 0 || maxval > 65535) return false;
    ++at;  // the single white-space character before the samples
    const size_t bytes = maxval < 256 ? 1 : 2;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (data.size() < at || data.size() - at < count * 3 * bytes) return false;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t rgb = 0;
        for (size_t c = 0; c < 3; ++c)
            rgb = rgb << 8 | static_cast<unsigned char>(data[at + (i * 3 + c) * bytes]);
        image.pixels[i] = rgb;
    }
    return true;
}

// What POV-Ray printed from parsing on, without its banner.
std::string FromParsing(const std::string& console) {
    const size_t at = console.find("==== [Parsing");
    return at == std::string::npos ? console : console.substr(at);
}

// The triangles of a POV include file.
size_t TrianglesIn(const std::string& include) {
    return CountOf(include, "    triangle{") + CountOf(include, "    smooth_triangle{");
}

// What POV-Ray made of scene.pov in a directory.
class Rendering {
public:
    bool parsed = false;        // exit status 0, no error and no degenerate triangle reported
    std::string report;         // what POV-Ray printed from parsing on
    std::string finiteObjects;  // the count in its parser statistics
    Image image;
};

// Renders scene.pov in `dir` into a PPM image of the given size, without a display. One
// thread of work is plenty for a small picture and leaves the machine to the other tests.
Rendering Render(const TempDir& dir, int width, int height) {
    const Outcome run = Shell("cd " + ShellQuoted(dir.path()) + " && " + POVRAY +
                              " +Iscene.pov +Oscene.ppm +FP +W" + std::to_string(width) + " +H" +
                              std::to_string(height) + " -D +WT1 </dev/null 2>&1");
    Rendering rendering;
    rendering.report = FromParsing(run.out);
    rendering.parsed = run.status == 0 && rendering.report.find("Error") == std::string::npos &&
                       rendering.report.find("Degenerate") == std::string::npos;
    std::smatch objects;
    if (std::regex_search(run.out, objects, std::regex("Finite Objects: *([0-9]+)\n")))
        rendering.finiteObjects = objects[1];
    if (!ReadPpm(ReadFile(dir.file("scene.ppm")), rendering.image)) rendering.image = Image();
    return rendering;
}

// The scene around our include file. The file declares 2.x-style floats without semicolons,
// which POV-Ray 3.7 reads only under an older language version. The camera is placed from the
// bounding-box constants, far enough back that the object's whole width fits in the picture.
std::string Scene(const std::string& include, bool textured) {
    return "#version 3.0;\n"
           "#declare Word_Gold = texture { pigment { color rgb <1, 0.8, 0.3> } "
           "finish { phong 0.6 } }\n"
           "#include \"" + include + "\"\n"
           "camera { location <0, 0, -1.2 * AMBREL_OBJECT_Width> look_at <0, 0, 0> }\n"
           "light_source { <-1, 2, -6> color rgb <1, 1, 1> }\n"
           "background { color rgb <0, 0, 0> }\n" +
           (textured ? std::string("object { AMBREL_OBJECT }\n")
                     : std::string("object { AMBREL_OBJECT pigment { color rgb <1, 1, 1> } }\n"));
}

// The word rendered by POV-Ray at 160x120 from the include file of each kind of setting: POV-Ray
// parses it without error, builds one object for every triangle written, and the picture shows
// the object inside the frame.
TEST(PovRay, RendersTheIncludeFile) {
    if (!HaveDejaVuSans()) GTEST_SKIP() << "DejaVu Sans is not installed";
    if (access(POVRAY, X_OK) != 0) GTEST_SKIP() << POVRAY << " is not installed";
    const struct {
        const char* what;
        Words settings;
        bool textured;
    } cases[] = {
        {"defaults", {}, false},
        {"all five groups", {"cut=0.02"}, false},
        {"flat triangles", {"triangle-type=FLAT"}, false},
        {"a texture on every part", {"texture=Word_Gold", "cut=0.02"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_NO_FATAL_FAILURE(WriteWord(dir, "ambrel.inc", c.settings));
        dir.write("scene.pov", Scene("ambrel.inc", c.textured));
        const size_t written = TrianglesIn(ReadFile(dir.file("ambrel.inc")));
        ASSERT_GT(written, 0u);

        const Rendering rendering = Render(dir, 160, 120);
        ASSERT_TRUE(rendering.parsed) << rendering.report;
        EXPECT_EQ(rendering.finiteObjects, std::to_string(written)) << rendering.report;
        const Image& image = rendering.image;
        size_t lit = 0, border = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                if (image.at(x, y) == 0) continue;
                ++lit;
                if (x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1) ++border;
            }
        }
        EXPECT_GT(lit, image.pixels.size() / 50) << "the object covers too little of the picture";
        EXPECT_LT(lit, image.pixels.size() / 2) << "the object fills the picture";
        EXPECT_EQ(border, 0u) << "the object reaches the edge of the picture";
    }
}

// The example scene shipped for users renders the include file as scripts/demo writes it.
TEST(PovRay, RendersTheExampleScene) {
    if (!HaveDejaVuSans()) GTEST_SKIP() << "DejaVu Sans is not installed";
    if (access(POVRAY, X_OK) != 0) GTEST_SKIP() << POVRAY << " is not installed";
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(WriteWord(dir, "ambrel.inc", {"cut=0.015"}));
    const std::string scene = ReadFile(std::string(AMBREL_SOURCE_DIR) + "/examples/scene.pov");
    ASSERT_FALSE(scene.empty());
    dir.write("scene.pov", scene);
    const Rendering rendering = Render(dir, 160, 60);
    ASSERT_TRUE(rendering.parsed) << rendering.report;
    // The floor is the scene's one infinite object.
    EXPECT_EQ(rendering.finiteObjects, std::to_string(TrianglesIn(ReadFile(dir.file("ambrel.inc")))))
        << rendering.report;
    EXPECT_EQ(rendering.image.width, 160);
    EXPECT_EQ(rendering.image.height, 60);
}

// A line of bevelled serif and sans text, flat and round, at one and at six segments, in the fonts
// whose serifs and hairlines are thinner than twice the cut: POV-Ray reads every smooth triangle,
// none is degenerate (a corner normal on the far side of its triangle would be reported and the
// triangle dropped).
TEST(PovRay, ReadsEverySmoothTriangleOfBevelledLines) {
    if (access(POVRAY, X_OK) != 0) GTEST_SKIP() << POVRAY << " is not installed";
    const char* const fonts[] = {"liberation/LiberationSerif-Regular.ttf", "freefont/FreeSerif.ttf",
                                 "noto/NotoSerif-Regular.ttf", "dejavu/DejaVuSerif.ttf",
                                 "dejavu/DejaVuSans.ttf"};
    const Words settings[] = {{"cut=0.02"},
                              {"cut=0.02", "bevel-type=ROUND"},
                              {"cut=0.04", "bevel-type=ROUND", "bevel-segments=6"}};
    for (const char* font : fonts) {
        for (const Words& setting : settings) {
            SCOPED_TRACE(std::string(font) + " " + setting[0] + " " + setting.back());
            const std::string file = std::string("/usr/share/fonts/truetype/") + font;
            if (ReadFile(file).empty()) continue;
            TempDir dir;
            Words words{"font=" + file, "string=Bevels Hello World", "verbose=OFF",
                        "output=ambrel.inc"};
            words.insert(words.end(), setting.begin(), setting.end());
            const Outcome run = RunAmbrel(dir, words);
            ASSERT_EQ(run.status, 0) << run.out;
            dir.write("scene.pov", Scene("ambrel.inc", false));
            const Rendering rendering = Render(dir, 32, 8);
            EXPECT_TRUE(rendering.parsed) << rendering.report;
            EXPECT_EQ(rendering.finiteObjects,
                      std::to_string(TrianglesIn(ReadFile(dir.file("ambrel.inc")))))
                << rendering.report;
        }
    }
}

// The example scene turns the object's front to the camera: bevels on the front alone change
// the picture clearly, while bevels on the back alone, turned away, change far fewer pixels
// (only through the floor's reflection and the shadow).
TEST(PovRay, ExampleSceneShowsTheFrontBevels) {
    if (!HaveDejaVuSans()) GTEST_SKIP() << "DejaVu Sans is not installed";
    if (access(POVRAY, X_OK) != 0) GTEST_SKIP() << POVRAY << " is not installed";
    const std::string scene = ReadFile(std::string(AMBREL_SOURCE_DIR) + "/examples/scene.pov");
    ASSERT_FALSE(scene.empty());
    const auto picture = [&scene](const Words& cuts) {
        TempDir dir;
        WriteWord(dir, "ambrel.inc", cuts);
        dir.write("scene.pov", scene);
        const Rendering rendering = Render(dir, 200, 75);
        EXPECT_TRUE(rendering.parsed) << rendering.report;
        return rendering.image;
    };
    const Image plain = picture({});
    const Image front = picture({"front-face-cut=0.03", "front-side-cut=0.03"});
    const Image back = picture({"back-face-cut=0.03", "back-side-cut=0.03"});
    ASSERT_EQ(plain.pixels.size(), 200u * 75u);
    ASSERT_EQ(front.pixels.size(), plain.pixels.size());
    ASSERT_EQ(back.pixels.size(), plain.pixels.size());
    size_t frontChanged = 0, backChanged = 0;
    for (size_t i = 0; i < plain.pixels.size(); ++i) {
        frontChanged += front.pixels[i] != plain.pixels[i];
        backChanged += back.pixels[i] != plain.pixels[i];
    }
    EXPECT_GT(frontChanged, plain.pixels.size() / 50);
    EXPECT_LT(backChanged * 4, frontChanged) << backChanged << " pixels changed by the back bevels";
}

// ---------------------------------------------------------------------------------------------
// ezdxf

// The DXF file read by ezdxf holds one 3DFACE for every triangle the RAW file of the same
// settings holds (both skip degenerate triangles), in the same order, at the same corners.
TEST(Ezdxf, ReadsTheFacesOfTheRawFile) {
    if (!HaveDejaVuSans()) GTEST_SKIP() << "DejaVu Sans is not installed";
    if (!HavePythonModule("ezdxf")) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string checker = std::string(AMBREL_SOURCE_DIR) + "/tests/check_dxf_with_ezdxf.py";
    for (const Words& settings : {Words{}, Words{"cut=0.02"}}) {
        SCOPED_TRACE(settings.empty() ? "defaults" : settings[0]);
        TempDir dir;
        Words raw = settings;
        raw.push_back("format=RAW");
        ASSERT_NO_FATAL_FAILURE(WriteWord(dir, "word.raw", raw));
        Words dxf = settings;
        dxf.push_back("format=DXF");
        ASSERT_NO_FATAL_FAILURE(WriteWord(dir, "word.dxf", dxf));

        const std::string text = ReadFile(dir.file("word.dxf"));
        const Outcome run = Shell("/usr/bin/python3 " + ShellQuoted(checker) + " " +
                                  ShellQuoted(dir.file("word.dxf")) + " " +
                                  ShellQuoted(dir.file("word.raw")) + " 2>&1");
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out, std::to_string(CountOf(text, "\n3DFACE\n")) + " faces agree\n");
    }
}

}  // namespace
