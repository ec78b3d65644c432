// The mesh formats as their users' programs read them: admesh checks every STL for a closed,
// outward, welded solid, assimp reads every format, the Khronos glTF validator checks every GLB
// and lib3mf reads every 3MF back. The coverage set is one test per font and setting. Each test
// skips when its font or reader is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include <Model/COM/NMR_DLLInterfaces.h>

#include "support/shell.h"
#include "support/temp_dir.h"

namespace {

using Words = std::vector<std::string>;

// The trailing slash matters: fonts are named relative to this directory, as in
// "dejavu/DejaVuSans.ttf", and are simply appended to it.
const std::string FONT_DIR = "/usr/share/fonts/truetype/";
const std::string VALIDATOR = std::string(AMBREL_SOURCE_DIR) + "/tools/validate-gltf.js";

// A font counts as installed when reading it yields at least one byte.
bool HaveFont(const std::string& font) { return !ReadFile(FONT_DIR + font).empty(); }

// Characters 33 to 126 and 192 to 255, each standing apart: letters that touch would share walls
// that no mesh of one solid can hold, and admesh welds across characters.
std::string CoverageString() {
    std::string text;
    // The step leaps from 126 to 192, which passes over the codes between the two ranges: 94
    // characters and then 64, 158 in all.
    for (int code = 33; code <= 255; code = code == 126 ? 192 : code + 1) {
        if (!text.empty()) text += ' ';
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else {
            // Codes from 192 to 255 take two bytes in UTF-8: the top bits go into the lead byte,
            // the low six into the second. Code 233 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
            text += static_cast<char>(0xC0 | (code >> 6));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return text;
}

// Runs the program in `dir` and answers its console text; fails the test on a bad exit status.
std::string RunProgram(const TempDir& dir, const std::string& font, const Words& settings) {
    Words words{"font=" + FONT_DIR + font};
    words.insert(words.end(), settings.begin(), settings.end());
    const Outcome run = RunAmbrel(dir, words);
    // An EXPECT, not an ASSERT, so the console text still reaches the caller after a bad exit.
    EXPECT_EQ(run.status, 0) << run.out;
    return run.out;
}

// The number after `label` in a reader's report; -1 when the label is not there.
double Figure(const std::string& report, const std::string& label) {
    // The label goes into the pattern unescaped, so it must hold no character special to a regex.
    // The optional colon lets one pattern read both "element vertex 8" and "Volume : 0.5"; the
    // first match in the report counts.
    const std::regex pattern(label + R"(\s*:?\s*(-?[0-9.]+))");
    std::smatch match;
    // Since a missing label gives -1, a check for 0 or for a positive figure also fails when the
    // reader printed no such line.
    if (!std::regex_search(report, match, pattern)) return -1;
    return std::stod(match[1]);
}

// Reads four bytes in the host's byte order, which has to be the file's. The copy through memcpy
// allows offsets that are not multiples of four, such as the indices in a PLY face record. The
// caller must keep at + 4 within `bytes`.
uint32_t U32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// The vertices and triangles of a binary PLY file as the program writes it.
class PlyMesh {
public:
    // Three floats in a row for each vertex: x, y, z.
    std::vector<float> vertices;
    // Three indices in a row for each triangle, counted in vertices and not in floats; the
    // triangle count is therefore size() / 3.
    std::vector<uint32_t> triangles;
};

// Appends to `mesh`, so the caller passes an empty one. On false the mesh may already be partly
// filled and is not to be used.
bool ReadPly(const std::string& bytes, PlyMesh& mesh) {
    const size_t end = bytes.find("end_header\n");
    if (end == std::string::npos) return false;
    const std::string header = bytes.substr(0, end);
    const long vertices = static_cast<long>(Figure(header, "element vertex"));
    const long faces = static_cast<long>(Figure(header, "element face"));
    // A vertex is six floats when normals are written and three when they are not. The normals are
    // stepped over, never stored.
    const size_t stride = header.find("property float nx") != std::string::npos ? 24 : 12;
    // 11 is the length of "end_header\n"; the binary data starts right after it.
    size_t at = end + 11;
    // The size must match exactly, which keeps every read below inside the buffer. A face takes 13
    // bytes: one for the corner count and three indices of four. With 4 vertices without normals
    // and 4 faces, 48 + 52 = 100 bytes must follow the header. A missing element line arrives as
    // -1 and is refused first.
    if (vertices < 0 || faces < 0 ||
        bytes.size() != at + stride * static_cast<size_t>(vertices) + 13 * static_cast<size_t>(faces))
        return false;
    for (long v = 0; v < vertices; ++v, at += stride) {
        for (int i = 0; i < 3; ++i) {
            float value = 0;
            std::memcpy(&value, bytes.data() + at + 4 * i, sizeof value);
            mesh.vertices.push_back(value);
        }
    }
    for (long f = 0; f < faces; ++f, at += 13) {
        // The leading byte is the face's corner count; the fixed step of 13 holds for triangles
        // alone.
        if (bytes[at] != 3) return false;
        for (int i = 0; i < 3; ++i) mesh.triangles.push_back(U32(bytes, at + 1 + 4 * i));
    }
    return true;
}

// The shells of a mesh: triangles joined through shared edges.
int Shells(const PlyMesh& mesh) {
    // Union-find over the triangles: each starts as its own set, and sets that meet at an edge are
    // merged. Edges are compared by vertex index, not by position, so two triangles at the same
    // place with separate vertices stay apart.
    const size_t count = mesh.triangles.size() / 3;
    std::vector<size_t> parent(count);
    for (size_t i = 0; i < count; ++i) parent[i] = i;
    // Follows the parents up to the set's root, pointing each visited triangle at its grandparent
    // on the way so that later searches are shorter.
    const auto root = [&parent](size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    // For each edge, the first triangle found to use it.
    std::map<std::pair<uint32_t, uint32_t>, size_t> first;
    for (size_t t = 0; t < count; ++t) {
        for (int k = 0; k < 3; ++k) {
            uint32_t a = mesh.triangles[3 * t + k], b = mesh.triangles[3 * t + (k + 1) % 3];
            // Neighbours run along their shared edge in opposite directions; putting the smaller
            // index first gives 5-2 and 2-5 the same key.
            if (a > b) std::swap(a, b);
            // emplace leaves an existing entry alone and answers it. For a new edge it answers `t`
            // itself, and the merge below changes nothing.
            auto found = first.emplace(std::make_pair(a, b), t).first;
            parent[root(found->second)] = root(t);
        }
    }
    int shells = 0;
    // Each set has exactly one triangle that is its own root, so counting roots counts shells; an
    // empty mesh has 0.
    for (size_t t = 0; t < count; ++t) shells += root(t) == t;
    return shells;
}

// Reads a 3MF file back with lib3mf: every mesh object's vertices and triangles in file order,
// the triangles' indices counted across the objects as in one list.
bool Read3mf(const std::string& bytes, PlyMesh& mesh, std::string& problem) {
    using namespace NMR;
    PLib3MFModel* model = nullptr;
    if (lib3mf_createmodel(&model) != LIB3MF_OK) return false;
    PLib3MFModelReader* reader = nullptr;
    std::vector<BYTE> buffer(bytes.begin(), bytes.end());
    // The order counts: the && stops before reading when no reader was obtained.
    bool ok = lib3mf_model_queryreader(model, "3mf", &reader) == LIB3MF_OK &&
              lib3mf_reader_readfrombuffer(reader, buffer.data(), buffer.size()) == LIB3MF_OK;
    if (!ok) problem = "lib3mf cannot read the file";
    PLib3MFModelResourceIterator* objects = nullptr;
    if (ok) ok = lib3mf_model_getmeshobjects(model, &objects) == LIB3MF_OK;
    BOOL more = 0;
    // The number of vertices in the objects already read. If the first object has 8 vertices,
    // index 0 of the second becomes 8, which is the numbering of the PLY file's single list.
    uint32_t first = 0;
    // The iterator starts before the first object, so it is moved before each fetch; `more` turns
    // false past the last one.
    while (ok && lib3mf_resourceiterator_movenext(objects, &more) == LIB3MF_OK && more) {
        PLib3MFModelResource* object = nullptr;
        if (lib3mf_resourceiterator_getcurrent(objects, &object) != LIB3MF_OK) break;
        DWORD vertices = 0, triangles = 0;
        lib3mf_meshobject_getvertexcount(object, &vertices);
        lib3mf_meshobject_gettrianglecount(object, &triangles);
        std::vector<MODELMESHVERTEX> v(vertices);
        std::vector<MODELMESHTRIANGLE> t(triangles);
        if (vertices) lib3mf_meshobject_getvertices(object, v.data(), vertices, nullptr);
        if (triangles) lib3mf_meshobject_gettriangleindices(object, t.data(), triangles, nullptr);
        for (const MODELMESHVERTEX& vertex : v)
            for (float value : vertex.m_fPosition) mesh.vertices.push_back(value);
        for (const MODELMESHTRIANGLE& triangle : t)
            for (DWORD index : triangle.m_nIndices) mesh.triangles.push_back(first + index);
        first += vertices;
        lib3mf_release(object);
    }
    // These two are still null when an earlier step failed; the model exists by now in any case
    // and is released last.
    if (objects) lib3mf_release(objects);
    if (reader) lib3mf_release(reader);
    lib3mf_release(model);
    return ok;
}

// assimp 5.2 cannot read the ZIP64 entries that lib3mf writes; for assimp alone the package is
// written again as a plain zip by Python's zipfile.
std::string PlainZip(const TempDir& dir, const std::string& name) {
    // The copy lies beside the original, which stays as it was for reading back with lib3mf.
    const std::string plain = "plain-" + name;
    // The names are placed between single quotes in the Python source, so they must contain
    // neither quotes nor backslashes. With allowZip64=False, zipfile raises an error rather than
    // write a ZIP64 entry.
    Shell("cd " + ShellQuoted(dir.path()) + " && /usr/bin/python3 -c " +
          ShellQuoted("import zipfile\n"
                      "src = zipfile.ZipFile('" + name + "')\n"
                      "dst = zipfile.ZipFile('" + plain + "', 'w', zipfile.ZIP_DEFLATED, allowZip64=False)\n"
                      "for n in src.namelist(): dst.writestr(n, src.read(n))\n"
                      "dst.close()\n"));
    return plain;
}

// ---------------------------------------------------------------------------------------------
// The format table as a user meets it

TEST(MeshFormats, EachFormatHasItsTitleAndDefaultFile) {
    if (!HaveFont("dejavu/DejaVuSans.ttf")) GTEST_SKIP() << "DejaVu Sans is not installed";
    const struct {
        const char* format;
        const char* title;
        const char* file;
    } cases[] = {{"STL", "Binary STL", "ambrel.stl"},
                 {"OBJ", "Wavefront OBJ", "ambrel.obj"},
                 {"PLY", "Binary PLY", "ambrel.ply"},
                 {"GLB", "glTF 2.0 binary", "ambrel.glb"},
                 {"3MF", "3D Manufacturing Format", "ambrel.3mf"},
                 {"POV", "POV-Ray 2.x", "ambrel.inc"}};
    for (const auto& c : cases) {
        // A fresh directory for each format, so the default file found below can come from this
        // run alone.
        TempDir dir;
        const std::string console =
            RunProgram(dir, "dejavu/DejaVuSans.ttf", {"char=A", std::string("format=") + c.format});
        EXPECT_NE(console.find(std::string("Output Filename: ") + c.file + "\n"), std::string::npos)
            << c.format;
        EXPECT_NE(console.find(std::string("Object Format:   ") + c.title + "\n"), std::string::npos)
            << c.format;
        // The two lines must follow each other directly: a mesh warning would stand between them.
        EXPECT_NE(console.find("]...Done!\nWriting output...Done!\n"), std::string::npos)
            << c.format;
        EXPECT_FALSE(ReadFile(dir.file(c.file)).empty()) << c.format;
    }
    // A named file keeps its name whatever the format.
    TempDir dir;
    RunProgram(dir, "dejavu/DejaVuSans.ttf", {"char=A", "format=STL", "output=a.inc", "verbose=OFF"});
    // A binary STL is an 80-byte header, a 4-byte triangle count at offset 80 and 50 bytes per
    // triangle; 12 triangles make 684 bytes. The size shows that the format setting, not the .inc
    // ending, decided the content.
    EXPECT_EQ(ReadFile(dir.file("a.inc")).size(), 84 + 50 * size_t{U32(ReadFile(dir.file("a.inc")), 80)});
    EXPECT_TRUE(ReadFile(dir.file("ambrel.stl")).empty());
}

TEST(MeshFormats, SameRunSameBytes) {
    if (!HaveFont("dejavu/DejaVuSans.ttf")) GTEST_SKIP() << "DejaVu Sans is not installed";
    for (const char* format : {"STL", "OBJ", "PLY", "GLB", "3MF"}) {
        TempDir dir;
        // The runs differ in the output name alone, so the file's bytes must not depend on it.
        for (const char* output : {"output=first", "output=second"})
            RunProgram(dir, "dejavu/DejaVuSans.ttf",
                {"string=Ambrel", std::string("format=") + format, "verbose=OFF", output});
        // Two files that were never written would also compare equal, hence this check first.
        EXPECT_FALSE(ReadFile(dir.file("first")).empty()) << format;
        EXPECT_EQ(ReadFile(dir.file("first")), ReadFile(dir.file("second"))) << format;
    }
}

TEST(MeshFormats, ScaleMultipliesEveryCoordinate) {
    if (!HaveFont("dejavu/DejaVuSans.ttf")) GTEST_SKIP() << "DejaVu Sans is not installed";
    TempDir dir;
    for (const char* words : {"output=one", "output=ten"})
        RunProgram(dir, "dejavu/DejaVuSans.ttf",
            {"char=B", "format=PLY", "verbose=OFF", words,
             std::string("scale=") + (std::string(words) == "output=ten" ? "10" : "1")});
    PlyMesh one, ten;
    ASSERT_TRUE(ReadPly(ReadFile(dir.file("one")), one));
    ASSERT_TRUE(ReadPly(ReadFile(dir.file("ten")), ten));
    // An ASSERT, because the loop below indexes both lists by the length of one.
    ASSERT_EQ(one.vertices.size(), ten.vertices.size());
    // Scaling must move the vertices without changing how they are welded or joined.
    EXPECT_EQ(one.triangles, ten.triangles);
    for (size_t i = 0; i < one.vertices.size(); ++i)
        EXPECT_NEAR(ten.vertices[i], 10 * one.vertices[i], 1e-5) << i;
}

// OBJ carries the builders' normals with smooth triangles (the back faces' pointing to -z) and
// none with flat ones; each part is a group with its material.
TEST(MeshFormats, ObjNormalsFollowTheTriangleType) {
    if (!HaveFont("dejavu/DejaVuSans.ttf")) GTEST_SKIP() << "DejaVu Sans is not installed";
    TempDir dir;
    for (const char* type : {"SMOOTH", "FLAT"})
        RunProgram(dir, "dejavu/DejaVuSans.ttf",
                   {"char=O", "format=OBJ", "verbose=OFF", std::string("triangle-type=") + type,
                    std::string("output=") + type, "side-texture=Brushed Steel"});
    const std::string smooth = ReadFile(dir.file("SMOOTH"));
    const std::string flat = ReadFile(dir.file("FLAT"));
    for (const std::string* text : {&smooth, &flat}) {
        // Position 0 means the file begins with this text, so the version in it has to change
        // along with the program's.
        EXPECT_EQ(text->find("# Ambrel Version 1.51\no AMBREL_OBJECT\nv "), 0u);
        EXPECT_NE(text->find("\ng front_faces\nusemtl front_faces\nf "), std::string::npos);
        EXPECT_NE(text->find("\ng back_faces\nusemtl back_faces\nf "), std::string::npos);
        // The space in the texture name is written as an underscore, since a material name in OBJ
        // ends at white space.
        EXPECT_NE(text->find("\ng sides\nusemtl Brushed_Steel\nf "), std::string::npos);
    }
    EXPECT_NE(smooth.find("\nvn 0 0 -1\n"), std::string::npos);
    // The form position//normal leaves the texture index between the slashes empty.
    EXPECT_TRUE(std::regex_search(smooth, std::regex("\nf [0-9]+//[0-9]+ [0-9]+//[0-9]+ [0-9]+//[0-9]+\n")));
    EXPECT_EQ(flat.find("\nvn "), std::string::npos);
    EXPECT_TRUE(std::regex_search(flat, std::regex("\nf [0-9]+ [0-9]+ [0-9]+\n")));
}

// Walls that meet no bevel leave the solid open along the band: the self-check names each such
// character, the file is written all the same and the run succeeds.
TEST(MeshFormats, AnOpenCharacterIsNamedAndWritten) {
    if (!HaveFont("dejavu/DejaVuSans.ttf")) GTEST_SKIP() << "DejaVu Sans is not installed";
    TempDir dir;
    const std::string console = RunProgram(dir, "dejavu/DejaVuSans.ttf",
                                    {"string=o-", "format=STL", "cut=0.02", "front-bevel=OFF"});
    const std::regex warning(
        "   WARNING: The mesh of character \"(.)\" \\(code ([0-9]+)\\) is not a closed solid: "
        "[0-9]+ open edges; it is written as it is.\n");
    std::vector<std::string> named;
    // Joins the character and its code: "o" with 111 gives "o111", "-" with 45 gives "-45". The
    // list below therefore checks both fields, the order of the string and that each character is
    // named once.
    for (std::sregex_iterator it(console.begin(), console.end(), warning), end; it != end; ++it)
        named.push_back((*it)[1].str() + (*it)[2].str());
    EXPECT_EQ(named, (std::vector<std::string>{"o111", "-45"})) << console;
    EXPECT_NE(console.find("]...Done!\n   WARNING"), std::string::npos) << console;
    EXPECT_NE(console.find("as it is.\nWriting output...Done!\n"), std::string::npos) << console;
    // More than the 84 bytes of header and count means that at least some triangle data was
    // written.
    EXPECT_GT(ReadFile(dir.file("ambrel.stl")).size(), 84u);
    // Without verbose nothing is printed.
    EXPECT_EQ(RunProgram(dir, "dejavu/DejaVuSans.ttf",
                  {"string=o-", "format=STL", "cut=0.02", "front-bevel=OFF", "verbose=OFF"}),
              "");
}

// ---------------------------------------------------------------------------------------------
// The coverage set

using Coverage = std::tuple<std::string, int>;

// Picked by the test's second parameter. A new entry also needs a name in CoverageName and an
// index in the instantiation below.
const Words COVERAGE_SETTINGS[] = {{}, {"cut=0.02"}, {"cut=0.04", "bevel-type=ROUND"}};

// The parameter is a font path below FONT_DIR and an index into COVERAGE_SETTINGS.
class CoverageSet : public ::testing::TestWithParam<Coverage> {};

// The PLY file serves as the reference: its triangle count is held against admesh and assimp, its
// shells against admesh's parts, and its vertices and indices against the 3MF read back. Each
// format comes from a run of its own, so the comparisons also need every run to build the same
// mesh.
TEST_P(CoverageSet, EveryReaderFindsOneClosedSolidPerShell) {
    const std::string font = std::get<0>(GetParam());
    if (!HaveFont(font)) GTEST_SKIP() << font << " is not installed";
    if (!HaveCommand("admesh") || !HaveCommand("assimp"))
        GTEST_SKIP() << "admesh or assimp-utils is not installed";
    TempDir dir;
    const Words settings = COVERAGE_SETTINGS[std::get<1>(GetParam())];
    for (const char* format : {"STL", "OBJ", "PLY", "GLB", "3MF"}) {
        Words words{"string=" + CoverageString(), std::string("format=") + format};
        words.insert(words.end(), settings.begin(), settings.end());
        const std::string console = RunProgram(dir, font, words);
        EXPECT_EQ(console.find("WARNING"), std::string::npos) << format << console;
    }

    PlyMesh ply;
    ASSERT_TRUE(ReadPly(ReadFile(dir.file("ambrel.ply")), ply));
    const size_t triangles = ply.triangles.size() / 3;

    const std::string admesh = Shell("admesh " + ShellQuoted(dir.file("ambrel.stl"))).out;
    EXPECT_EQ(Figure(admesh, "Number of facets"), triangles) << admesh;
    // admesh repairs what it reads and reports how much it did; all zeros mean that it found
    // nothing to mend.
    for (const char* zero : {"Degenerate facets", "Edges fixed", "Facets removed", "Facets added",
                             "Facets reversed", "Backwards edges", "Total disconnected facets"})
        EXPECT_EQ(Figure(admesh, zero), 0) << zero << "\n" << admesh;
    EXPECT_GT(Figure(admesh, "Volume"), 0) << admesh;
    EXPECT_EQ(Figure(admesh, "Number of parts"), Shells(ply)) << admesh;

    for (const std::string& file : {std::string("ambrel.stl"), std::string("ambrel.obj"),
                                    std::string("ambrel.ply"), std::string("ambrel.glb"),
                                    PlainZip(dir, "ambrel.3mf")}) {
        const std::string info = Shell("assimp info " + ShellQuoted(dir.file(file)) + " 2>&1").out;
        EXPECT_EQ(Figure(info, "Faces"), triangles) << file << "\n" << info;
    }

    // Both the script and the node package it needs must be present.
    if (!ReadFile(VALIDATOR).empty() &&
        !ReadFile(std::string(AMBREL_SOURCE_DIR) + "/tools/node_modules/gltf-validator/package.json")
             .empty()) {
        const std::string report =
            Shell("node " + ShellQuoted(VALIDATOR) + " " + ShellQuoted(dir.file("ambrel.glb"))).out;
        // The verdict is the report's first line; the rest is shown when it differs.
        EXPECT_EQ(report.substr(0, report.find('\n')), "errors 0 warnings 0") << report;
    } else {
        // Unlike a missing font or reader, this fails the test, but it does not end it: the 3MF
        // checks below still run.
        ADD_FAILURE() << "the glTF validator is not installed (scripts/install-node-tools)";
    }

    PlyMesh readBack;
    std::string problem;
    ASSERT_TRUE(Read3mf(ReadFile(dir.file("ambrel.3mf")), readBack, problem)) << problem;
    // lib3mf writes coordinates with six decimals.
    ASSERT_EQ(readBack.vertices.size(), ply.vertices.size());
    // The allowance is 1e-6 for the decimals plus a share of the coordinate for float rounding: at
    // 50 it is 1e-6 + 1e-5 = 1.1e-5. The ASSERT stops at the first bad coordinate instead of
    // reporting thousands.
    for (size_t i = 0; i < ply.vertices.size(); ++i)
        ASSERT_NEAR(readBack.vertices[i], ply.vertices[i], 1e-6 + 2e-7 * std::fabs(ply.vertices[i]))
            << i;
    // Exact equality, so the 3MF must keep the PLY's order of triangles, corners and vertices
    // across all its objects.
    EXPECT_EQ(readBack.triangles, ply.triangles);
}

// googletest accepts only letters, digits and underscores here, and each name must be unique.
// "liberation/LiberationSerif-Regular.ttf" with index 1 becomes "LiberationSerif_Regular_cut".
std::string CoverageName(const ::testing::TestParamInfo<Coverage>& param) {
    std::string name = std::get<0>(param.param);
    // Without a slash, find answers npos, and npos + 1 wraps to 0, which keeps the whole name.
    name = name.substr(name.find('/') + 1);
    name = name.substr(0, name.find('.'));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    // In the order of COVERAGE_SETTINGS.
    const char* settings[] = {"defaults", "cut", "round_cut"};
    return name + "_" + settings[std::get<1>(param.param)];
}

// Every font is paired with every setting: 4 x 3 = 12 tests, each skipped on its own when its font
// is absent.
INSTANTIATE_TEST_SUITE_P(
    Fonts, CoverageSet,
    ::testing::Combine(::testing::Values(std::string("dejavu/DejaVuSans.ttf"),
                                         std::string("liberation/LiberationSerif-Regular.ttf"),
                                         std::string("freefont/FreeSerif.ttf"),
                                         std::string("noto/NotoSerif-Regular.ttf")),
                       ::testing::Values(0, 1, 2)),
    CoverageName);

}  // namespace
