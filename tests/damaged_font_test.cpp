// Damaged real fonts through the built program: DejaVu Sans and Liberation Sans cut short at
// every table boundary and at seeded random lengths, and with seeded random bytes changed inside
// each table. Every run must end, within a time limit, either with a file free of numbers that
// are not finite and exit status 0, or with one of the driver's messages and exit status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/non_finite.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::string;
using Words = std::vector<std::string>;

// Sanitized builds run each case several times slower; they try fewer random cases, and every
// table boundary still.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

constexpr int RANDOM_CUTS = SANITIZED ? 25 : 200;
constexpr int CHANGES_PER_TABLE = SANITIZED ? 1 : 4;
// A run on an undamaged font takes a fraction of a second, also sanitized.
constexpr int TIME_LIMIT_SECONDS = SANITIZED ? 60 : 10;

// A short string with a glyph with holes, an accented letter (a composite glyph in both fonts)
// and curves; each of its characters is also generated alone.
const char* const STRING = "A\xC3\xA9&g";
const char* const CHARACTERS[] = {"A", "\xC3\xA9", "&", "g"};
const char* const FORMATS[] = {"RAW", "POV", "RIB", "DXF", "VIVID", "RAD"};

// Everything the driver may say, with verbose off, about a font it cannot use or a glyph it
// cannot build.
const std::set<std::string> FAILURE_MESSAGES = {
    "\nERROR: Out of memory.\n\n",
    "\nERROR: A required part of this TrueType font is missing.\n\n",
    "\nERROR: An invalid or unsupported character encoding method\n       was specified.\n\n",
    "\nERROR: Unable to read font file.\n",
    "ERROR:  Unable to Triangulate.\n        Output file is probably incomplete.\n\n",
};

uint32_t ReadU32(const Bytes& b, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(at + i < b.size() ? b[at + i] : 0);
    return v;
}

class Table {
public:
    std::string tag;
    size_t offset = 0;
    size_t length = 0;
};

// The table directory of an undamaged font.
std::vector<Table> TablesOf(const Bytes& font) {
    const size_t count = (static_cast<uint8_t>(font[4]) << 8) | static_cast<uint8_t>(font[5]);
    std::vector<Table> tables;
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = 12 + 16 * i;
        tables.push_back({font.substr(entry, 4), ReadU32(font, entry + 8), ReadU32(font, entry + 12)});
    }
    return tables;
}

class Damaged {
public:
    std::string what;
    Bytes bytes;
};

// The font cut at the start and at the end of every table, and just inside each end.
std::vector<Damaged> TruncatedAtTableBoundaries(const Bytes& font) {
    std::set<size_t> lengths = {0, 4, 12};
    for (const Table& t : TablesOf(font)) {
        for (size_t at : {t.offset, t.offset + 1, t.offset + t.length / 2, t.offset + t.length - 1, t.offset + t.length})
            if (at < font.size()) lengths.insert(at);
    }
    std::vector<Damaged> cases;
    for (size_t n : lengths) cases.push_back({"cut to " + std::to_string(n) + " bytes", font.substr(0, n)});
    return cases;
}

std::vector<Damaged> TruncatedAtRandomLengths(const Bytes& font, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Damaged> cases;
    for (int i = 0; i < RANDOM_CUTS; ++i) {
        const size_t n = random() % font.size();
        cases.push_back({"cut to " + std::to_string(n) + " bytes", font.substr(0, n)});
    }
    return cases;
}

// Each table with one to eight of its bytes set to random values, a few times over; the
// directory's own range counts as a table too.
std::vector<Damaged> ChangedInEachTable(const Bytes& font, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Table> tables = TablesOf(font);
    tables.push_back({"directory", 0, 12 + 16 * tables.size()});
    std::vector<Damaged> cases;
    for (const Table& t : tables) {
        if (t.length == 0 || t.offset + t.length > font.size()) continue;
        for (int variant = 0; variant < CHANGES_PER_TABLE; ++variant) {
            Damaged d{t.tag + " changed at", font};
            const int changes = 1 + static_cast<int>(random() % 8);
            for (int c = 0; c < changes; ++c) {
                const size_t at = t.offset + random() % t.length;
                d.bytes[at] = static_cast<char>(random() & 0xFF);
                d.what += " " + std::to_string(at);
            }
            cases.push_back(d);
        }
    }
    return cases;
}


// Runs the program once on the damaged font in `dir`; answers whether the run ended with one of
// the driver's font messages (the font did not load), and records a failure for any run that is
// neither that nor a good file.
bool CheckRun(const TempDir& dir, const std::string& what, const Words& settings) {
    Words words = {"font=damaged.ttf", "output=out.txt", "verbose=OFF"};
    words.insert(words.end(), settings.begin(), settings.end());
    std::string described = what;
    for (const std::string& w : settings) described += " " + w;
    std::remove(dir.file("out.txt").c_str());
    const Outcome run = RunAmbrel(dir, words, TIME_LIMIT_SECONDS);
    EXPECT_EQ(run.err, "") << described;
    if (run.status == 0) {
        EXPECT_EQ(run.out, "") << described;
        EXPECT_FALSE(HoldsNonFiniteNumber(ReadFile(dir.file("out.txt")))) << described;
        return false;
    }
    EXPECT_EQ(run.status, 1) << described << (run.status == TIMED_OUT ? ": timed out" : "");
    EXPECT_EQ(FAILURE_MESSAGES.count(run.out), 1u) << described << ": " << run.out;
    const bool fontMessage = run.out.rfind("\nERROR:", 0) == 0;
    // A glyph that cannot be built leaves the file empty; a font that cannot be used, no file.
    if (fontMessage) {
        EXPECT_FALSE(std::ifstream(dir.file("out.txt")).good()) << described;
    } else {
        EXPECT_EQ(ReadFile(dir.file("out.txt")), "") << described;
    }
    return fontMessage;
}

// Every format with the string, then each character alone in a format of its own. A font that
// does not load fails alike in every format, so its first run says all.
void CheckDamagedFont(const Damaged& damaged) {
    TempDir dir;
    dir.write("damaged.ttf", damaged.bytes);
    for (const char* format : FORMATS) {
        if (CheckRun(dir, damaged.what, {std::string("format=") + format, std::string("string=") + STRING})) return;
        if (::testing::Test::HasFailure()) return;
    }
    // Shaping reads the same damaged file through HarfBuzz.
    CheckRun(dir, damaged.what, {"shaping=ON", std::string("string=") + STRING});
    if (::testing::Test::HasFailure()) return;
    size_t f = 0;
    for (const char* character : CHARACTERS) {
        CheckRun(dir, damaged.what, {std::string("format=") + FORMATS[f++ % 6], std::string("char=") + character});
        if (::testing::Test::HasFailure()) return;
    }
}

enum class Damage { CUT_AT_TABLE_BOUNDARIES, CUT_AT_RANDOM_LENGTHS, BYTES_CHANGED_IN_EACH_TABLE };
const char* const DAMAGE_NAMES[] = {"CutAtTableBoundaries", "CutAtRandomLengths", "BytesChangedInEachTable"};

void PrintTo(Damage damage, std::ostream* out) { *out << DAMAGE_NAMES[static_cast<int>(damage)]; }

class DamagedFont : public ::testing::TestWithParam<std::tuple<std::string, Damage>> {};

TEST_P(DamagedFont, EndsWithAGoodFileOrAMessage) {
    const std::string path = std::get<0>(GetParam());
    const Bytes font = ReadFile(path);
    if (font.empty()) GTEST_SKIP() << path << " is not installed";
    // The same seeds every run, so that a failure can be repeated.
    const uint32_t seed = static_cast<uint32_t>(font.size());
    std::vector<Damaged> cases;
    switch (std::get<1>(GetParam())) {
        case Damage::CUT_AT_TABLE_BOUNDARIES: cases = TruncatedAtTableBoundaries(font); break;
        case Damage::CUT_AT_RANDOM_LENGTHS: cases = TruncatedAtRandomLengths(font, seed); break;
        case Damage::BYTES_CHANGED_IN_EACH_TABLE: cases = ChangedInEachTable(font, seed); break;
    }
    for (const Damaged& damaged : cases) {
        CheckDamagedFont(damaged);
        if (HasFailure()) break;  // the first damaged file that fails is reported alone
    }
}

const std::string DAMAGED_FONTS[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
};

std::string CaseName(const ::testing::TestParamInfo<DamagedFont::ParamType>& param) {
    const std::string path = std::get<0>(param.param);
    const std::string font = path.find("DejaVu") != std::string::npos ? "DejaVuSans" : "LiberationSans";
    return font + "_" + DAMAGE_NAMES[static_cast<int>(std::get<1>(param.param))];
}

INSTANTIATE_TEST_SUITE_P(RealFonts, DamagedFont,
                         ::testing::Combine(::testing::ValuesIn(DAMAGED_FONTS),
                                            ::testing::Values(Damage::CUT_AT_TABLE_BOUNDARIES,
                                                              Damage::CUT_AT_RANDOM_LENGTHS,
                                                              Damage::BYTES_CHANGED_IN_EACH_TABLE)),
                         CaseName);

}  // namespace
