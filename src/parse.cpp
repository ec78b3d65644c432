#include "parse.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "formats.h"
#include "shaping.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Configuration files

// The C library's whitespace set in the "C" locale, independent of the process locale.
bool isWordSpace(int c) {
    // Bytes from 0x80 up never match, so UTF-8 text in a configuration file is not split inside a
    // character.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Closes a C stream when it goes out of scope.
class FileCloser {
public:
    // Takes ownership of an open stream. The pointer must not be null, because the destructor
    // passes it to fclose unchecked.
    explicit FileCloser(std::FILE* file) : file_(file) {}
    ~FileCloser() { std::fclose(file_); }
    // A copy would close the same stream a second time.
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    std::FILE* file_;
};

// ---------------------------------------------------------------------------------------------
// Characters: UTF-8 decoding and the Mac OS Roman encoding

bool isContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// Decodes the character that starts at text[pos] and advances pos past it. A well-formed UTF-8
// sequence (shortest form, no surrogates) gives its code point, with U+FFFD standing for code
// points beyond the 16-bit codes; any other byte is taken alone as its own value (Latin-1).
uint16_t decodeCharacter(const std::string& text, size_t& pos) {
    // Positions past the end read as 0, so looking at a byte needs no separate bounds check.
    const auto byteAt = [&text](size_t i) -> unsigned char {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    };
    const unsigned char lead = byteAt(pos);
    // The range of the second byte depends on the lead byte: it excludes overlong forms (E0,
    // F0), surrogates (ED) and code points above U+10FFFF (F4).
    size_t length = 0;
    // The ordinary range of a continuation byte; the lead bytes E0, ED, F0 and F4 narrow it below.
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    uint32_t code = 0;
    // C0 and C1 are left out because they could only start overlong forms of ASCII. They keep
    // length 0, as do ASCII bytes and stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        // The mask strips the length marker and keeps the payload bits of the lead byte: five
        // here, four and three in the longer forms.
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) secondLow = 0xA0;
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0) secondLow = 0x90;
        if (lead == 0xF4) secondHigh = 0x8F;
    }
    // The length test also rejects a sequence cut off by the end of the text.
    bool valid = length > 0 && pos + length <= text.size();
    if (valid) {
        const unsigned char second = byteAt(pos + 1);
        valid = second >= secondLow && second <= secondHigh;
        // Only the second byte has a special range; the third and fourth need only be continuation
        // bytes.
        for (size_t i = 2; valid && i < length; ++i) valid = isContinuation(byteAt(pos + i));
    }
    // Plain ASCII leaves here too, as its own value. After a broken sequence only the lead byte is
    // consumed, so the bytes behind it are decoded afresh: a lone E9 followed by "a" gives U+00E9
    // and then "a".
    if (!valid) {
        ++pos;
        return lead;
    }
    // Each continuation byte adds six bits. E2 82 AC starts as 0x02, becomes 0x82 and ends as
    // 0x20AC.
    for (size_t i = 1; i < length; ++i) code = (code << 6) | (byteAt(pos + i) & 0x3F);
    pos += length;
    return code > 0xFFFF ? 0xFFFD : static_cast<uint16_t>(code);
}

// Unicode code points of the Mac OS Roman codes 128 to 255 (Apple's published table).
constexpr uint16_t MAC_ROMAN_HIGH[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// The Mac OS Roman code of a Unicode character; the character itself when Mac OS Roman has no
// code for it.
uint16_t unicodeToMacRoman(uint16_t code) {
    // ASCII has the same codes in both encodings.
    if (code < 0x80) return code;
    // The position in the table gives the code: U+20AC stands at index 91, so it becomes 0x80 + 91
    // = 0xDB.
    for (uint16_t mac = 0; mac < 128; ++mac) {
        if (MAC_ROMAN_HIGH[mac] == code) return static_cast<uint16_t>(0x80 + mac);
    }
    return code;
}

// Appends one to three bytes; a 16-bit code never needs the four-byte form.
void appendUtf8(std::string& text, uint16_t code) {
    // A lone surrogate has no UTF-8 form; it shows as the replacement character.
    if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        // U+00E9 gives C3 A9: the upper bits 3 go into the lead byte, the lower six bits 0x29 into
        // the continuation byte.
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// ---------------------------------------------------------------------------------------------
// Value forms. Each answers false when the value cannot be read; the field is then unchanged.

bool readSwitch(const std::string& value, uint16_t& field) {
    // The match is exact and case-sensitive, so "on" or "1" is refused.
    if (value == "ON") {
        field = 1;
    } else if (value == "OFF") {
        field = 0;
    } else {
        return false;
    }
    return true;
}

// Every number ends up in geometry that is written to the output file, which must never hold
// an infinity or a NaN, so those are refused although "%lf" reads them.
bool readNumber(const std::string& value, double& field) {
    double number = 0;
    // Reading stops at the first character that cannot belong to the number, and the rest is
    // ignored: "0.5x" gives 0.5. The field is assigned only after both tests pass.
    if (std::sscanf(value.c_str(), "%lf", &number) != 1 || !std::isfinite(number)) return false;
    field = number;
    return true;
}

// A step the layout adds once per character or line (tracking, line spacing). Summed over a
// text of any length it must stay finite, so its size is bounded: MAX_LAYOUT_STEP em (or line
// heights) at most either way.
bool readLayoutStep(const std::string& value, double& field) {
    double number = 0;
    if (!readNumber(value, number) || std::fabs(number) > MAX_LAYOUT_STEP) return false;
    field = number;
    return true;
}

// Reads a decimal count through a local of the exact type that "%hu" writes to. No range is
// applied here, so 0 is accepted.
bool readCount(const std::string& value, uint16_t& field) {
    unsigned short count = 0;
    if (std::sscanf(value.c_str(), "%hu", &count) != 1) return false;
    field = count;
    return true;
}

// "%li" takes the base from the prefix: "65", "0x41" and "0101" all give 65.
bool readInteger(const std::string& value, long& number) {
    return std::sscanf(value.c_str(), "%li", &number) == 1;
}

// Pairs a word accepted as a value with the code stored for it.
class Choice {
public:
    const char* word;
    uint16_t code;
};

constexpr Choice SWITCHES[] = {{"ON", 1}, {"OFF", 0}};

// The array length N is deduced from the table passed in, so a table can grow without any change
// here. Words must match exactly; an unknown word leaves the field as it was.
template <size_t N>
bool readChoice(const std::string& value, const Choice (&choices)[N], uint16_t& field) {
    for (const Choice& choice : choices) {
        if (value == choice.word) {
            field = choice.code;
            return true;
        }
    }
    return false;
}

constexpr Choice BEVEL_TYPES[] = {{"ROUND", ROUND}, {"FLAT", FLAT}};
constexpr Choice FILL_RULES[] = {{"NONZERO", NONZERO}, {"EVENODD", EVENODD}, {"CONTOURS", CONTOURS}};
constexpr Choice MAP_TYPES[] = {{"MAC", MAC}, {"MS", MS}};
constexpr Choice TRIANGLE_TYPES[] = {{"SMOOTH", SMOOTH}, {"FLAT", FLAT}};
constexpr Choice X_POSITIONS[] = {{"LEFT", LEFT}, {"CENTER", CENTER}, {"RIGHT", RIGHT}};
constexpr Choice Y_POSITIONS[] = {
    {"BOTTOM", BOTTOM}, {"BASELINE", BASELINE}, {"CENTER", CENTER}, {"TOP", TOP}};
constexpr Choice Z_POSITIONS[] = {{"BACK", BACK}, {"CENTER", CENTER}, {"FRONT", FRONT}};
constexpr Choice DIRECTIONS[] = {{"LTR", LTR}, {"RTL", RTL}, {"TTB", TTB}, {"BTT", BTT}};
constexpr Choice LANGUAGES[] = {{"USENGLISH", USENGLISH}, {"UKENGLISH", UKENGLISH}};

// The values of `format`, in the order of the format table, for messages and the usage text.
class FormatWords {
public:
    Choice words[FORMAT_COUNT];

    FormatWords() {
        for (size_t i = 0; i < FORMAT_COUNT; ++i) words[i] = {FormatAt(i).keyword, FormatAt(i).code};
    }
};

const FormatWords FORMAT_WORDS;

// ---------------------------------------------------------------------------------------------
// The keyword table

using Apply = bool (*)(const std::string& value, AmbrelOptions& options);

// The value words a choice or switch keyword accepts, as its record lists them for messages and
// the usage text.
class AcceptedWords {
public:
    const Choice* first = nullptr;
    size_t count = 0;
};

template <size_t N>
constexpr AcceptedWords accepts(const Choice (&choices)[N]) {
    return {choices, N};
}

class Keyword {
public:
    const char* name;
    Apply apply;  // null for `config`, which the parser handles itself
    AcceptedWords accepted = {};  // empty for keywords whose values are not a list of words
};

// Answers true for whatever it gets, so that text fields fit the form of the other readers. Empty
// values are refused earlier, in applyWord, so a word cannot set a text field to empty.
bool setText(const std::string& value, std::string& field) {
    field = value;
    return true;
}

// Reads the value once with `read` and stores it in every field named, so that a keyword that
// sets several fields ("cut", "faces", "texture") is one entry of the table.
template <class T, bool (*read)(const std::string&, T&), T AmbrelOptions::*... fields>
bool readInto(const std::string& value, AmbrelOptions& options) {
    T field{};
    if (!read(value, field)) return false;
    ((options.*fields = field), ...);
    return true;
}

template <const auto& choices>
bool readChoiceOf(const std::string& value, uint16_t& field) {
    return readChoice(value, choices, field);
}

// The value forms of the table, each storing into the fields it names.
template <double AmbrelOptions::*... fields>
constexpr Apply numberOf = readInto<double, readNumber, fields...>;
template <uint16_t AmbrelOptions::*... fields>
constexpr Apply switchOf = readInto<uint16_t, readSwitch, fields...>;
template <std::string AmbrelOptions::*... fields>
constexpr Apply textOf = readInto<std::string, setText, fields...>;
template <uint16_t AmbrelOptions::*field>
constexpr Apply countOf = readInto<uint16_t, readCount, field>;
template <double AmbrelOptions::*field>
constexpr Apply layoutStepOf = readInto<double, readLayoutStep, field>;
template <const auto& choices, uint16_t AmbrelOptions::*field>
constexpr Apply choiceOf = readInto<uint16_t, readChoiceOf<choices>, field>;

// The options record, short for the table's field names.
using O = AmbrelOptions;

constexpr Keyword KEYWORDS[] = {
    {"back-bevel", switchOf<&O::backBevelOn>, accepts(SWITCHES)},
    {"back-bevel-texture", textOf<&O::backBevelTexture>},
    {"back-face", switchOf<&O::backFaceOn>, accepts(SWITCHES)},
    {"back-face-cut", numberOf<&O::backFaceCut>},
    {"back-face-texture", textOf<&O::backFaceTexture>},
    {"back-side-cut", numberOf<&O::backSideCut>},
    {"bevel-segments", countOf<&O::bevelSegments>},
    {"bevel-texture", textOf<&O::frontBevelTexture, &O::backBevelTexture>},
    {"bevel-type", choiceOf<BEVEL_TYPES, &O::bevelType>, accepts(BEVEL_TYPES)},
    {"bevels", switchOf<&O::frontBevelOn, &O::backBevelOn>, accepts(SWITCHES)},
    {"char",
     [](const std::string& v, AmbrelOptions& o) {
         size_t pos = 0;
         o.charCode = decodeCharacter(v, pos);
         o.charCodeIsText = 1;
         return true;
     }},
    {"code",
     [](const std::string& v, AmbrelOptions& o) {
         long number = 0;
         if (!readInteger(v, number)) return false;
         o.charCode = static_cast<uint16_t>(number);
         o.charCodeIsText = 0;
         return true;
     }},
    {"config", nullptr},
    {"constants", switchOf<&O::constants>, accepts(SWITCHES)},
    {"cut", numberOf<&O::frontFaceCut, &O::backFaceCut, &O::frontSideCut, &O::backSideCut>},
    {"depth", numberOf<&O::depth>},
    {"face-cut", numberOf<&O::frontFaceCut, &O::backFaceCut>},
    {"face-texture", textOf<&O::frontFaceTexture, &O::backFaceTexture>},
    {"faces", switchOf<&O::frontFaceOn, &O::backFaceOn>, accepts(SWITCHES)},
    {"fill-rule", choiceOf<FILL_RULES, &O::fillRule>, accepts(FILL_RULES)},
    {"font", textOf<&O::fontFileName>},
    {"font-index", countOf<&O::fontIndex>},
    {"font-instance", textOf<&O::fontInstance>},
    {"font-path", textOf<&O::fontPath>},
    {"font-variation", textOf<&O::fontVariation>},
    {"format",
     [](const std::string& v, AmbrelOptions& o) {
         const FormatRecord* format = FindFormatKeyword(v);
         if (format == nullptr) return false;
         o.outputFormat = format->code;
         return true;
     },
     accepts(FORMAT_WORDS.words)},
    {"front-bevel", switchOf<&O::frontBevelOn>, accepts(SWITCHES)},
    {"front-bevel-texture", textOf<&O::frontBevelTexture>},
    {"front-face", switchOf<&O::frontFaceOn>, accepts(SWITCHES)},
    {"front-face-cut", numberOf<&O::frontFaceCut>},
    {"front-face-texture", textOf<&O::frontFaceTexture>},
    {"front-side-cut", numberOf<&O::frontSideCut>},
    {"map", choiceOf<MAP_TYPES, &O::mapType>, accepts(MAP_TYPES)},
    {"name", textOf<&O::objectName>},
    {"output",
     [](const std::string& v, AmbrelOptions& o) {
         o.outputFileNamed = 1;
         return setText(v, o.outputFileName);
     }},
    {"output-path", textOf<&O::outputPath>},
    {"precision", countOf<&O::precision>},
    {"scale",
     [](const std::string& v, AmbrelOptions& o) {
         // A scale of 0 flattens the solid to a point and a negative one turns it inside out.
         double scale = 0;
         if (!readNumber(v, scale) || !(scale > 0)) return false;
         o.scale = scale;
         return true;
     }},
    {"resolution", countOf<&O::resolution>},
    {"side-cut", numberOf<&O::frontSideCut, &O::backSideCut>},
    {"side-texture", textOf<&O::sideTexture>},
    {"sides", switchOf<&O::sidesOn>, accepts(SWITCHES)},
    {"string",
     [](const std::string& v, AmbrelOptions& o) {
         o.stringCodes.clear();
         for (size_t pos = 0; pos < v.size();) o.stringCodes.push_back(decodeCharacter(v, pos));
         o.stringText = v;
         o.textFileName.clear();
         return true;
     }},
    {"texture", textOf<&O::frontFaceTexture, &O::backFaceTexture, &O::frontBevelTexture,
                       &O::backBevelTexture, &O::sideTexture>},
    {"triangle-type", choiceOf<TRIANGLE_TYPES, &O::triangleType>, accepts(TRIANGLE_TYPES)},
    {"threads", countOf<&O::threads>},
    {"verbose", switchOf<&O::verbose>, accepts(SWITCHES)},
    {"xpos", choiceOf<X_POSITIONS, &O::xPosition>, accepts(X_POSITIONS)},
    {"ypos", choiceOf<Y_POSITIONS, &O::yPosition>, accepts(Y_POSITIONS)},
    {"zpos", choiceOf<Z_POSITIONS, &O::zPosition>, accepts(Z_POSITIONS)},
    {"codelist", [](const std::string&, AmbrelOptions&) { return true; }},
    {"spacing", numberOf<&O::spacing>},
    {"spaceto", numberOf<&O::spaceTo>},
    {"smoothing-threshold",
     [](const std::string& v, AmbrelOptions& o) {
         double degrees = 0;
         if (!readNumber(v, degrees)) return false;
         o.smoothingThreshold = degrees * 3.1415926536 / 180;
         return true;
     }},
    {"language", choiceOf<LANGUAGES, &O::language>, accepts(LANGUAGES)},
    // Text as people write it: several lines, letter spacing, shaping.
    {"text-file", textOf<&O::textFileName>},
    {"line-spacing", layoutStepOf<&O::lineSpacing>},
    {"tracking", layoutStepOf<&O::tracking>},
    {"shaping", switchOf<&O::shaping>, accepts(SWITCHES)},
    {"direction", choiceOf<DIRECTIONS, &O::direction>, accepts(DIRECTIONS)},
    {"script",
     [](const std::string& v, AmbrelOptions& o) { return IsScriptTag(v) && setText(v, o.script); }},
    {"text-language", textOf<&O::textLanguage>},
    // Without HarfBuzz the list cannot be read: it is kept as written, unused, since a run that
    // shapes stops on the missing library before it lays out any text.
    {"features",
     [](const std::string& v, AmbrelOptions& o) {
         std::vector<hb_feature_t> features;
         return (!CanReadFeatures() || ReadFeatures(v, features)) && setText(v, o.features);
     }},
};
// Returns a pointer into the constant table, or null for an unknown name; callers must test it.
const Keyword* findKeyword(const std::string& name) {
    for (const Keyword& keyword : KEYWORDS) {
        if (name == keyword.name) return &keyword;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Applying words

// Where a word is applied: how many configuration files are open through `config` around it,
// and who hears of their warnings and errors.
class ParseContext {
public:
    int depth = 0;
    ConfigReporter* reporter = nullptr;

    void report(ConfigDiagnostic::Kind kind, const std::string& fileName,
                const std::string& word) const {
        if (reporter == nullptr) return;
        ConfigDiagnostic diagnostic;
        diagnostic.kind = kind;
        diagnostic.fileName = fileName;
        diagnostic.word = word;
        reporter->Report(diagnostic);
    }
};

uint16_t parseWords(const std::vector<std::string>& words, AmbrelOptions& options,
                    const ParseContext& context, int& errorIndex);

// Applies the configuration file a `config` word names, as if its words stood in place of the
// `config` word.
uint16_t applyConfigFile(const std::string& fileName, AmbrelOptions& options,
                         const ParseContext& context) {
    std::vector<std::string> words;
    const uint16_t readStatus = ReadOptions(fileName, words);
    if (readStatus == ERR_OUT_OF_MEMORY) return ERR_OUT_OF_MEMORY;
    if (readStatus == ERR_OPEN_FAILED) {
        context.report(ConfigDiagnostic::UNREADABLE_FILE, fileName, std::string());
        return ERR_NONE;
    }
    ParseContext nested = context;
    ++nested.depth;
    int nestedIndex = 0;
    const uint16_t status = parseWords(words, options, nested, nestedIndex);
    if (status == ERR_NONE || status == ERR_CONFIG_REPORTED) return status;
    // The innermost file holding the bad word reports it; the files around it stay silent.
    context.report(ConfigDiagnostic::INVALID_OPTION, fileName,
                   words[static_cast<size_t>(nestedIndex)]);
    return ERR_CONFIG_REPORTED;
}

// Applies one word; answers ERR_NONE, ERR_BAD_VALUE, ERR_OUT_OF_MEMORY or ERR_CONFIG_REPORTED.
uint16_t applyWord(const std::string& word, AmbrelOptions& options, const ParseContext& context) {
    const size_t equals = word.find('=');
    if (equals == std::string::npos) return ERR_BAD_VALUE;
    const std::string name = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    if (value.empty()) return ERR_BAD_VALUE;
    const Keyword* keyword = findKeyword(name);
    if (keyword == nullptr) return ERR_BAD_VALUE;
    if (keyword->apply == nullptr) {
        // A file that names itself, directly or through others, stops at the nesting bound.
        if (context.depth >= MAX_CONFIG_NESTING) return ERR_BAD_VALUE;
        return applyConfigFile(value, options, context);
    }
    return keyword->apply(value, options) ? ERR_NONE : ERR_BAD_VALUE;
}

uint16_t parseWords(const std::vector<std::string>& words, AmbrelOptions& options,
                    const ParseContext& context, int& errorIndex) {
    for (size_t i = 0; i < words.size(); ++i) {
        uint16_t status = ERR_NONE;
        try {
            status = applyWord(words[i], options, context);
        } catch (const std::bad_alloc&) {
            status = ERR_OUT_OF_MEMORY;
        }
        if (status != ERR_NONE) {
            errorIndex = static_cast<int>(i);
            return status;
        }
    }
    return ERR_NONE;
}

// The text of a word read from a file: a word ends at a NUL byte, as the text of any other word
// does, so that a binary file cannot put NUL bytes into names written to the output.
std::string wordText(const std::string& word) { return word.substr(0, word.find('\0')); }

}  // namespace

uint16_t ReadOptions(const std::string& fileName, std::vector<std::string>& words) {
    std::FILE* file = std::fopen(fileName.c_str(), "r");
    if (file == nullptr) return ERR_OPEN_FAILED;
    // From here on the stream is closed on each way out, early returns and exceptions included.
    FileCloser closer(file);
    try {
        // Words are collected in a local list, so a failure halfway leaves the caller's list
        // untouched.
        std::vector<std::string> found;
        std::string word;
        int c = 0;
        // The word count is tested before the next byte is read, so reading ends right after the
        // last permitted word. An int is needed for c to tell EOF from the byte 0xFF.
        while (found.size() < MAX_CONFIG_WORDS && (c = std::getc(file)) != EOF) {
            if (!isWordSpace(c)) {
                // Tested before the byte is added: a word of exactly the maximum length is
                // accepted, and one more character ends the reading.
                if (word.size() == MAX_CONFIG_WORD_LENGTH) return ERR_OUT_OF_MEMORY;
                word += static_cast<char>(c);
                continue;
            }
            // The test skips the empty words between consecutive whitespace characters. It looks
            // at the uncut word, so one that starts with a NUL byte is still stored, as an empty
            // word that applyWord rejects.
            if (!word.empty()) found.push_back(wordText(word));
            word.clear();
        }
        // The last word has no whitespace after it when the file ends without a newline.
        if (!word.empty() && found.size() < MAX_CONFIG_WORDS) found.push_back(wordText(word));
        // A name that opens but cannot be read (a directory) is no configuration file.
        if (std::ferror(file)) return ERR_OPEN_FAILED;
        words = std::move(found);
    } catch (const std::bad_alloc&) {
        return ERR_OUT_OF_MEMORY;
    }
    return ERR_NONE;
}

int ParseOptions(const std::vector<std::string>& words, AmbrelOptions& options, int& errorCode,
                 int& errorIndex, ConfigReporter* reporter) {
    ParseContext context;
    context.reporter = reporter;
    const uint16_t status = parseWords(words, options, context, errorIndex);
    if (status == ERR_NONE) return 1;
    errorCode = status;
    return 0;
}

std::string ConfigDiagnosticText(const ConfigDiagnostic& diagnostic) {
    if (diagnostic.kind == ConfigDiagnostic::UNREADABLE_FILE) {
        return "\n   WARNING: Unable to open configuration file \"" + diagnostic.fileName +
               "\".\n            Ignoring...\n\n";
    }
    std::string text = "\n   ERROR: Invalid option \"" + diagnostic.word +
                       "\"\n          in configuration file \"" + diagnostic.fileName + "\"\n";
    const std::string hint = AcceptedValuesHint(diagnostic.word);
    if (!hint.empty()) text += "          " + hint + '\n';
    return text + '\n';
}

// Must not run twice on the same options: U+2020 becomes 0xA0, which a second pass would take for
// U+00A0 and turn into 0xCA.
void ConvertToMacRoman(AmbrelOptions& options) {
    if (options.charCodeIsText) options.charCode = unicodeToMacRoman(options.charCode);
    // String codes need no mark like charCodeIsText, because the string keyword is the one that
    // fills them here and it always decodes text.
    for (uint16_t& code : options.stringCodes) code = unicodeToMacRoman(code);
}

std::string CodeToUtf8(uint16_t code, uint16_t mapType) {
    // The reverse of unicodeToMacRoman: 0xDB gives U+20AC again, written as E2 82 AC. Codes above
    // 0xFF have no Mac OS Roman meaning and are taken as Unicode, which fits the characters that
    // conversion left unchanged.
    if (mapType == MAC && code >= 0x80 && code <= 0xFF) code = MAC_ROMAN_HIGH[code - 0x80];
    std::string text;
    appendUtf8(text, code);
    return text;
}

std::vector<std::string> KeywordNames() {
    std::vector<std::string> names;
    for (const Keyword& keyword : KEYWORDS) names.emplace_back(keyword.name);
    return names;
}

std::vector<std::string> AcceptedValues(const std::string& keyword) {
    std::vector<std::string> values;
    if (const Keyword* found = findKeyword(keyword)) {
        for (size_t i = 0; i < found->accepted.count; ++i) {
            values.emplace_back(found->accepted.first[i].word);
        }
    }
    return values;
}

std::string JoinAlternatives(const std::vector<std::string>& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += i + 1 == values.size() ? " or " : ", ";
        text += values[i];
    }
    return text;
}

std::string AcceptedValuesHint(const std::string& word) {
    const std::string keyword = word.substr(0, word.find('='));
    const std::vector<std::string> values = AcceptedValues(keyword);
    if (values.empty()) return "";
    return keyword + " takes " + JoinAlternatives(values);
}
