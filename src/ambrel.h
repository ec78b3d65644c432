// Ambrel: the options record, the value codes of its choice settings and the status codes that
// every stage of the pipeline reports.
#ifndef AMBREL_AMBREL_H
#define AMBREL_AMBREL_H

#include <cstdint>
#include <string>
#include <vector>

// Status codes. Every stage returns one of these (or keeps it in a `status` member); the driver
// turns them into messages. No exception leaves a stage: inside one, a failed allocation either
// answers ERR_OUT_OF_MEMORY at once (every TRIANGLELIST::Add that answers 0) or throws
// std::bad_alloc (the standard containers, and the robust faces and bevels where Add answers 0),
// and the stage's entry point turns that into ERR_OUT_OF_MEMORY.
constexpr uint16_t ERR_NONE = 0;
constexpr uint16_t ERR_OUT_OF_MEMORY = 1;
constexpr uint16_t ERR_TABLE_MISSING = 2;
constexpr uint16_t ERR_ENCODING_MISSING = 3;
constexpr uint16_t ERR_BAD_ENCODING = 4;
constexpr uint16_t ERR_NO_CHARMAP = 5;
constexpr uint16_t ERR_OPEN_FAILED = 6;
constexpr uint16_t ERR_NO_KERNING = 7;
// A required table lies outside the file or is too short for the fields read from it.
constexpr uint16_t ERR_BAD_FONT = 8;
constexpr uint16_t ERR_BAD_VALUE = 9;
constexpr uint16_t ERR_TRIANGULATE = 10;
// A nested configuration file held a bad word; its message has already been printed and the
// program must end with exit status 1 without another message.
constexpr uint16_t ERR_CONFIG_REPORTED = 11;
// The font holds no outlines that can be drawn (only bitmaps, or no outline table at all).
constexpr uint16_t ERR_NO_OUTLINES = 12;
// The file is no TrueType or OpenType font; the font's `statusText` says what it is.
constexpr uint16_t ERR_NOT_SFNT = 13;
// `font-index` names a face past the last one of the file.
constexpr uint16_t ERR_NO_SUCH_FACE = 14;
// `font-variation` or `font-instance` names what the font does not have; `statusText` says why.
constexpr uint16_t ERR_BAD_VARIATION = 15;
// The text file that `text-file` names holds no character.
constexpr uint16_t ERR_NO_TEXT = 16;

// Value codes of the choice settings. The name of each code is also the option value selecting it.
constexpr uint16_t RAW = 0;
constexpr uint16_t POV = 1;
constexpr uint16_t RIB = 2;
constexpr uint16_t DXF = 3;
constexpr uint16_t VIVID = 4;
constexpr uint16_t ROUND = 5;
constexpr uint16_t FLAT = 6;
constexpr uint16_t SMOOTH = 7;
constexpr uint16_t LEFT = 8;
constexpr uint16_t RIGHT = 9;
constexpr uint16_t CENTER = 10;
constexpr uint16_t BOTTOM = 11;
constexpr uint16_t BASELINE = 12;
constexpr uint16_t TOP = 13;
constexpr uint16_t BACK = 14;
constexpr uint16_t FRONT = 15;
constexpr uint16_t RAD = 16;
// The mesh formats for 3-D printing and today's tools (formats.h).
constexpr uint16_t STL = 17;
constexpr uint16_t OBJ = 18;
constexpr uint16_t PLY = 19;
constexpr uint16_t GLB = 20;
constexpr uint16_t THREE_MF = 21;
// How a glyph's contours fill: the region under the non-zero or the even-odd rule, or each
// contour taken literally by its winding and its first point.
constexpr uint16_t NONZERO = 22;
constexpr uint16_t EVENODD = 23;
constexpr uint16_t CONTOURS = 24;
// Text directions of the `direction` setting; DIRECTION_AUTO lets the text decide.
constexpr uint16_t DIRECTION_AUTO = 0;
constexpr uint16_t LTR = 25;
constexpr uint16_t RTL = 26;
constexpr uint16_t TTB = 27;
constexpr uint16_t BTT = 28;

// Character map selection (`mapType`) and the stored-only `language` setting.
constexpr uint16_t MAC = 1;
constexpr uint16_t MS = 2;
constexpr uint16_t USENGLISH = 0;
constexpr uint16_t UKENGLISH = 1;

// Every setting of a run. The driver owns the one record; the option parser writes it and from
// then on everything else only reads it. An empty text means "not set".
class AmbrelOptions {
public:
    std::string fontFileName;                 // font; empty: no font named
    std::string fontPath;                     // font-path: directories separated by ';' or ':'
    uint16_t fontIndex = 0;                   // font-index: the face of a font collection
    std::string fontVariation;                // font-variation: "wght=700,wdth=85"; empty: none
    std::string fontInstance;                 // font-instance: a named instance; empty: none
    std::string outputFileName = "ambrel.inc";
    // 1 once an `output` word named the file; until then the driver gives the file the default
    // name of the chosen format.
    uint16_t outputFileNamed = 0;
    std::string outputPath;                   // output-path; empty: the current directory
    std::string objectName = "AMBREL_OBJECT";
    uint16_t outputFormat = POV;
    uint16_t bevelType = FLAT;
    uint16_t bevelSegments = 1;               // bands along a quarter circle; 0 or 1: one chamfer
    uint16_t triangleType = SMOOTH;
    double depth = 0.2;
    uint16_t xPosition = CENTER;
    uint16_t yPosition = CENTER;
    uint16_t zPosition = CENTER;
    uint16_t frontFaceOn = 1;
    uint16_t backFaceOn = 1;
    uint16_t frontBevelOn = 1;
    uint16_t backBevelOn = 1;
    uint16_t sidesOn = 1;
    uint16_t charCode = 65;
    // 1 when charCode came from a `char` word (a Unicode character, converted for the
    // Macintosh map when the run starts); 0 when it came from `code` or is the initial value.
    uint16_t charCodeIsText = 0;
    // The characters of `string`; empty means single-character mode (`charCode` is generated).
    std::vector<uint16_t> stringCodes;
    // The UTF-8 text that `string` (or the text file) gave, for shaping, which needs every
    // character whole (also those above U+FFFF, which stringCodes holds as U+FFFD).
    std::string stringText;
    // text-file: the file the driver reads the text from when the run starts; empty: none.
    std::string textFileName;
    // Lines follow each other at lineSpacing times the font's line height (hhea ascender minus
    // descender plus line gap); tracking (em units) follows every character but a line's last.
    double lineSpacing = 1;
    double tracking = 0;
    // shaping: 1 lays each line out with HarfBuzz (GSUB, GPOS, marks, scripts, bidi reordering).
    uint16_t shaping = 0;
    uint16_t direction = DIRECTION_AUTO;
    std::string script;        // ISO 15924 tag; empty: guessed from the text
    std::string textLanguage;  // BCP 47 tag; empty: none
    std::string features;      // comma-separated HarfBuzz feature list
    double frontFaceCut = 0;
    double backFaceCut = 0;
    double frontSideCut = 0;
    double backSideCut = 0;
    std::string frontFaceTexture;
    std::string backFaceTexture;
    std::string frontBevelTexture;
    std::string backBevelTexture;
    std::string sideTexture;
    double spacing = 0;
    double spaceTo = 0;
    double smoothingThreshold = 0.4;          // radians
    uint16_t resolution = 5;
    uint16_t fillRule = NONZERO;
    uint16_t mapType = MS;
    uint16_t language = 1033;
    uint16_t precision = 6;
    uint16_t verbose = 1;
    // threads: the threads that generate the characters and make their meshes; 0 is one per
    // processor (at most 8), 1 keeps the whole run on the calling thread. No output depends on it.
    uint16_t threads = 0;
    uint16_t constants = 1;
    // Multiplies every coordinate that the mesh formats write (em units times scale).
    double scale = 1;

    bool stringMode() const { return !stringCodes.empty(); }
    size_t stringLength() const { return stringCodes.size(); }
};

// The banner: the greeting, and the RenderMan notice that follows it in RIB runs. Both print on
// standard output.
void PrintGreeting();
void PrintPixarCopyright();

#endif
