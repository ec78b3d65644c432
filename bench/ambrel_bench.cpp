// Speed of Ambrel's stages and of its whole run, and the floor they are held against: formatting
// and writing the same numbers with nothing else. bench/run builds this in Release mode and
// prints the figures as one table.
//
// Fonts are found at their Debian places; AMBREL_BENCH_FONT, AMBREL_BENCH_LARGE_FONT and
// AMBREL_BENCH_HUGE_FONT name others. A benchmark whose font is missing reports an error and the
// others still run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "build.h"
#include "polygon.h"
#include "formats.h"
#include "mesh.h"
#include "mesh_writers.h"
#include "layout.h"
#include "number_format.h"
#include "output.h"
#include "scene_writers.h"
#include "support/face_polygons.h"
#include "support/font_builder.h"
#include "support/font_contours.h"
#include "text_input.h"
#include "truetype.h"

namespace {

// A variable that is set but empty counts as unset, so the fallback is used. Whether the file
// exists is not looked at here; a missing font shows up as the status of the TTFont built from the
// path.
std::string fontPath(const char* variable, const char* fallback) {
    const char* given = std::getenv(variable);
    return given && *given ? given : fallback;
}

const std::string& regularFontPath() {
    // The environment is read on the first call and the result kept, so later changes to the
    // variable have no effect.
    static const std::string path =
        fontPath("AMBREL_BENCH_FONT", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    return path;
}

// Fonts whose loading is measured besides the regular one: a Latin, Greek and Cyrillic font of
// the size of DejaVu Sans, and one of tens of thousands of glyphs.
const std::string& largeFontPath() {
    static const std::string path = fontPath(
        "AMBREL_BENCH_LARGE_FONT", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf");
    return path;
}

const std::string& hugeFontPath() {
    static const std::string path = fontPath(
        "AMBREL_BENCH_HUGE_FONT", "/usr/share/fonts/truetype/noto/NotoSansSignWriting-Regular.ttf");
    return path;
}

// A large CJK font: a collection of tens of thousands of glyphs (its first face is read).
const std::string& cjkFontPath() {
    static const std::string path =
        fontPath("AMBREL_BENCH_CJK_FONT", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc");
    return path;
}

// The font every generation benchmark uses, loaded once; null when it cannot be read.
TTFont* regularFont() {
    // The lambda runs once, and a failed load is remembered as null too: the benchmarks that
    // follow test for null instead of trying the file again. ERR_NO_KERNING is accepted beside
    // ERR_NONE, as in the other loading code here, so a font with that status still takes part.
    static std::unique_ptr<TTFont> font = [] {
        auto loaded = std::make_unique<TTFont>(regularFontPath(), std::string(), MS);
        // The explicit std::move is needed because an operand of ?: is not moved from implicitly,
        // and a unique_ptr cannot be copied.
        return loaded->status == ERR_NONE || loaded->status == ERR_NO_KERNING ? std::move(loaded)
                                                                                : nullptr;
    }();
    return font.get();
}

// The printable ASCII characters, "!" to "~".
std::vector<uint16_t> printableAscii() {
    std::vector<uint16_t> codes;
    // The range gives 94 codes; the space (32) and DEL (127) fall just outside it.
    for (uint16_t code = 33; code <= 126; ++code) codes.push_back(code);
    return codes;
}

std::string printableAsciiText() {
    std::string text;
    for (uint16_t code : printableAscii()) text += static_cast<char>(code);
    return text;
}

// Settings not assigned here keep the defaults of AmbrelOptions, so a change of those defaults
// also changes what the mesh benchmarks build.
AmbrelOptions generationOptions(uint16_t resolution) {
    AmbrelOptions options;
    options.resolution = resolution;
    options.verbose = 0;
    return options;
}

// A scratch directory of this process, removed at exit.
class ScratchDir {
public:
    ScratchDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/ambrel-bench-XXXXXX";
        // mkdtemp overwrites the six X's in place and needs a writable, NUL-terminated buffer,
        // hence the copy. If it fails, path stays empty, which the destructor takes as nothing to
        // remove.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) path = buffer.data();
    }
    // rmdir removes empty directories only, so the file has to go first. "out" is the one name the
    // benchmarks here write; a benchmark that adds another name must also remove it here, or the
    // directory stays behind.
    ~ScratchDir() {
        if (path.empty()) return;
        std::remove(file("out").c_str());
        rmdir(path.c_str());
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// The directory is made on first use and removed when static objects are destroyed at exit. It is
// handed out by reference because a copy of ScratchDir would remove the directory in its own
// destructor while others still write there.
const ScratchDir& scratch() {
    static const ScratchDir dir;
    return dir;
}

// The five triangle lists of one character's meshes.
class GlyphLists {
public:
    TRIANGLELIST frontFaces, backFaces, frontBevels, backBevels, sides;

    size_t count() const {
        return static_cast<size_t>(frontFaces.count) + static_cast<size_t>(backFaces.count) +
               static_cast<size_t>(frontBevels.count) + static_cast<size_t>(backBevels.count) +
               static_cast<size_t>(sides.count);
    }
    // BM_Glyphs calls this after each character so that the next count covers one character alone;
    // asciiLists leaves it out so that its characters gather in the same lists.
    void Empty() {
        frontFaces.Empty();
        backFaces.Empty();
        frontBevels.Empty();
        backBevels.Empty();
        sides.Empty();
    }
};

bool buildGlyph(TTFont& font, uint16_t code, const AmbrelOptions& options, GlyphLists& lists) {
    const uint16_t glyph = font.getGlyphIndex(code);
    const VECTOR pen(0, 0, 0);
    return CreateFaces(GlyphContours(font, glyph, options.resolution), options, pen,
                       lists.frontFaces, lists.backFaces) == ERR_NONE &&
           CreateSides(GlyphContours(font, glyph, options.resolution), options, pen,
                       lists.frontBevels, lists.backBevels, lists.sides) == ERR_NONE;
}

// The outline points of a character's contours at a resolution.
size_t outlinePoints(const TTFont& font, uint16_t glyph, uint16_t resolution) {
    size_t points = 0;
    for (int16_t c = 0; c < font.NumContours(glyph); ++c) {
        POLYGON polygon;
        PolygonizeFontContour(font, glyph, static_cast<uint16_t>(c), resolution, 0, polygon);
        points += static_cast<size_t>(polygon.numpoints());
    }
    return points;
}

// Takes the points and triangles of one iteration and must be called after the timed loop, when
// state.iterations() is final. A kIsRate counter is divided by the measured time, so it needs the
// total: 1000 points over 50 iterations in 0.5 s give 50000 / 0.5 = 100000 points/s, while the
// plain "points" counter stays at 1000.
void setRates(benchmark::State& state, double points, double triangles) {
    const double iterations = static_cast<double>(state.iterations());
    state.counters["points/s"] = benchmark::Counter(points * iterations, benchmark::Counter::kIsRate);
    state.counters["triangles/s"] =
        benchmark::Counter(triangles * iterations, benchmark::Counter::kIsRate);
    state.counters["points"] = points;
    state.counters["triangles"] = triangles;
}

// ---------------------------------------------------------------------------------------------
// Font loading

void BM_LoadFont(benchmark::State& state, const std::string& path) {
    uint16_t glyphs = 0;
    for (auto _ : state) {
        TTFont font(path, std::string(), MS);
        if (font.status != ERR_NONE && font.status != ERR_NO_KERNING) {
            state.SkipWithError(("cannot load " + path).c_str());
            return;
        }
        glyphs = font.numGlyphs;
        benchmark::DoNotOptimize(font.glyphs.size());
    }
    state.counters["glyphs"] = glyphs;
    state.SetLabel(path.substr(path.rfind('/') + 1));
}

// Opening a font and looking up what a run of printable ASCII text and an accented capital
// needs: glyphs are decoded on first lookup, and the first composite takes the census of the
// font's composites.
void BM_LoadFontAndLookUp(benchmark::State& state, const std::string& path) {
    size_t contours = 0;
    for (auto _ : state) {
        TTFont font(path, std::string(), MS);
        if (font.status != ERR_NONE && font.status != ERR_NO_KERNING) {
            state.SkipWithError(("cannot load " + path).c_str());
            return;
        }
        contours = 0;
        for (uint16_t code = 33; code <= 126; ++code) contours += static_cast<size_t>(font.NumContours(font.getGlyphIndex(code)));
        contours += static_cast<size_t>(font.NumContours(font.getGlyphIndex(0xC0)));
        benchmark::DoNotOptimize(contours);
    }
    state.counters["contours"] = static_cast<double>(contours);
    state.SetLabel(path.substr(path.rfind('/') + 1));
}

// ---------------------------------------------------------------------------------------------
// Glyph meshes: faces, walls and bevels of every printable ASCII character

void BM_Glyphs(benchmark::State& state) {
    TTFont* font = regularFont();
    if (!font) {
        state.SkipWithError("cannot load the regular font");
        return;
    }
    const AmbrelOptions options = generationOptions(static_cast<uint16_t>(state.range(0)));
    const std::vector<uint16_t> codes = printableAscii();
    // The points are counted before the timed loop: they are the same in each iteration, and
    // polygonizing the contours a second time would distort the figure.
    size_t points = 0;
    for (uint16_t code : codes)
        points += outlinePoints(*font, font->getGlyphIndex(code), options.resolution);

    size_t triangles = 0;
    GlyphLists lists;
    for (auto _ : state) {
        // Starts again in each iteration, so that the value left after the loop belongs to one
        // iteration, as setRates expects.
        triangles = 0;
        for (uint16_t code : codes) {
            if (!buildGlyph(*font, code, options, lists)) {
                state.SkipWithError("a glyph failed");
                return;
            }
            triangles += lists.count();
            lists.Empty();
        }
    }
    setRates(state, static_cast<double>(points), static_cast<double>(triangles));
}

// ---------------------------------------------------------------------------------------------
// A crafted character of many nested squares, alternately outlines and holes: each hole is
// joined into the outline just around it, which the faces must find among all the contours

constexpr int kNestedSquares = 4000;

// A font whose glyph 1 ('A') is `count` nested squares, 4 units apart.
std::unique_ptr<TTFont> nestedSquaresFont(int count) {
    fontbuild::FontDef f = fontbuild::sampleFont();
    fontbuild::GlyphDef squares;
    for (int i = 0; i < count; ++i) {
        const int16_t h = static_cast<int16_t>(4 * (count - i));
        const int16_t l = static_cast<int16_t>(-h);
        fontbuild::Contour square = {{l, l}, {l, h}, {h, h}, {h, l}};
        if (i % 2 == 1) std::reverse(square.begin() + 1, square.end());
        squares.contours.push_back(square);
    }
    f.head.unitsPerEm = 2048;
    f.head.indexToLocFormat = 1;
    f.glyphs[2] = squares;
    return std::make_unique<TTFont>(f.build(), 3, 1, 1033);
}

void BM_NestedSquares(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::unique_ptr<TTFont> font = nestedSquaresFont(count);
    if (font->status != ERR_NONE && font->status != ERR_NO_KERNING) {
        state.SkipWithError("cannot load the crafted font");
        return;
    }
    const AmbrelOptions options = generationOptions(5);
    GlyphLists lists;
    size_t triangles = 0;
    for (auto _ : state) {
        if (!buildGlyph(*font, 'A', options, lists)) {
            state.SkipWithError("the character failed");
            return;
        }
        triangles = lists.count();
        lists.Empty();
    }
    state.counters["contours"] = count;
    state.counters["triangles"] = static_cast<double>(triangles);
}

// ---------------------------------------------------------------------------------------------
// The ear clipper alone, on the largest face polygon of the printable ASCII characters

void BM_Triangulate(benchmark::State& state) {
    TTFont* font = regularFont();
    if (!font) {
        state.SkipWithError("cannot load the regular font");
        return;
    }
    const uint16_t resolution = static_cast<uint16_t>(state.range(0));
    POLYGON largest;
    char largestCode = 0;
    for (uint16_t code : printableAscii()) {
        for (POLYGON& face : FacePolygons(*font, font->getGlyphIndex(code), resolution, 0.1)) {
            if (face.numpoints() > largest.numpoints()) {
                largest = face;
                largestCode = static_cast<char>(code);
            }
        }
    }
    TRIANGLELIST list;
    size_t triangles = 0;
    for (auto _ : state) {
        if (largest.Triangulate(list, nullptr) != ERR_NONE) {
            state.SkipWithError("the polygon has no ear");
            return;
        }
        triangles = static_cast<size_t>(list.count);
        list.Empty();
    }
    setRates(state, static_cast<double>(largest.numpoints()), static_cast<double>(triangles));
    state.SetLabel(std::string("'") + largestCode + "'");
}

// ---------------------------------------------------------------------------------------------
// The triangle writers, on the walls and faces of the printable ASCII characters

// The face and wall triangles of every printable ASCII character at the default resolution,
// each character at its own place along x so that the numbers look like those of a real run.
GlyphLists& asciiLists() {
    static GlyphLists all;
    static bool built = false;
    if (!built) {
        built = true;
        TTFont* font = regularFont();
        if (!font) return all;
        const AmbrelOptions options = generationOptions(5);
        double pen = -20;
        for (uint16_t code : printableAscii()) {
            const uint16_t glyph = font->getGlyphIndex(code);
            const VECTOR place(pen, -0.35, 0);
            CreateFaces(GlyphContours(*font, glyph, options.resolution), options, place,
                        all.frontFaces, all.backFaces);
            CreateSides(GlyphContours(*font, glyph, options.resolution), options, place,
                        all.frontBevels, all.backBevels, all.sides);
            const GLYPH* record = font->Glyph(code);
            if (record) pen += static_cast<double>(record->advanceWidth) / font->unitsPerEm;
        }
    }
    return all;
}

void BM_OutputTriangles(benchmark::State& state, uint16_t format, uint16_t triangleType) {
    GlyphLists& lists = asciiLists();
    if (lists.count() == 0) {
        state.SkipWithError("cannot load the regular font");
        return;
    }
    const std::string path = scratch().file("out");
    // The bevel lists are left out here and in the triangle total below; the two must name the
    // same lists, or the rate would count triangles that were not written.
    TRIANGLELIST* groups[] = {&lists.frontFaces, &lists.backFaces, &lists.sides};
    std::streamoff bytes = 0;
    for (auto _ : state) {
        // Truncating on each iteration keeps the file at the size of one output. Opening the file
        // is timed, and so are the last flush and the close, which happen when `out` leaves the
        // scope.
        std::ofstream out(path, std::ios::out | std::ios::trunc);
        out.precision(6);
        for (TRIANGLELIST* list : groups)
            OutputTriangles(out, format, triangleType, format == POV ? 4 : 0, *list, std::string());
        bytes = out.tellp();
    }
    const double triangles = static_cast<double>(lists.frontFaces.count + lists.backFaces.count +
                                                 lists.sides.count);
    // The library expects the bytes of the whole measurement, so the size of one file is
    // multiplied by the iterations.
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["triangles/s"] = benchmark::Counter(
        triangles * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(bytes);
}

// The mesh step over the ASCII string's faces and walls, taken as one character: welding,
// orientation, the flips and the self-check.
void BM_MeshStep(benchmark::State& state) {
    GlyphLists& lists = asciiLists();
    if (lists.count() == 0) {
        state.SkipWithError("cannot load the regular font");
        return;
    }
    std::vector<const TRIANGLE*> triangles;
    std::vector<uint8_t> groups;
    const struct {
        const TRIANGLELIST* list;
        int group;
    } parts[] = {{&lists.frontFaces, GROUP_FRONT_FACES},
                 {&lists.backFaces, GROUP_BACK_FACES},
                 {&lists.sides, GROUP_SIDES}};
    for (const auto& part : parts) {
        for (const TRIANGLENODE* node = part.list->first.get(); node; node = node->next.get()) {
            triangles.push_back(node->triangle.get());
            groups.push_back(static_cast<uint8_t>(part.group));
        }
    }
    std::string failure;
    for (auto _ : state) {
        CharacterMesh mesh;
        MeshCharacter(triangles, groups, mesh);
        failure = mesh.failure;
        benchmark::DoNotOptimize(mesh.triangles.data());
    }
    state.counters["triangles/s"] = benchmark::Counter(
        static_cast<double>(triangles.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["triangles"] = static_cast<double>(triangles.size());
    if (!failure.empty()) state.SetLabel("self-check: " + failure);
}

// The same characters built one by one into the named groups, each character's end recorded,
// as generation hands them to the mesh step.
TriangleGroups& asciiGroups() {
    static TriangleGroups all;
    static bool built = false;
    if (!built) {
        built = true;
        TTFont* font = regularFont();
        if (!font) return all;
        const AmbrelOptions options = generationOptions(5);
        double pen = -20;
        for (uint16_t code : printableAscii()) {
            const uint16_t glyph = font->getGlyphIndex(code);
            const VECTOR place(pen, -0.35, 0);
            CreateFaces(GlyphContours(*font, glyph, options.resolution), options, place,
                        all[GROUP_FRONT_FACES], all[GROUP_BACK_FACES]);
            CreateSides(GlyphContours(*font, glyph, options.resolution), options, place,
                        all[GROUP_FRONT_BEVELS], all[GROUP_BACK_BEVELS], all[GROUP_SIDES]);
            all.EndCharacter(code);
            const GLYPH* record = font->Glyph(code);
            if (record) pen += static_cast<double>(record->advanceWidth) / font->unitsPerEm;
        }
    }
    return all;
}

// The mesh step as a run of the mesh formats makes it: character by character.
void BM_MeshStepByCharacter(benchmark::State& state) {
    const TriangleGroups& groups = asciiGroups();
    if (groups.characters.empty()) {
        state.SkipWithError("cannot load the regular font");
        return;
    }
    const AmbrelOptions options = generationOptions(5);
    size_t triangles = 0;
    std::string failures;
    for (auto _ : state) {
        ObjectMesh mesh;
        BuildMesh(groups, options, mesh);
        triangles = 0;
        failures.clear();
        for (const CharacterMesh& character : mesh.characters) {
            triangles += character.triangles.size();
            if (!character.failure.empty()) failures += static_cast<char>(character.code);
        }
        benchmark::DoNotOptimize(mesh.characters.data());
    }
    state.counters["triangles/s"] = benchmark::Counter(
        static_cast<double>(triangles) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["triangles"] = static_cast<double>(triangles);
    if (!failures.empty()) state.SetLabel("self-check fails: " + failures);
}

// A mesh format's writer over the ASCII string's mesh as an STL or GLB run makes it, into a
// stream that keeps the bytes in memory.
void BM_MeshWriter(benchmark::State& state, uint16_t format) {
    const TriangleGroups& groups = asciiGroups();
    if (groups.characters.empty()) {
        state.SkipWithError("cannot load the regular font");
        return;
    }
    AmbrelOptions options = generationOptions(5);
    options.outputFormat = format;
    ObjectMesh mesh;
    BuildMesh(groups, options, mesh);
    size_t triangles = 0;
    for (const CharacterMesh& character : mesh.characters) triangles += character.triangles.size();
    std::streamoff bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        if (format == STL) WriteStlFile(out, options, mesh);
        else WriteGlbFile(out, options, mesh);
        bytes = out.tellp();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["triangles/s"] = benchmark::Counter(
        static_cast<double>(triangles) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(bytes);
}

// ---------------------------------------------------------------------------------------------
// The whole run, and the floor: the same numbers formatted and written with nothing else

AmbrelOptions runOptions(const std::vector<uint16_t>& codes, uint16_t resolution,
                         uint16_t precision) {
    AmbrelOptions options;
    options.fontFileName = regularFontPath();
    options.stringCodes = codes;
    options.resolution = resolution;
    options.precision = precision;
    options.verbose = 0;
    return options;
}

// Loads the font and writes the whole file, as the program does after reading its settings.
bool wholeRun(const AmbrelOptions& options, const std::string& path, std::streamoff& bytes) {
    // The font is loaded anew on each call, so BM_WholeRun includes loading. The output file is
    // opened after the load succeeded, and `bytes` is set only when the function returns true.
    TTFont font(options.fontFileName, options.fontPath, options.mapType);
    if (font.status != ERR_NONE && font.status != ERR_NO_KERNING) return false;
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (OutputObjects(out, font, options) != ERR_NONE) return false;
    bytes = out.tellp();
    return true;
}

// Every number the default POV run of `codes` writes (bounding box and triangle coordinates),
// recovered exactly by running it once at 17 digits and reading its numbers back.
std::vector<double> runNumbers(const std::vector<uint16_t>& codes, uint16_t resolution) {
    std::vector<double> numbers;
    TTFont font(regularFontPath(), std::string(), MS);
    if (font.status != ERR_NONE && font.status != ERR_NO_KERNING) return numbers;
    std::ostringstream text;
    // Seventeen significant digits are enough to tell any two doubles apart, so strtod gives back
    // the very value that was written. The parsing below depends on the default output format
    // being POV.
    OutputObjects(text, font, runOptions(codes, resolution, 17));
    std::istringstream lines(text.str());
    std::string line;
    while (std::getline(lines, line)) {
        // Picks the lines that declare a plain number and passes over those that open a union or
        // an object. In "#declare X = 1.5;" reading starts three characters after the start of " =
        // " and stops at the semicolon, giving 1.5.
        const bool constant = line.rfind("#declare ", 0) == 0 && line.find(" = ") != std::string::npos &&
                              line.find("union") == std::string::npos &&
                              line.find("object") == std::string::npos;
        const bool triangle = line.find("triangle{") != std::string::npos;
        if (constant) {
            numbers.push_back(std::strtod(line.c_str() + line.find(" = ") + 3, nullptr));
        } else if (triangle) {
            // A number may begin after '<' or ','. In "triangle{<1,2,0>,<3,4,0>,<5,6,0>}" this
            // finds nine numbers: at the comma between two points strtod meets '<', leaves `end`
            // where it started, and nothing is added.
            for (size_t i = line.find('{') + 1; i < line.size(); ++i) {
                if (line[i] != '<' && line[i] != ',') continue;
                char* end = nullptr;
                const double value = std::strtod(line.c_str() + i + 1, &end);
                if (end != line.c_str() + i + 1) numbers.push_back(value);
            }
        }
    }
    return numbers;
}

std::vector<uint16_t> codesOf(const std::string& text) {
    // Each byte becomes one code, so 'A' gives 65. This holds for ASCII text, which is what main
    // passes; where char is signed, bytes above 127 would turn into other codes.
    return std::vector<uint16_t>(text.begin(), text.end());
}

void BM_WholeRun(benchmark::State& state, const std::string& text) {
    const AmbrelOptions options =
        runOptions(codesOf(text), static_cast<uint16_t>(state.range(0)), 6);
    const std::string path = scratch().file("out");
    std::streamoff bytes = 0;
    for (auto _ : state) {
        if (!wholeRun(options, path, bytes)) {
            state.SkipWithError("the run failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes);
}

// ---------------------------------------------------------------------------------------------
// Text layout: a shaped paragraph, and a large text file read and laid out

// A paragraph of several lines of kerned Latin text with ligatures.
std::string paragraphText() {
    const std::string line = "AVATAR Type: ffi fl office, WAVE To Vo, the quick brown fox jumps";
    std::string text;
    for (int i = 0; i < 8; ++i) text += line + "\n";
    return text;
}

void BM_LayoutShapedParagraph(benchmark::State& state) {
    TTFont font(largeFontPath(), std::string(), MS);
    if (font.status != ERR_NONE && font.status != ERR_NO_KERNING) {
        state.SkipWithError("cannot load the large font");
        return;
    }
    AmbrelOptions options;
    options.fontFileName = largeFontPath();
    options.stringText = paragraphText();
    options.stringCodes = codesOf(options.stringText);
    options.shaping = 1;
    size_t glyphs = 0;
    for (auto _ : state) {
        TextLayout layout;
        if (LayoutText(font, options, layout) != ERR_NONE) {
            state.SkipWithError("the layout failed");
            return;
        }
        glyphs = layout.placements.size();
        benchmark::DoNotOptimize(layout.box);
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
}

// A text file of about 10 MB in lines of sentences, read (with its UTF-8 checked) and laid out
// with the font's own metrics, as `text-file` does.
void BM_LayoutTextFile(benchmark::State& state) {
    TTFont* font = regularFont();
    if (font == nullptr) {
        state.SkipWithError("cannot load the regular font");
        return;
    }
    const std::string line = "The quick brown fox jumps over the lazy dog. Pack my box with five.\n";
    std::string text;
    while (text.size() < 10'000'000) text += line;
    const std::string path = scratch().file("text.txt");
    std::ofstream(path, std::ios::binary) << text;
    AmbrelOptions options;
    options.textFileName = path;
    for (auto _ : state) {
        size_t badOffset = 0;
        if (LoadTextFile(options, badOffset) != ERR_NONE) {
            state.SkipWithError("cannot read the text file");
            return;
        }
        TextLayout layout;
        if (LayoutText(*font, options, layout) != ERR_NONE) {
            state.SkipWithError("the layout failed");
            return;
        }
        benchmark::DoNotOptimize(layout.box);
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
    state.counters["bytes"] = static_cast<double>(text.size());
}

// The floor: `numbers` formatted with 6 significant digits, each followed by one separator, and
// written to a file stream in blocks of 64 KB. The numbers are formatted either by the standard
// library's std::to_chars or by the program's own AppendNumber, which gives the same texts.
enum class Formatter { STANDARD, PROGRAM };

void BM_Floor(benchmark::State& state, const std::string& text, Formatter formatter) {
    // Gathering the numbers takes a complete generation, so it is done before the timed loop,
    // which then holds formatting and writing alone.
    const std::vector<double> numbers =
        runNumbers(codesOf(text), static_cast<uint16_t>(state.range(0)));
    if (numbers.empty()) {
        state.SkipWithError("no numbers: cannot load the regular font or generation is missing");
        return;
    }
    const std::string path = scratch().file("out");
    constexpr size_t BLOCK = 1 << 16;
    // Fullness is tested after a number is added, so a number may start just below BLOCK and run
    // past it. The 64 spare bytes leave room: "-1.23457e-100" and its separator take 14, so
    // starting at 65535 it ends at 65549, within the 65600 available.
    std::vector<char> block(BLOCK + 64);
    std::string programText;
    programText.reserve(BLOCK + 64);
    std::streamoff bytes = 0;
    for (auto _ : state) {
        std::ofstream out(path, std::ios::out | std::ios::trunc);
        if (formatter == Formatter::STANDARD) {
            size_t used = 0;
            for (double value : numbers) {
                char* end = std::to_chars(block.data() + used, block.data() + block.size(), value,
                                          std::chars_format::general, 6)
                                .ptr;
                *end++ = ' ';
                used = static_cast<size_t>(end - block.data());
                if (used >= BLOCK) {
                    out.write(block.data(), static_cast<std::streamsize>(used));
                    used = 0;
                }
            }
            // Writes the rest that did not fill a block; it may be empty.
            out.write(block.data(), static_cast<std::streamsize>(used));
        } else {
            // The last partial block of the previous iteration is still in the string and would be
            // written twice without this. The capacity reserved before the loop is kept, so the
            // string need not grow while being timed.
            programText.clear();
            for (double value : numbers) {
                AppendNumber(programText, value, 6);
                programText += ' ';
                if (programText.size() >= BLOCK) {
                    out.write(programText.data(), static_cast<std::streamsize>(programText.size()));
                    programText.clear();
                }
            }
            out.write(programText.data(), static_cast<std::streamsize>(programText.size()));
        }
        bytes = out.tellp();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["numbers"] = static_cast<double>(numbers.size());
    state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("LoadFont/regular", BM_LoadFont, regularFontPath())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadFont/large", BM_LoadFont, largeFontPath())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadFont/huge", BM_LoadFont, hugeFontPath())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadFont/cjk", BM_LoadFont, cjkFontPath())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadFontAndLookUp/regular", BM_LoadFontAndLookUp, regularFontPath())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Glyphs", BM_Glyphs)
        ->Arg(5)->Arg(20)->Arg(50)->Arg(100)->ArgName("resolution")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("NestedSquares", BM_NestedSquares)
        ->Arg(kNestedSquares)->ArgName("contours")->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Triangulate", BM_Triangulate)
        ->Arg(5)->Arg(20)->Arg(50)->Arg(100)->ArgName("resolution")
        ->Unit(benchmark::kMicrosecond);
    const struct {
        const char* name;
        uint16_t format;
        uint16_t triangleType;
    } writers[] = {
        {"RAW", RAW, SMOOTH},      {"POV", POV, SMOOTH},     {"POV_FLAT", POV, FLAT},
        {"RIB", RIB, SMOOTH},      {"DXF", DXF, SMOOTH},     {"VIVID", VIVID, SMOOTH},
        {"RAD", RAD, SMOOTH},
    };
    for (const auto& writer : writers) {
        benchmark::RegisterBenchmark((std::string("OutputTriangles/") + writer.name).c_str(),
                                     BM_OutputTriangles, writer.format, writer.triangleType)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("MeshStep/ascii", BM_MeshStep)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MeshStep/ascii_by_character", BM_MeshStepByCharacter)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MeshWriter/STL", BM_MeshWriter, STL)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MeshWriter/GLB", BM_MeshWriter, GLB)->Unit(benchmark::kMillisecond);
    const std::string ascii = printableAsciiText();
    benchmark::RegisterBenchmark("Floor/ascii", BM_Floor, ascii, Formatter::STANDARD)
        ->Arg(5)->Arg(50)->ArgName("resolution")->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FloorProgramFormatter/ascii", BM_Floor, ascii, Formatter::PROGRAM)
        ->Arg(5)->Arg(50)->ArgName("resolution")->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WholeRun/ascii", BM_WholeRun, ascii)
        ->Arg(5)->Arg(50)->ArgName("resolution")->Unit(benchmark::kMillisecond);

    benchmark::RegisterBenchmark("Layout/shapedParagraph", BM_LayoutShapedParagraph)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Layout/textFile", BM_LayoutTextFile)
        ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
