// The program driver: establishes the settings, opens the font and the output file, prints the
// banner and summary, runs generation and reports the outcome.
#include "ambrel.h"

#include <malloc.h>

#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "font_locator.h"
#include "formats.h"
#include "layout.h"
#include "output.h"
#include "output_file.h"
#include "parse.h"
#include "text_input.h"
#include "truetype.h"
#include "usage.h"

namespace {

// Every banner line is this wide.
constexpr size_t BANNER_WIDTH = 67;

// `text` padded with spaces to the banner width, the odd space going to the right.
std::string centred(const std::string& text) {
    // Integer division rounds the lead down: a 26-character text gets 20 spaces before it and 21
    // after. The text must not be longer than BANNER_WIDTH, because the subtraction is unsigned
    // and would wrap to a huge count.
    const size_t lead = (BANNER_WIDTH - text.size()) / 2;
    return std::string(lead, ' ') + text + std::string(BANNER_WIDTH - lead - text.size(), ' ');
}

void printRule() { std::cout << std::string(BANNER_WIDTH, '-') << '\n'; }

const char* formatTitle(uint16_t outputFormat) {
    const FormatRecord* format = FindFormat(outputFormat);
    return format != nullptr ? format->title : "";
}

std::string objectText(const AmbrelOptions& options) {
    if (!options.stringMode()) return "'" + CodeToUtf8(options.charCode, options.mapType) + "'";
    std::string text = "\"";
    if (options.shaping) {
        // Shaping lays out every character whole, those above U+FFFF included.
        for (uint32_t code : DecodeText(options.stringText)) AppendUtf8(text, code);
    } else {
        for (uint16_t code : options.stringCodes) text += CodeToUtf8(code, options.mapType);
    }
    return text + "\"";
}

// A font found by a search beyond the font path has its file shown under its name.
void printSummary(const TTFont& font, const FontLocation& location, const AmbrelOptions& options) {
    std::cout << '\n' << "Font:     " << (font.fullName ? *font.fullName : std::string("(null)")) << '\n';
    if (location.searched) std::cout << "File:     " << location.path << '\n';
    std::cout << "Object:   " << objectText(options) << '\n'
              << "Encoding: " << (options.mapType == MS ? "Microsoft" : "Macintosh") << "\n\n"
              << "Output Filename: " << options.outputFileName << '\n'
              << "Object Format:   " << formatTitle(options.outputFormat) << '\n'
              << "Object Name:     " << options.objectName << "\n\n";
}

// Each line of `text` after the first, indented under the message's first line.
std::string continued(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\n       ") : std::string(1, c);
    return out;
}

// The message of a font that failed to load. Every status but the two that let the run go on
// ends the run.
void printFontFailure(const TTFont& font, const std::string& fontFileName) {
    std::cout << '\n';
    switch (font.status) {
        case ERR_OUT_OF_MEMORY: std::cout << "ERROR: Out of memory.\n\n"; break;
        case ERR_TABLE_MISSING:
            std::cout << "ERROR: A required part of this TrueType font is missing.\n\n";
            break;
        case ERR_BAD_ENCODING:
            std::cout << "ERROR: An invalid or unsupported character encoding method\n"
                      << "       was specified.\n\n";
            break;
        case ERR_OPEN_FAILED:
            std::cout << "ERROR: Unable to open font file \"" << fontFileName << "\".\n\n";
            break;
        case ERR_NO_OUTLINES:
            std::cout << "ERROR: The font has no outlines that can be drawn\n       " << font.statusText << ".\n\n";
            break;
        case ERR_NOT_SFNT:
            std::cout << "ERROR: \"" << fontFileName << "\" is no TrueType or OpenType font:\n       it is "
                      << font.statusText << ".\n\n";
            break;
        case ERR_NO_SUCH_FACE:
            std::cout << "ERROR: There is no face " << font.face.index << " in \"" << fontFileName << "\":\n       "
                      << "it holds " << font.numFaces << (font.numFaces == 1 ? " face" : " faces")
                      << " (font-index=0 to " << (font.numFaces == 0 ? 0 : font.numFaces - 1) << ").\n\n";
            break;
        case ERR_BAD_VARIATION:
            std::cout << "ERROR: " << continued(font.statusText) << "\n\n";
            break;
        default: std::cout << "ERROR: Unable to read font file.\n"; break;
    }
}

// A font that no stage of the search found: where it looked and, for a family name, the
// families that come closest.
void printFontNotFound(const FontLocation& location, const std::string& fontFileName) {
    std::cout << "\nERROR: Unable to open font file \"" << fontFileName << "\".\n";
    const std::vector<std::string>& dirs = location.directoriesSearched;
    if (!dirs.empty() || location.systemSearched) {
        std::cout << "       Looked in ";
        for (size_t i = 0; i < dirs.size(); ++i) std::cout << (i == 0 ? "" : ", ") << dirs[i];
        if (!dirs.empty()) std::cout << (dirs.size() == 1 ? " with its subfolders" : " with their subfolders");
        if (!dirs.empty() && location.systemSearched) std::cout << " and in ";
        if (location.systemSearched) std::cout << "the system's fonts";
        std::cout << ".\n";
    }
    if (!location.closestFamilies.empty()) {
        std::cout << "       Closest families:";
        for (size_t i = 0; i < location.closestFamilies.size(); ++i)
            std::cout << (i == 0 ? " " : ", ") << location.closestFamilies[i];
        std::cout << ".\n";
    }
    std::cout << '\n';
}

// The report after generation; answers the exit status.
int reportGeneration(uint16_t status, bool written, const AmbrelOptions& options) {
    // Stays null only when generation returned ERR_NONE and the file was written; a generation
    // error takes precedence over a write error.
    const char* failure = nullptr;
    switch (status) {
        case ERR_NONE: failure = written ? nullptr : "ERROR:  Unable to write output file."; break;
        case ERR_OUT_OF_MEMORY: failure = "ERROR:  Out Of Memory."; break;
        case ERR_TRIANGULATE: failure = "ERROR:  Unable to Triangulate."; break;
        default: failure = "ERROR:  Fatal Error."; break;
    }
    if (failure != nullptr) {
        std::cout << failure << "\n        Output file is probably incomplete.\n\n" << std::flush;
        return 1;
    }
    // Failures are printed whatever the verbose setting, success only when it is on.
    if (options.verbose) std::cout << "\nOutput File Successfully Created!\n\n" << std::flush;
    return 0;
}

// Reads the text file that `text-file` names into the string; false (after its message) when
// the file cannot be read, is not UTF-8 or holds nothing.
bool loadText(AmbrelOptions& options) {
    size_t badOffset = 0;
    const uint16_t status = LoadTextFile(options, badOffset);
    const std::string name = "\"" + options.textFileName + "\"";
    switch (status) {
        case ERR_NONE: return true;
        case ERR_OUT_OF_MEMORY: std::cout << "\nERROR: Out of memory.\n"; break;
        case ERR_BAD_VALUE:
            std::cout << "\nERROR: The text file " << name << " is not UTF-8 (byte " << badOffset
                      << " starts no character).\n\n";
            break;
        case ERR_NO_TEXT: std::cout << "\nERROR: The text file " << name << " is empty.\n\n"; break;
        default: std::cout << "\nERROR: Unable to read text file " << name << ".\n\n"; break;
    }
    return false;
}

// The line below a rejected word that names what its keyword takes, if it is a choice or switch.
std::string hintLine(const std::string& word) {
    const std::string hint = AcceptedValuesHint(word);
    return hint.empty() ? hint : "       " + hint + "\n";
}

// Prints each diagnostic of a nested configuration file at the moment the parser meets it.
class ConsoleConfigReporter : public ConfigReporter {
public:
    void Report(const ConfigDiagnostic& diagnostic) override {
        std::cout << ConfigDiagnosticText(diagnostic);
    }
};

// Answers a request for the usage text or the version, which comes before any setting is read;
// true when there was one.
bool answerRequest(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            std::cout << UsageText() << std::flush;
            return true;
        }
        if (word == "--version") {
            std::cout << VersionText() << std::flush;
            return true;
        }
    }
    return false;
}

// Applies one source of words; false after the message of its rejected word, which names the
// word as `what` and adds `where` on the line below. A word rejected inside a nested
// configuration file has had its message already.
bool applyWords(const std::vector<std::string>& words, AmbrelOptions& options,
                ConfigReporter& reporter, const char* what, const char* where) {
    int errorCode = 0;
    int errorIndex = 0;
    if (ParseOptions(words, options, errorCode, errorIndex, &reporter)) return true;
    if (errorCode != ERR_CONFIG_REPORTED) {
        const std::string& word = words[static_cast<size_t>(errorIndex)];
        std::cout << "\nERROR: " << what << " \"" << word << "\"" << where << "\n"
                  << hintLine(word) << '\n';
    }
    return false;
}

// The words of "ambrel.def", when it exists, then those of the command line; false after the
// message of a failure.
bool readSettings(int argc, char** argv, AmbrelOptions& options) {
    ConsoleConfigReporter reporter;
    std::vector<std::string> words;
    const uint16_t status = ReadOptions("ambrel.def", words);
    if (status == ERR_OUT_OF_MEMORY) {
        std::cout << "\nERROR: Out of memory.\n";
        return false;
    }
    if (status == ERR_NONE &&
        !applyWords(words, options, reporter, "Invalid option",
                    "\n       in configuration file \"ambrel.def\""))
        return false;
    if (argc <= 1) return true;
    return applyWords(std::vector<std::string>(argv + 1, argv + argc), options, reporter,
                      "Invalid command line option", "");
}

// What the settings leave to the run: a font is named, the text file read, characters in the
// character map's encoding and the output file named; false after the message of a failure.
bool completeSettings(AmbrelOptions& options) {
    if (options.fontFileName.empty()) {
        std::cout << "\nERROR: No Font File Specified.\n\n";
        return false;
    }
    if (!options.textFileName.empty() && !loadText(options)) return false;
    // Characters given as text are Unicode; the Macintosh character map wants Mac OS Roman.
    if (options.mapType == MAC) ConvertToMacRoman(options);
    // Without an `output` word the file takes the default name of its format.
    if (!options.outputFileNamed) {
        if (const FormatRecord* format = FindFormat(options.outputFormat))
            options.outputFileName = format->defaultFileName;
    }
    return true;
}

// The face of the located font that the settings ask for, with the character map of `map`.
TTFont openFont(const FontLocation& location, const AmbrelOptions& options) {
    FontFace face;
    // A fontconfig pattern may have matched a face of a collection; font-index names another.
    face.index = options.fontIndex != 0 ? options.fontIndex : location.faceIndex;
    face.variation = options.fontVariation;
    face.instance = options.fontInstance;
    return options.mapType == MS ? TTFont(location.path, "", 3, 1, 1033, face)
                                 : TTFont(location.path, "", 1, 0, 0, face);
}

// Opens the output file under the output path; false after the message when it cannot be.
bool openOutput(const AmbrelOptions& options, OutputFile& output) {
    const std::string outputName = options.outputPath.empty()
                                       ? options.outputFileName
                                       : options.outputPath + "/" + options.outputFileName;
    if (output.Open(outputName)) return true;
    std::cout << "\nERROR: Unable to open \"" << options.outputFileName << "\" for output.\n\n";
    return false;
}

int run(int argc, char** argv) {
    if (answerRequest(argc, argv)) return 0;
    AmbrelOptions options;
    if (!readSettings(argc, argv, options) || !completeSettings(options)) return 1;

    const FontLocation location = LocateFont(options.fontFileName, options.fontPath);
    if (location.path.empty()) {
        printFontNotFound(location, options.fontFileName);
        return 1;
    }
    TTFont font = openFont(location, options);
    if (font.status != ERR_NONE && font.status != ERR_NO_KERNING) {
        printFontFailure(font, options.fontFileName);
        return 1;
    }
    OutputFile output;
    if (!openOutput(options, output)) return 1;

    if (options.verbose) {
        PrintGreeting();
        if (options.outputFormat == RIB) PrintPixarCopyright();
        printSummary(font, location, options);
        std::cout << std::flush;
    }
    const uint16_t status = OutputObjects(output.Stream(), font, options);
    // Success is only reported once every byte has reached the file.
    const bool written = output.Close();
    return reportGeneration(status, written, options);
}

}  // namespace

void PrintGreeting() {
    printRule();
    // The spaces are counted by hand to fill the banner width: 23 + 19 + 25 and 17 + 32 + 18 both
    // make 67. A change to either text needs new counts.
    std::cout << std::string(23, ' ') << "Ambrel Version 1.51" << std::string(25, ' ') << '\n'
              << std::string(17, ' ') << "3-D Text Object Creation Utility" << std::string(18, ' ')
              << "\n\n"
              << centred("Copyright (c) 2026 the Ambrel developers") << '\n';
    printRule();
}

// Prints a closing rule but no opening one, relying on the rule that PrintGreeting has just
// printed.
void PrintPixarCopyright() {
    std::cout << centred("The RenderMan Interface Procedures and the RIB Protocol") << '\n'
              << centred("are the property of Pixar.") << '\n'
              << centred("All rights reserved.") << '\n'
              << centred("RenderMan is a registered trademark of Pixar.") << '\n';
    printRule();
}

// How much more than it needs the heap takes each time it grows.
constexpr int HEAP_GROWTH_BYTES = 4 << 20;

// Every unit reports running out of memory as a status; this catches what escapes them (a glyph
// decoded on first lookup, a library that throws), so that the run still ends with the message and
// exit status 1 instead of an abort.
int main(int argc, char** argv) {
    // A run builds its text in one burst, on several threads at once: the heap grows a few
    // megabytes at a step instead of malloc's usual 128 KiB, so that the workers do not queue on
    // the system's memory-map lock at every step. Pages are only taken as they are touched.
    mallopt(M_TOP_PAD, HEAP_GROWTH_BYTES);
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cout << "\nERROR: Out of memory.\n" << std::flush;
        return 1;
    }
}
