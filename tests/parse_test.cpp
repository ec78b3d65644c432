// The option language: words and their effects, rejected words, configuration files, characters.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "parse.h"
#include "support/temp_dir.h"

namespace {

using Words = std::vector<std::string>;

// Every field of a record, one per line, so that a mismatch shows which fields differ.
std::string Describe(const AmbrelOptions& o) {
    std::ostringstream text;
    // Seventeen significant digits tell two different doubles apart; at the default of six, 0.2
    // and 0.2000001 would both print as 0.2 and a wrong value would pass. Tests compare records
    // through this text alone, so a difference in a field shows only if the field is printed here:
    // a field added to the record needs its own label and value.
    text.precision(17);
    text << "fontFileName " << o.fontFileName << "\nfontPath " << o.fontPath << "\nfontIndex " << o.fontIndex
         << "\nfontVariation " << o.fontVariation << "\nfontInstance " << o.fontInstance
         << "\noutputFileName " << o.outputFileName << "\noutputPath " << o.outputPath
         << "\nobjectName " << o.objectName << "\noutputFormat " << o.outputFormat
         << "\nbevelType " << o.bevelType << "\nbevelSegments " << o.bevelSegments
         << "\ntriangleType " << o.triangleType << "\ndepth "
         << o.depth << "\nxPosition " << o.xPosition << "\nyPosition " << o.yPosition
         << "\nzPosition " << o.zPosition << "\nfrontFaceOn " << o.frontFaceOn << "\nbackFaceOn "
         << o.backFaceOn << "\nfrontBevelOn " << o.frontBevelOn << "\nbackBevelOn "
         << o.backBevelOn << "\nsidesOn " << o.sidesOn << "\ncharCode " << o.charCode
         << "\ncharCodeIsText " << o.charCodeIsText << "\nstringCodes";
    // The codes are 16-bit integers, so they print as numbers: the string AB gives " 65 66", and
    // an empty list leaves the label with nothing after it.
    for (uint16_t code : o.stringCodes) text << ' ' << code;
    text << "\nfrontFaceCut " << o.frontFaceCut << "\nbackFaceCut " << o.backFaceCut
         << "\nfrontSideCut " << o.frontSideCut << "\nbackSideCut " << o.backSideCut
         << "\nfrontFaceTexture " << o.frontFaceTexture << "\nbackFaceTexture "
         << o.backFaceTexture << "\nfrontBevelTexture " << o.frontBevelTexture
         << "\nbackBevelTexture " << o.backBevelTexture << "\nsideTexture " << o.sideTexture
         << "\nspacing " << o.spacing << "\nspaceTo " << o.spaceTo << "\nsmoothingThreshold "
         << o.smoothingThreshold << "\nresolution " << o.resolution << "\nmapType " << o.mapType
         << "\nlanguage " << o.language << "\nprecision " << o.precision << "\nverbose "
         << o.verbose << "\nthreads " << o.threads << "\nconstants " << o.constants << "\nscale " << o.scale
         << "\noutputFileNamed " << o.outputFileNamed << '\n';
    return text.str();
}

// Sends std::cout into a string for as long as it lives.
class CoutCapture {
public:
    // Members are built in the order they are declared, so captured_ exists by the time its buffer
    // is handed to std::cout. The rdbuf call installs the new buffer and returns the old one,
    // which is kept for the destructor. Declaring saved_ first would use captured_ before it is
    // constructed.
    CoutCapture() : saved_(std::cout.rdbuf(captured_.rdbuf())) {}
    // The body of a destructor runs before the members are destroyed, so std::cout is back on its
    // old buffer before captured_ goes away. Without this, later output would be written through a
    // dangling pointer.
    ~CoutCapture() { std::cout.rdbuf(saved_); }
    std::string text() const { return captured_.str(); }

private:
    std::ostringstream captured_;
    // Borrowed from std::cout and never deleted here.
    std::streambuf* saved_;
};

// What one call of the Parse helper yields besides the changed options record. The starting values
// are a failure with -1 for code and index, so a test that expects index 0 cannot pass just
// because the parser left the index unset.
class ParseResult {
public:
    int applied = 0;
    int errorCode = -1;
    // Zero-based position in the words given to Parse. For a bad word inside a configuration file
    // it is the position of the config word that led there, not a position within the file.
    int errorIndex = -1;
    std::string console;
};

// Keeps every diagnostic, and the messages they make one after another, as the driver prints them.
class Reports : public ConfigReporter {
public:
    // Copies, in order of arrival, so tests can check kind, file and word after the parser has
    // returned.
    std::vector<ConfigDiagnostic> diagnostics;
    std::string text;

    void Report(const ConfigDiagnostic& diagnostic) override {
        diagnostics.push_back(diagnostic);
        // Messages are joined with no separator, so the blank lines between them that the tests
        // expect must come from the message text itself.
        text += ConfigDiagnosticText(diagnostic);
    }
};

// Parses with a reporter; `console` is what the driver would print of the diagnostics. The
// parser itself prints nothing.
ParseResult Parse(const Words& words, AmbrelOptions& options, Reports* reports = nullptr) {
    // The options are changed in place, and the words before a rejected one stay applied, which
    // many tests rely on. The reporter given by a caller is not emptied first, so one used for two
    // calls would return the messages of both in `console`.
    ParseResult result;
    Reports own;
    Reports& reporter = reports != nullptr ? *reports : own;
    // Installed just before the parser is called and removed on return, so each test that goes
    // through this helper also checks that the parser wrote nothing to std::cout.
    CoutCapture capture;
    result.applied = ParseOptions(words, options, result.errorCode, result.errorIndex, &reporter);
    EXPECT_EQ(capture.text(), "");
    result.console = reporter.text;
    return result;
}

// Labels a failing case. The brackets make empty words and inner spaces visible: the single word
// "depth =1" shows as "[depth =1] ", unlike two separate words.
std::string Joined(const Words& words) {
    std::string text;
    for (const std::string& word : words) text += "[" + word + "] ";
    return text;
}

// ---------------------------------------------------------------------------------------------
// Accepted words: each case applies its words to a fresh record and compares the whole record
// with a fresh record changed by hand.

class Effect {
public:
    Words words;
    // A plain function pointer, which a lambda converts to only if it captures nothing, so the
    // lambdas in the table must build their values from literals and constants.
    void (*expect)(AmbrelOptions&);
};

const Effect EFFECTS[] = {
    {{}, [](AmbrelOptions&) {}},
    {{"back-bevel=OFF"}, [](AmbrelOptions& o) { o.backBevelOn = 0; }},
    {{"back-bevel-texture=Gold"}, [](AmbrelOptions& o) { o.backBevelTexture = "Gold"; }},
    {{"back-face=OFF"}, [](AmbrelOptions& o) { o.backFaceOn = 0; }},
    {{"back-face-cut=0.25"}, [](AmbrelOptions& o) { o.backFaceCut = 0.25; }},
    {{"back-face-texture=Gold"}, [](AmbrelOptions& o) { o.backFaceTexture = "Gold"; }},
    {{"back-side-cut=0.125"}, [](AmbrelOptions& o) { o.backSideCut = 0.125; }},
    {{"bevel-texture=Gold"},
     [](AmbrelOptions& o) { o.frontBevelTexture = o.backBevelTexture = "Gold"; }},
    {{"bevel-type=ROUND"}, [](AmbrelOptions& o) { o.bevelType = ROUND; }},
    {{"bevel-type=FLAT"}, [](AmbrelOptions& o) { o.bevelType = FLAT; }},
    {{"bevels=OFF"}, [](AmbrelOptions& o) { o.frontBevelOn = o.backBevelOn = 0; }},
    {{"fill-rule=EVENODD"}, [](AmbrelOptions& o) { o.fillRule = EVENODD; }},
    {{"fill-rule=CONTOURS"}, [](AmbrelOptions& o) { o.fillRule = CONTOURS; }},
    {{"fill-rule=EVENODD", "fill-rule=NONZERO"}, [](AmbrelOptions&) {}},
    {{"bevels=OFF", "bevels=ON"}, [](AmbrelOptions&) {}},
    {{"char=B"}, [](AmbrelOptions& o) { o.charCode = 'B', o.charCodeIsText = 1; }},
    {{"char=BCD"}, [](AmbrelOptions& o) { o.charCode = 'B', o.charCodeIsText = 1; }},
    // The word splits at its first equals sign, so the value is "=".
    {{"char=="}, [](AmbrelOptions& o) { o.charCode = '=', o.charCodeIsText = 1; }},
    {{"code=66"}, [](AmbrelOptions& o) { o.charCode = 66; }},
    {{"code=0x42"}, [](AmbrelOptions& o) { o.charCode = 66; }},
    {{"code=0102"}, [](AmbrelOptions& o) { o.charCode = 66; }},
    {{"code=321"}, [](AmbrelOptions& o) { o.charCode = 321; }},
    {{"code=-1"}, [](AmbrelOptions& o) { o.charCode = 65535; }},
    {{"code=65602"}, [](AmbrelOptions& o) { o.charCode = 66; }},  // low 16 bits
    {{"char=B", "code=67"}, [](AmbrelOptions& o) { o.charCode = 67; }},
    {{"constants=OFF"}, [](AmbrelOptions& o) { o.constants = 0; }},
    {{"cut=0.05"},
     [](AmbrelOptions& o) {
         // The short word stands for four fields, while face-cut and side-cut each set two of
         // them.
         o.frontFaceCut = o.backFaceCut = o.frontSideCut = o.backSideCut = 0.05;
     }},
    {{"depth=0.5"}, [](AmbrelOptions& o) { o.depth = 0.5; }},
    {{"depth=0.5mm"}, [](AmbrelOptions& o) { o.depth = 0.5; }},
    {{"depth=0x1p-2"}, [](AmbrelOptions& o) { o.depth = 0.25; }},
    {{"depth=1e+"}, [](AmbrelOptions& o) { o.depth = 1; }},
    {{"depth=-3e-1"}, [](AmbrelOptions& o) { o.depth = -0.3; }},
    {{"face-cut=0.05"}, [](AmbrelOptions& o) { o.frontFaceCut = o.backFaceCut = 0.05; }},
    {{"face-texture=Gold"},
     [](AmbrelOptions& o) { o.frontFaceTexture = o.backFaceTexture = "Gold"; }},
    {{"faces=OFF"}, [](AmbrelOptions& o) { o.frontFaceOn = o.backFaceOn = 0; }},
    {{"faces=OFF", "front-face=ON"}, [](AmbrelOptions& o) { o.backFaceOn = 0; }},
    {{"font=DejaVuSans.ttf"}, [](AmbrelOptions& o) { o.fontFileName = "DejaVuSans.ttf"; }},
    {{"font-path=/a;/b:/c"}, [](AmbrelOptions& o) { o.fontPath = "/a;/b:/c"; }},
    {{"font-index=3"}, [](AmbrelOptions& o) { o.fontIndex = 3; }},
    {{"font-variation=wght=700,wdth=85"}, [](AmbrelOptions& o) { o.fontVariation = "wght=700,wdth=85"; }},
    {{"font-instance=Bold Condensed"}, [](AmbrelOptions& o) { o.fontInstance = "Bold Condensed"; }},
    {{"format=RAW"}, [](AmbrelOptions& o) { o.outputFormat = RAW; }},
    {{"format=POV"}, [](AmbrelOptions& o) { o.outputFormat = POV; }},
    {{"format=RIB"}, [](AmbrelOptions& o) { o.outputFormat = RIB; }},
    {{"format=DXF"}, [](AmbrelOptions& o) { o.outputFormat = DXF; }},
    {{"format=VIVID"}, [](AmbrelOptions& o) { o.outputFormat = VIVID; }},
    {{"format=RAD"}, [](AmbrelOptions& o) { o.outputFormat = RAD; }},
    {{"format=STL"}, [](AmbrelOptions& o) { o.outputFormat = STL; }},
    {{"format=OBJ"}, [](AmbrelOptions& o) { o.outputFormat = OBJ; }},
    {{"format=PLY"}, [](AmbrelOptions& o) { o.outputFormat = PLY; }},
    {{"format=GLB"}, [](AmbrelOptions& o) { o.outputFormat = GLB; }},
    {{"format=3MF"}, [](AmbrelOptions& o) { o.outputFormat = THREE_MF; }},
    {{"scale=10"}, [](AmbrelOptions& o) { o.scale = 10; }},
    {{"scale=2.5mm"}, [](AmbrelOptions& o) { o.scale = 2.5; }},
    {{"front-bevel=OFF"}, [](AmbrelOptions& o) { o.frontBevelOn = 0; }},
    {{"front-bevel-texture=Gold"}, [](AmbrelOptions& o) { o.frontBevelTexture = "Gold"; }},
    {{"front-face=OFF"}, [](AmbrelOptions& o) { o.frontFaceOn = 0; }},
    {{"front-face-cut=0.25"}, [](AmbrelOptions& o) { o.frontFaceCut = 0.25; }},
    {{"front-face-texture=Gold"}, [](AmbrelOptions& o) { o.frontFaceTexture = "Gold"; }},
    {{"front-side-cut=0.125"}, [](AmbrelOptions& o) { o.frontSideCut = 0.125; }},
    {{"map=MAC"}, [](AmbrelOptions& o) { o.mapType = MAC; }},
    {{"map=MAC", "map=MS"}, [](AmbrelOptions&) {}},
    {{"name=LOGO"}, [](AmbrelOptions& o) { o.objectName = "LOGO"; }},
    {{"name=a=b"}, [](AmbrelOptions& o) { o.objectName = "a=b"; }},
    {{"output=logo.pov"}, [](AmbrelOptions& o) { o.outputFileName = "logo.pov"; o.outputFileNamed = 1; }},
    {{"output-path=/tmp"}, [](AmbrelOptions& o) { o.outputPath = "/tmp"; }},
    {{"precision=3"}, [](AmbrelOptions& o) { o.precision = 3; }},
    {{"precision=-1"}, [](AmbrelOptions& o) { o.precision = 65535; }},
    {{"precision=70000"}, [](AmbrelOptions& o) { o.precision = 70000 % 65536; }},
    {{"bevel-segments=6"}, [](AmbrelOptions& o) { o.bevelSegments = 6; }},
    {{"resolution=12"}, [](AmbrelOptions& o) { o.resolution = 12; }},
    {{"resolution=12.9"}, [](AmbrelOptions& o) { o.resolution = 12; }},
    {{"threads=1"}, [](AmbrelOptions& o) { o.threads = 1; }},
    {{"threads=12"}, [](AmbrelOptions& o) { o.threads = 12; }},
    {{"threads=0"}, [](AmbrelOptions& o) { o.threads = 0; }},
    {{"side-cut=0.05"}, [](AmbrelOptions& o) { o.frontSideCut = o.backSideCut = 0.05; }},
    {{"side-texture=Gold"}, [](AmbrelOptions& o) { o.sideTexture = "Gold"; }},
    {{"sides=OFF"}, [](AmbrelOptions& o) { o.sidesOn = 0; }},
    {{"string=AB"}, [](AmbrelOptions& o) { o.stringCodes = {'A', 'B'}; }},
    {{"string=AB", "string=C"}, [](AmbrelOptions& o) { o.stringCodes = {'C'}; }},
    // A later character word changes charCode but never leaves string mode.
    {{"string=AB", "char=C"},
     [](AmbrelOptions& o) { o.stringCodes = {'A', 'B'}, o.charCode = 'C', o.charCodeIsText = 1; }},
    {{"texture=Gold"},
     [](AmbrelOptions& o) {
         o.frontFaceTexture = o.backFaceTexture = o.frontBevelTexture = o.backBevelTexture =
             o.sideTexture = "Gold";
     }},
    {{"texture=Gold", "side-texture=Red"},
     [](AmbrelOptions& o) {
         // Words apply from left to right, so the general word fills five fields and the narrower
         // one after it replaces just one of them.
         o.frontFaceTexture = o.backFaceTexture = o.frontBevelTexture = o.backBevelTexture =
             "Gold";
         o.sideTexture = "Red";
     }},
    {{"triangle-type=FLAT"}, [](AmbrelOptions& o) { o.triangleType = FLAT; }},
    {{"verbose=OFF"}, [](AmbrelOptions& o) { o.verbose = 0; }},
    {{"xpos=LEFT"}, [](AmbrelOptions& o) { o.xPosition = LEFT; }},
    {{"xpos=RIGHT"}, [](AmbrelOptions& o) { o.xPosition = RIGHT; }},
    {{"ypos=BOTTOM"}, [](AmbrelOptions& o) { o.yPosition = BOTTOM; }},
    {{"ypos=BASELINE"}, [](AmbrelOptions& o) { o.yPosition = BASELINE; }},
    {{"ypos=TOP"}, [](AmbrelOptions& o) { o.yPosition = TOP; }},
    {{"zpos=BACK"}, [](AmbrelOptions& o) { o.zPosition = BACK; }},
    {{"zpos=FRONT"}, [](AmbrelOptions& o) { o.zPosition = FRONT; }},
    {{"xpos=LEFT", "xpos=CENTER", "ypos=TOP", "ypos=CENTER", "zpos=BACK", "zpos=CENTER"},
     [](AmbrelOptions&) {}},
    {{"codelist=anything at all"}, [](AmbrelOptions&) {}},
    {{"spacing=1.5"}, [](AmbrelOptions& o) { o.spacing = 1.5; }},
    {{"spaceto=2.5"}, [](AmbrelOptions& o) { o.spaceTo = 2.5; }},
    // Degrees on entry, multiplied before dividing.
    {{"smoothing-threshold=0.4"},
     [](AmbrelOptions& o) { o.smoothingThreshold = 0.4 * 3.1415926536 / 180; }},
    {{"smoothing-threshold=30"},
     [](AmbrelOptions& o) { o.smoothingThreshold = 30 * 3.1415926536 / 180; }},
    {{"language=USENGLISH"}, [](AmbrelOptions& o) { o.language = USENGLISH; }},
    {{"language=UKENGLISH"}, [](AmbrelOptions& o) { o.language = UKENGLISH; }},
};

// Both records start from the same defaults and are new for each case, so nothing carries over
// from one row to the next. The expected one is changed by assignment, without the parser, which
// keeps the two sides independent.
TEST(ParseOptions, WordsChangeExactlyTheirFields) {
    for (const Effect& effect : EFFECTS) {
        AmbrelOptions parsed;
        const ParseResult result = Parse(effect.words, parsed);
        AmbrelOptions expected;
        effect.expect(expected);
        // Success is reported as 1, also for the first row, which has no words at all.
        EXPECT_EQ(result.applied, 1) << Joined(effect.words);
        EXPECT_EQ(result.console, "") << Joined(effect.words);
        EXPECT_EQ(Describe(parsed), Describe(expected)) << Joined(effect.words);
    }
}

// The other tests compare against default-constructed records, so a changed default would alter
// both sides alike and go unnoticed there. The defaults are therefore spelled out here.
TEST(ParseOptions, InitialValues) {
    const AmbrelOptions o;
    EXPECT_EQ(o.outputFileName, "ambrel.inc");
    EXPECT_EQ(o.objectName, "AMBREL_OBJECT");
    EXPECT_EQ(o.outputFormat, POV);
    EXPECT_EQ(o.charCode, 'A');
    EXPECT_FALSE(o.stringMode());
    EXPECT_EQ(o.depth, 0.2);
    // This is the stored value itself. The word smoothing-threshold=0.4 does not reproduce it,
    // because the word is converted from degrees and stores about 0.00698.
    EXPECT_EQ(o.smoothingThreshold, 0.4);
    EXPECT_EQ(o.bevelType, FLAT);
    EXPECT_EQ(o.bevelSegments, 1);
    EXPECT_EQ(o.triangleType, SMOOTH);
    EXPECT_EQ(o.xPosition, CENTER);
    EXPECT_EQ(o.resolution, 5);
    EXPECT_EQ(o.precision, 6);
    EXPECT_EQ(o.threads, 0);
    EXPECT_EQ(o.mapType, MS);
    EXPECT_EQ(o.language, 1033);
    // Joined into one condition, so a failure here does not tell which of the switches is off.
    EXPECT_TRUE(o.frontFaceOn && o.backFaceOn && o.frontBevelOn && o.backBevelOn && o.sidesOn);
    EXPECT_TRUE(o.verbose && o.constants);
}

// ---------------------------------------------------------------------------------------------
// Rejected words: the words before the rejected one are applied, the rest are not.

class Rejection {
public:
    Words words;
    // Zero-based index of the word at which parsing must stop; it is also the number of words that
    // must still have taken effect.
    int errorIndex;
};

// Keywords and listed values are matched exactly, so a change of case or a space before the equals
// sign is enough to reject a word. A value that belongs to a different keyword fails too: TOP is
// fine for ypos but not for xpos. 1e400 is well formed but too large for a double. In the row with
// index 2, depth=0.5 and name=X are kept, depth=x stops the run, and depth=0.7 and name=Y are
// never reached.
const Rejection REJECTIONS[] = {
    {{"depth=abc"}, 0},
    {{"depth="}, 0},
    {{"depth"}, 0},
    {{"DejaVuSans.ttf"}, 0},
    {{"=5"}, 0},
    {{"bogus=1"}, 0},
    {{"Depth=1"}, 0},
    {{"depth =1"}, 0},
    {{"verbose=on"}, 0},
    {{"verbose=YES"}, 0},
    {{"format=pov"}, 0},
    {{"format=POV-Ray"}, 0},
    {{"format=stl"}, 0},
    {{"format=GLTF"}, 0},
    {{"scale=0"}, 0},
    {{"scale=-1"}, 0},
    {{"scale=mm"}, 0},
    {{"bevel-type=SMOOTH"}, 0},
    {{"fill-rule=nonzero"}, 0},
    {{"triangle-type=ROUND"}, 0},
    {{"xpos=TOP"}, 0},
    {{"ypos=LEFT"}, 0},
    {{"zpos=BASELINE"}, 0},
    {{"map=WIN"}, 0},
    {{"language=1033"}, 0},
    {{"codelist="}, 0},
    {{"font="}, 0},
    {{"string="}, 0},
    {{"char="}, 0},
    {{"config="}, 0},
    {{"precision=abc"}, 0},
    {{"resolution=-x"}, 0},
    {{"threads=many"}, 0},
    {{"code=G"}, 0},
    {{"cut=.e1"}, 0},
    // Numbers must be finite: they end up in the output file.
    {{"depth=inf"}, 0},
    {{"depth=-INFINITY"}, 0},
    {{"depth=nan"}, 0},
    {{"depth=1e400"}, 0},
    {{"smoothing-threshold=nan"}, 0},
    {{"spacing=inf"}, 0},
    {{"depth=0.5", "name=X", "depth=x", "depth=0.7", "name=Y"}, 2},
    {{"faces=OFF", "faces=off", "sides=OFF"}, 1},
};

TEST(ParseOptions, RejectedWordsStopParsing) {
    for (const Rejection& rejection : REJECTIONS) {
        AmbrelOptions parsed;
        const ParseResult result = Parse(rejection.words, parsed);
        AmbrelOptions expected;
        // With index 0 this is an empty list, so the expected record is simply the defaults.
        const Words before(rejection.words.begin(), rejection.words.begin() + rejection.errorIndex);
        // The expected record comes from parsing the accepted words alone. If that failed, the
        // comparison below would mean nothing, so the test ends here.
        ASSERT_EQ(Parse(before, expected).applied, 1) << Joined(rejection.words);
        EXPECT_EQ(result.applied, 0) << Joined(rejection.words);
        // A bad word given directly has this code, while one inside a configuration file gives
        // ERR_CONFIG_REPORTED. The first leaves the message to the caller, who has the index;
        // nothing goes to the reporter, as the empty console below checks.
        EXPECT_EQ(result.errorCode, ERR_BAD_VALUE) << Joined(rejection.words);
        EXPECT_EQ(result.errorIndex, rejection.errorIndex) << Joined(rejection.words);
        EXPECT_EQ(result.console, "") << Joined(rejection.words);
        EXPECT_EQ(Describe(parsed), Describe(expected)) << Joined(rejection.words);
    }
}

// The words a keyword's record lists are exactly the words it accepts: each of them applies, its
// lower-case form is rejected, and only the choice and switch keywords list any.
TEST(ParseOptions, ListedWordsAreTheAcceptedOnes) {
    // Counts the keywords that list values. If AcceptedValues came back empty for all of them, the
    // loop would skip its main checks and still pass; the count after the loop prevents that.
    size_t listed = 0;
    for (const std::string& keyword : KeywordNames()) {
        const Words values = AcceptedValues(keyword);
        // An empty list marks a keyword that takes free values such as numbers or names. There is
        // nothing to suggest for those, so the hint has to be empty as well.
        if (values.empty()) {
            EXPECT_EQ(AcceptedValuesHint(keyword + "=x"), "") << keyword;
            continue;
        }
        ++listed;
        for (const std::string& value : values) {
            AmbrelOptions options;
            EXPECT_EQ(Parse({keyword + "=" + value}, options).applied, 1) << keyword << "=" << value;
            std::string lower = value;
            // std::tolower is undefined for negative arguments other than EOF, and char may be
            // signed, hence the cast to unsigned char first.
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // This relies on each listed value holding at least one capital letter. 3MF becomes
            // 3mf and is rejected, but a value of digits alone would come out unchanged, be
            // accepted and fail here.
            EXPECT_EQ(Parse({keyword + "=" + lower}, options).applied, 0) << keyword << "=" << lower;
        }
        EXPECT_EQ(AcceptedValuesHint(keyword + "=x"), keyword + " takes " + JoinAlternatives(values));
    }
    // At least the nine switches and the eight choices.
    EXPECT_GE(listed, 17u);
    EXPECT_EQ(AcceptedValues("xpos"), (Words{"LEFT", "CENTER", "RIGHT"}));
    EXPECT_EQ(AcceptedValuesHint("verbose=on"), "verbose takes ON or OFF");
    // An unknown keyword gets no hint, the same answer as a known keyword without listed values.
    EXPECT_EQ(AcceptedValuesHint("bogus=1"), "");
}

TEST(ParseOptions, LongValuesAreKeptWhole) {
    AmbrelOptions options;
    // The sizes are chosen to pass fixed-size buffers and 16-bit counters: a length of 70000 held
    // in 16 bits would wrap to 4464.
    const std::string name(5000, 'n');
    std::string text;
    for (int i = 0; i < 70000; ++i) text += static_cast<char>('a' + i % 26);
    ASSERT_EQ(Parse({"name=" + name, "string=" + text}, options).applied, 1);
    EXPECT_EQ(options.objectName, name);
    // Must be an ASSERT, since the next line reads element 69999 and a shorter string would make
    // that an out-of-range access.
    ASSERT_EQ(options.stringLength(), 70000u);
    // 69999 % 26 is 7, so the last character has to be h.
    EXPECT_EQ(options.stringCodes[69999], 'a' + 69999 % 26);
}

// ---------------------------------------------------------------------------------------------
// Configuration files

TEST(ReadOptions, SplitsAtEveryKindOfWhitespace) {
    // Runs of mixed whitespace count as one separator, so neither the leading blanks nor \r\n nor
    // the empty line produces an empty word. The last word has no whitespace after it and must
    // still be returned.
    TempDir dir;
    const std::string path =
        dir.write("words", " \t depth=3\tname=a\r\nverbose=OFF\v\fsides=OFF\n\nlast");
    Words words;
    ASSERT_EQ(ReadOptions(path, words), ERR_NONE);
    EXPECT_EQ(words, (Words{"depth=3", "name=a", "verbose=OFF", "sides=OFF", "last"}));
}

// A NUL byte ends the text of its word; the rest of the word up to the next whitespace is lost.
TEST(ReadOptions, WordsEndAtANulByte) {
    TempDir dir;
    const char contents[] = "name=AB\0CD sides=OFF \0x=1";
    // The length is passed explicitly because a string built from the bare pointer would stop at
    // the first NUL. Subtracting 1 leaves out the terminator that the compiler adds to the
    // literal.
    const std::string path = dir.write("binary", std::string(contents, sizeof contents - 1));
    Words words;
    ASSERT_EQ(ReadOptions(path, words), ERR_NONE);
    // The third word starts with its NUL byte, so nothing of it is left, yet it still counts as a
    // word and appears as an empty string.
    EXPECT_EQ(words, (Words{"name=AB", "sides=OFF", ""}));
}

TEST(ReadOptions, EmptyAndBlankFilesHoldNoWords) {
    TempDir dir;
    for (const char* contents : {"", " \n\t\r\n  "}) {
        // The list starts filled to show that a successful read replaces its contents, even when
        // there is nothing to put in.
        Words words{"left over"};
        ASSERT_EQ(ReadOptions(dir.write("blank", contents), words), ERR_NONE);
        EXPECT_TRUE(words.empty());
    }
}

TEST(ReadOptions, MissingFileOrDirectoryCannotBeOpened) {
    TempDir dir;
    // On failure the caller's list has to stay as it was, in contrast to a blank file, which
    // empties it.
    Words words{"untouched"};
    EXPECT_EQ(ReadOptions(dir.file("missing"), words), ERR_OPEN_FAILED);
    // A directory must give the same error as a missing file; it may not pass for an empty file.
    EXPECT_EQ(ReadOptions(dir.path(), words), ERR_OPEN_FAILED);
    EXPECT_EQ(words, Words{"untouched"});
}

TEST(ReadOptions, ReadsAtMost200WordsOfAnyLength) {
    TempDir dir;
    const std::string longWord = "name=" + std::string(100000, 'x');
    std::string contents = longWord + "\n";
    // Together with the long word, the numbers 2 to 200 make exactly 200 words, so the depth value
    // equals the position of the word in the file. The 100005 characters of the first word still
    // count as one.
    for (int i = 2; i <= 200; ++i) contents += "depth=" + std::to_string(i) + " ";
    contents += "bogus more words";
    Words words;
    ASSERT_EQ(ReadOptions(dir.write("many", contents), words), ERR_NONE);
    // Checked with ASSERT because front and back are undefined on an empty vector.
    ASSERT_EQ(words.size(), MAX_CONFIG_WORDS);
    EXPECT_EQ(words.front(), longWord);
    EXPECT_EQ(words.back(), "depth=200");
}

// A word as long as the bound is read whole, also as the last word of the file; one character
// more cannot be held, wherever the word stands.
TEST(ReadOptions, WordsUpToTheLengthBound) {
    TempDir dir;
    // The five characters of "name=" count towards the bound, which applies to the whole word and
    // not just to its value.
    const std::string longest = "name=" + std::string(MAX_CONFIG_WORD_LENGTH - 5, 'n');
    for (const std::string& contents : {longest, "depth=1 " + longest + "\n"}) {
        Words words;
        ASSERT_EQ(ReadOptions(dir.write("longest", contents), words), ERR_NONE);
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(words.back().size(), MAX_CONFIG_WORD_LENGTH);
    }
    // The second text has a good word before the one that is too long. The read fails as a whole,
    // and not even depth=1 reaches the caller's list.
    for (const std::string& contents : {longest + "n", "depth=1 " + longest + "n depth=2"}) {
        Words words{"untouched"};
        EXPECT_EQ(ReadOptions(dir.write("too-long", contents), words), ERR_OUT_OF_MEMORY);
        EXPECT_EQ(words, Words{"untouched"});
    }
}

TEST(ConfigWord, FileWordsTakeEffectWhereTheWordStands) {
    TempDir dir;
    const std::string path = dir.write("inner.cfg", "depth=2\nname=inside\nverbose=OFF\n");
    AmbrelOptions options;
    const ParseResult result = Parse({"depth=1", "name=before", "config=" + path, "name=after"},
                                     options);
    EXPECT_EQ(result.applied, 1);
    EXPECT_EQ(result.console, "");
    // The file's words act as if they stood in place of the config word, and the last setting
    // wins: depth=2 replaces the earlier 1, while name=inside is replaced by the name=after that
    // follows.
    EXPECT_EQ(options.depth, 2);
    EXPECT_EQ(options.objectName, "after");
    EXPECT_EQ(options.verbose, 0);
}

TEST(ConfigWord, EmptyFileChangesNothing) {
    TempDir dir;
    AmbrelOptions options;
    const ParseResult result = Parse({"config=" + dir.write("empty", "\n\n")}, options);
    EXPECT_EQ(result.applied, 1);
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(Describe(options), Describe(AmbrelOptions()));
}

TEST(ConfigWord, MissingFileWarnsAndParsingGoesOn) {
    TempDir dir;
    const std::string missing = dir.file("missing.cfg");
    AmbrelOptions options;
    const ParseResult result = Parse({"config=" + missing, "depth=0.5"}, options);
    // A file that cannot be opened is a warning and not an error: the config word counts as
    // applied, and depth=0.5 after it still takes effect.
    EXPECT_EQ(result.applied, 1);
    EXPECT_EQ(result.console, "\n   WARNING: Unable to open configuration file \"" + missing +
                                  "\".\n            Ignoring...\n\n");
    EXPECT_EQ(options.depth, 0.5);
}

TEST(ConfigWord, BadWordIsReportedByTheInnermostFile) {
    TempDir dir;
    const std::string inner = dir.write("inner", "name=inner depth=oops name=unreached");
    const std::string outer = dir.write("outer", "sides=OFF config=" + inner + " faces=OFF");
    AmbrelOptions options;
    const ParseResult result = Parse({"depth=0.5", "config=" + outer, "name=late"}, options);
    EXPECT_EQ(result.applied, 0);
    // This code tells the caller that a message has already gone to the reporter, so none should
    // be made up from the index.
    EXPECT_EQ(result.errorCode, ERR_CONFIG_REPORTED);
    // Position of config=outer in the words passed to Parse. The bad word sits two files down, but
    // the index refers to the outermost list.
    EXPECT_EQ(result.errorIndex, 1);
    // There is one message and it names the inner file; the outer file passes the failure on
    // without adding its own. No line of accepted values follows, because depth lists none.
    EXPECT_EQ(result.console,
              "\n   ERROR: Invalid option \"depth=oops\"\n          in configuration file \"" +
                  inner + "\"\n\n");
    // Everything before the bad word has been applied, nothing after it.
    EXPECT_EQ(options.depth, 0.5);
    // Set by the outer file before it opened the inner one; its faces=OFF, which comes after the
    // failure, must not show below.
    EXPECT_EQ(options.sidesOn, 0);
    EXPECT_EQ(options.objectName, "inner");
    EXPECT_EQ(options.frontFaceOn, 1);
}

// Each diagnostic reaches the reporter in the order the words are applied, with the file and the
// word it is about; without a reporter they are dropped and nothing is printed.
TEST(ConfigWord, DiagnosticsReachTheReporterInOrder) {
    TempDir dir;
    // file gives a path without creating anything, so both of these files are missing and lead to
    // warnings, while inner does exist.
    const std::string first = dir.file("first.cfg");
    const std::string second = dir.file("second.cfg");
    const std::string inner = dir.write("inner", "config=" + second + " xpos=middle");
    const Words words = {"config=" + first, "config=" + inner, "name=unreached"};
    AmbrelOptions options;
    Reports reports;
    const ParseResult result = Parse(words, options, &reports);
    EXPECT_EQ(result.applied, 0);
    EXPECT_EQ(result.errorCode, ERR_CONFIG_REPORTED);
    EXPECT_EQ(result.errorIndex, 1);
    // The elements are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(reports.diagnostics.size(), 3u);
    EXPECT_EQ(reports.diagnostics[0].kind, ConfigDiagnostic::UNREADABLE_FILE);
    EXPECT_EQ(reports.diagnostics[0].fileName, first);
    EXPECT_EQ(reports.diagnostics[0].word, "");
    EXPECT_EQ(reports.diagnostics[1].kind, ConfigDiagnostic::UNREADABLE_FILE);
    EXPECT_EQ(reports.diagnostics[1].fileName, second);
    EXPECT_EQ(reports.diagnostics[2].kind, ConfigDiagnostic::INVALID_OPTION);
    EXPECT_EQ(reports.diagnostics[2].fileName, inner);
    EXPECT_EQ(reports.diagnostics[2].word, "xpos=middle");
    // The warning from inside the inner file comes between the one for the first word and the
    // error, which shows that files are read when their word is reached and not beforehand. The
    // error has an extra line here because xpos has a fixed list of values.
    EXPECT_EQ(result.console,
              "\n   WARNING: Unable to open configuration file \"" + first +
                  "\".\n            Ignoring...\n\n\n   WARNING: Unable to open configuration file \"" +
                  second + "\".\n            Ignoring...\n\n\n   ERROR: Invalid option \"xpos=middle\"\n" +
                  "          in configuration file \"" + inner + "\"\n" +
                  "          xpos takes LEFT, CENTER or RIGHT\n\n");

    AmbrelOptions silent;
    int errorCode = 0;
    int errorIndex = 0;
    CoutCapture capture;
    // Called directly, since the Parse helper always supplies a reporter. The result and the error
    // code are the same as with one; only the messages are lost.
    EXPECT_EQ(ParseOptions(words, silent, errorCode, errorIndex), 0);
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(errorCode, ERR_CONFIG_REPORTED);
}

// Writes a chain of files f1 -> f2 -> ... -> fN through `config`, the last one setting a name.
std::string WriteChain(const TempDir& dir, int length) {
    for (int i = 1; i <= length; ++i) {
        // For a length of 3, f1 names f2, f2 names f3, and f3 holds name=deepest. With a length of
        // 1, f1 sets the name itself. The length must be at least 1, or the returned path names a
        // file that was not written.
        const std::string next = i < length ? "config=" + dir.file("f" + std::to_string(i + 1))
                                            : "name=deepest";
        dir.write("f" + std::to_string(i), next + "\n");
    }
    return dir.file("f1");
}

TEST(ConfigWord, ThirtyTwoFilesMayBeOpenAtOnce) {
    TempDir dir;
    AmbrelOptions options;
    const ParseResult result = Parse({"config=" + WriteChain(dir, MAX_CONFIG_NESTING)}, options);
    EXPECT_EQ(result.applied, 1);
    EXPECT_EQ(result.console, "");
    // Only the last file of the chain sets the name, so this value proves that each file before it
    // was opened and followed.
    EXPECT_EQ(options.objectName, "deepest");
}

TEST(ConfigWord, ThirtyThirdFileIsRejectedInTheFileThatNamesIt) {
    TempDir dir;
    AmbrelOptions options;
    // Written as a number on purpose of the check: the previous test follows MAX_CONFIG_NESTING
    // wherever it goes, while this one fails if the bound is raised above 32.
    const ParseResult result = Parse({"config=" + WriteChain(dir, 33)}, options);
    EXPECT_EQ(result.applied, 0);
    EXPECT_EQ(result.errorCode, ERR_CONFIG_REPORTED);
    EXPECT_EQ(result.errorIndex, 0);
    // The config word that goes too deep is treated as an invalid option of the file that holds
    // it, f32, although f33 exists and could be read.
    EXPECT_EQ(result.console, "\n   ERROR: Invalid option \"config=" + dir.file("f33") +
                                  "\"\n          in configuration file \"" + dir.file("f32") +
                                  "\"\n\n");
    EXPECT_EQ(options.objectName, "AMBREL_OBJECT");
}

TEST(ConfigWord, FileThatNamesItselfStopsAtTheBound) {
    TempDir dir;
    // The path is needed before the file exists, because the file's own contents include it.
    const std::string self = dir.file("self");
    dir.write("self", "depth=0.7 config=" + self);
    AmbrelOptions options;
    const ParseResult result = Parse({"config=" + self}, options);
    EXPECT_EQ(result.applied, 0);
    EXPECT_EQ(result.errorCode, ERR_CONFIG_REPORTED);
    // The same file appears as the rejected word and as the file that holds it. Without the
    // nesting bound this recursion would have no end.
    EXPECT_EQ(result.console, "\n   ERROR: Invalid option \"config=" + self +
                                  "\"\n          in configuration file \"" + self + "\"\n\n");
    // Set again at each level before the config word is reached, and kept when the run fails.
    EXPECT_EQ(options.depth, 0.7);
}

TEST(ConfigWord, WordsPastThe200thAreIgnored) {
    TempDir dir;
    std::string contents;
    for (int i = 1; i <= 200; ++i) contents += "depth=" + std::to_string(i) + "\n";
    // The 201st word would be rejected if it were read, so success shows that it was not, and a
    // depth of 200 instead of 999 shows the same for the word after it.
    contents += "bogus depth=999\n";
    AmbrelOptions options;
    const ParseResult result = Parse({"config=" + dir.write("many", contents)}, options);
    EXPECT_EQ(result.applied, 1);
    EXPECT_EQ(options.depth, 200);
}

// ---------------------------------------------------------------------------------------------
// Characters: UTF-8 text, and the Mac OS Roman codes of the Macintosh character map

class Decoding {
public:
    const char* bytes;
    // The expected 16-bit codes. The first of them is also what the char keyword has to store.
    std::vector<uint16_t> codes;
};

// The value bits of a sequence are put together: C3 A9 gives (3 << 6) + 0x29 = 0xE9, and E2 82 AC
// gives 0x2000 + 0x80 + 0x2C = 0x20AC. A valid character above 0xFFFF becomes the single code
// 0xFFFD, not a surrogate pair. In the row cut short by A, the literal is split in two because a
// hexadecimal escape takes in all the hex digits that follow, and A is one.
const Decoding DECODINGS[] = {
    {"Ab", {0x41, 0x62}},
    {"\xC3\xA9", {0xE9}},                     // é
    {"\xC5\x81", {0x141}},                    // Ł
    {"\xE2\x82\xAC", {0x20AC}},               // €
    {"\xEF\xBF\xBF", {0xFFFF}},               // the last 16-bit code
    {"\xF0\x9F\x98\x80", {0xFFFD}},           // beyond 16 bits
    {"\xF4\x8F\xBF\xBF", {0xFFFD}},           // U+10FFFF
    // Bytes that start no valid sequence stand for themselves, and decoding resumes after them.
    {"\xE9t\xE9", {0xE9, 't', 0xE9}},         // Latin-1 text
    {"\x80", {0x80}},                         // a lone continuation byte
    {"\xC0\x80", {0xC0, 0x80}},               // overlong NUL
    {"\xC1\xBF", {0xC1, 0xBF}},               // overlong
    {"\xE0\x80\x80", {0xE0, 0x80, 0x80}},     // overlong three-byte form
    {"\xF0\x80\x80\x80", {0xF0, 0x80, 0x80, 0x80}},
    {"\xED\xA0\x80", {0xED, 0xA0, 0x80}},     // a surrogate
    {"\xF4\x90\x80\x80", {0xF4, 0x90, 0x80, 0x80}},  // beyond U+10FFFF
    {"\xF5\x80", {0xF5, 0x80}},
    {"\xE2\x82" "A", {0xE2, 0x82, 'A'}},      // cut short by another character
    {"A\xE2\x82", {'A', 0xE2, 0x82}},         // cut short by the end
    {"\xC3\xA9\xE9", {0xE9, 0xE9}},
};

TEST(Characters, TextIsDecodedAsUtf8) {
    for (const Decoding& decoding : DECODINGS) {
        AmbrelOptions options;
        // Both keywords are given the same bytes, so they must share one decoding: string keeps
        // the whole list and char keeps its first code.
        ASSERT_EQ(Parse({std::string("string=") + decoding.bytes,
                         std::string("char=") + decoding.bytes},
                        options)
                      .applied,
                  1);
        EXPECT_EQ(options.stringCodes, decoding.codes) << decoding.bytes;
        EXPECT_EQ(options.charCode, decoding.codes.front()) << decoding.bytes;
        // Marks the code as typed text. ConvertToMacRoman translates such a code but leaves one
        // given as a number alone.
        EXPECT_EQ(options.charCodeIsText, 1);
    }
}

// Runs Python's own Mac OS Roman codec and answers the UTF-8 of the codes 128 to 255.
std::vector<std::string> PythonMacRoman() {
    // The script writes to the byte stream under sys.stdout, so the locale's encoding cannot alter
    // the UTF-8. Each character ends with a newline, which none of these 128 codes decodes to.
    const char* command =
        "/usr/bin/python3 -c \"import sys\n"
        "for b in range(128, 256): sys.stdout.buffer.write(bytes([b]).decode('mac_roman')"
        ".encode('utf-8') + b'\\n')\"";
    std::vector<std::string> lines;
    std::FILE* pipe = popen(command, "r");
    // An empty list makes the caller's size check fail, so a missing pipe is not taken for a
    // match.
    if (pipe == nullptr) return lines;
    std::string line;
    // The result is kept in an int because EOF lies outside the range of byte values; a char could
    // confuse the two or never equal EOF.
    for (int c = 0; (c = std::fgetc(pipe)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    // Closes the pipe and waits for the command to end. Its exit status is not used: a command
    // that fails early delivers fewer than 128 lines, which the caller checks.
    pclose(pipe);
    return lines;
}

TEST(Characters, MacRomanTableMatchesPython) {
    const std::vector<std::string> python = PythonMacRoman();
    // The loop indexes this list up to 127, so a short answer has to stop the test first.
    ASSERT_EQ(python.size(), 128u);
    for (int code = 128; code < 256; ++code) {
        const std::string utf8 = CodeToUtf8(static_cast<uint16_t>(code), MAC);
        EXPECT_EQ(utf8, python[static_cast<size_t>(code - 128)]) << code;
        // The same character typed as text becomes that code again when the run starts.
        AmbrelOptions options;
        // The text is still decoded to Unicode while parsing, whatever the map; the Macintosh code
        // appears only after the separate call to ConvertToMacRoman.
        options.mapType = MAC;
        ASSERT_EQ(Parse({"string=" + utf8, "char=" + utf8}, options).applied, 1);
        ConvertToMacRoman(options);
        // Full circle for code 0x8E: it shows as the bytes C3 A9, which parse to 0xE9 and convert
        // back to 0x8E.
        EXPECT_EQ(options.stringCodes, std::vector<uint16_t>{static_cast<uint16_t>(code)});
        EXPECT_EQ(options.charCode, code);
    }
    // These two expected values are written out, so they hold independently of what Python's codec
    // answers.
    EXPECT_EQ(CodeToUtf8(0xDB, MAC), "\xE2\x82\xAC");   // the euro sign
    EXPECT_EQ(CodeToUtf8(0xF0, MAC), "\xEF\xA3\xBF");   // U+F8FF
}

TEST(Characters, MacRomanConversionKeepsCodesAndUnknownCharacters) {
    AmbrelOptions options;
    // "Ł" has no Mac OS Roman code and keeps its Unicode value; ASCII is unchanged.
    ASSERT_EQ(Parse({"string=A\xC5\x81\xC3\xA9\xE2\x82\xAC", "code=233"}, options).applied, 1);
    // The record's mapType is still the default MS, and the conversion happens all the same, so it
    // is up to the caller to decide when it applies.
    ConvertToMacRoman(options);
    // A is ASCII and stays, 0x141 has no Macintosh code and stays, 0xE9 becomes 0x8E, and 0x20AC
    // becomes 0xDB.
    EXPECT_EQ(options.stringCodes, (std::vector<uint16_t>{'A', 0x141, 0x8E, 0xDB}));
    // 233 is 0xE9, the same number that became 0x8E in the string. It came from the code keyword
    // and not from text, so it must not be translated.
    EXPECT_EQ(options.charCode, 233);  // a code is already in the font's encoding
}

TEST(Characters, CodesShowAsUtf8) {
    EXPECT_EQ(CodeToUtf8('A', MS), "A");
    EXPECT_EQ(CodeToUtf8('A', MAC), "A");
    EXPECT_EQ(CodeToUtf8(0xE9, MS), "\xC3\xA9");
    // The map decides what a code means: 0x8E under MAC is the same character as 0xE9 under MS,
    // and both give the same bytes.
    EXPECT_EQ(CodeToUtf8(0x8E, MAC), "\xC3\xA9");
    EXPECT_EQ(CodeToUtf8(321, MS), "\xC5\x81");
    // A code above 255 is read as Unicode even under MAC. This matches the conversion, which
    // leaves characters without a Macintosh code at their Unicode value, so they still display
    // correctly.
    EXPECT_EQ(CodeToUtf8(321, MAC), "\xC5\x81");
    EXPECT_EQ(CodeToUtf8(0x20AC, MS), "\xE2\x82\xAC");
    EXPECT_EQ(CodeToUtf8(0xFFFF, MS), "\xEF\xBF\xBF");
    // The bytes EF BF BD are U+FFFD, the replacement character.
    EXPECT_EQ(CodeToUtf8(0xD800, MS), "\xEF\xBF\xBD");  // a lone surrogate has no UTF-8 form
}

}  // namespace
