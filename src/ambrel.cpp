// The program driver: establishes the settings, opens the font and the output file, prints the
// banner and summary, runs generation and reports the outcome.
#include "ambrel.h"

#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "font_locator.h"
#include "layout.h"
#include "output.h"
#include "parse.h"
#include "text_input.h"
#include "truetype.h"
#include "usage.h"

namespace {

// Every banner line is this wide.
constexpr size_t BANNER_WIDTH = 67;

// `text` padded with spaces to the banner width, the odd space going to the right.
std::string centred(const std::string& text) {
    const size_t lead = (BANNER_WIDTH - text.size()) / 2;
    return std::string(lead, ' ') + text + std::string(BANNER_WIDTH - lead - text.size(), ' ');
}

void printRule() { std::cout << std::string(BANNER_WIDTH, '-') << '\n'; }

const char* formatName(uint16_t outputFormat) {
    switch (outputFormat) {
        case RAW: return "RAW";
        case POV: return "POV-Ray 2.x";
        case RIB: return "RenderMan RIB";
        case DXF: return "AutoCad DXF";
        case VIVID: return "Vivid 2.0";
        case RAD: return "Radiance 2.x";
        default: return "";
    }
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
              << "Object Format:   " << formatName(options.outputFormat) << '\n'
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

int run(int argc, char** argv) {
    // A request for the usage text or the version is answered before any setting is read.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            std::cout << UsageText() << std::flush;
            return 0;
        }
        if (word == "--version") {
            std::cout << VersionText() << std::flush;
            return 0;
        }
    }

    AmbrelOptions options;
    int errorCode = 0;
    int errorIndex = 0;

    {
        std::vector<std::string> words;
        const uint16_t status = ReadOptions("ambrel.def", words);
        if (status == ERR_OUT_OF_MEMORY) {
            std::cout << "\nERROR: Out of memory.\n";
            return 1;
        }
        if (status == ERR_NONE && !ParseOptions(words, options, errorCode, errorIndex)) {
            if (errorCode != ERR_CONFIG_REPORTED) {
                const std::string& word = words[static_cast<size_t>(errorIndex)];
                std::cout << "\nERROR: Invalid option \"" << word
                          << "\"\n       in configuration file \"ambrel.def\"\n"
                          << hintLine(word) << '\n';
            }
            return 1;
        }
    }

    if (argc > 1) {
        const std::vector<std::string> words(argv + 1, argv + argc);
        if (!ParseOptions(words, options, errorCode, errorIndex)) {
            if (errorCode != ERR_CONFIG_REPORTED) {
                const std::string& word = words[static_cast<size_t>(errorIndex)];
                std::cout << "\nERROR: Invalid command line option \"" << word << "\"\n"
                          << hintLine(word) << '\n';
            }
            return 1;
        }
    }

    if (options.fontFileName.empty()) {
        std::cout << "\nERROR: No Font File Specified.\n\n";
        return 1;
    }
    if (!options.textFileName.empty() && !loadText(options)) return 1;
    // Characters given as text are Unicode; the Macintosh character map wants Mac OS Roman.
    if (options.mapType == MAC) ConvertToMacRoman(options);

    const FontLocation location = LocateFont(options.fontFileName, options.fontPath);
    if (location.path.empty()) {
        printFontNotFound(location, options.fontFileName);
        return 1;
    }
    FontFace face;
    // A fontconfig pattern may have matched a face of a collection; font-index names another.
    face.index = options.fontIndex != 0 ? options.fontIndex : location.faceIndex;
    face.variation = options.fontVariation;
    face.instance = options.fontInstance;
    TTFont font = options.mapType == MS
                      ? TTFont(location.path, "", 3, 1, 1033, face)
                      : TTFont(location.path, "", 1, 0, 0, face);
    if (font.status != ERR_NONE && font.status != ERR_NO_KERNING) {
        printFontFailure(font, options.fontFileName);
        return 1;
    }

    const std::string outputName = options.outputPath.empty()
                                       ? options.outputFileName
                                       : options.outputPath + "/" + options.outputFileName;
    std::ofstream output(outputName, std::ios::out | std::ios::trunc);
    if (!output.is_open()) {
        std::cout << "\nERROR: Unable to open \"" << options.outputFileName << "\" for output.\n\n";
        return 1;
    }

    if (options.verbose) {
        PrintGreeting();
        if (options.outputFormat == RIB) PrintPixarCopyright();
        printSummary(font, location, options);
        std::cout << std::flush;
    }

    const uint16_t status = OutputObjects(output, font, options);
    // Success is only reported once every byte has reached the file.
    output.flush();
    output.close();
    return reportGeneration(status, !output.fail(), options);
}

}  // namespace

void PrintGreeting() {
    printRule();
    std::cout << std::string(23, ' ') << "Ambrel Version 1.51" << std::string(25, ' ') << '\n'
              << std::string(17, ' ') << "3-D Text Object Creation Utility" << std::string(18, ' ')
              << "\n\n"
              << centred("Copyright (c) 2026 the Ambrel developers") << '\n';
    printRule();
}

void PrintPixarCopyright() {
    std::cout << centred("The RenderMan Interface Procedures and the RIB Protocol") << '\n'
              << centred("are the property of Pixar.") << '\n'
              << centred("All rights reserved.") << '\n'
              << centred("RenderMan is a registered trademark of Pixar.") << '\n';
    printRule();
}

// Every unit reports running out of memory as a status; this catches what escapes them (a glyph
// decoded on first lookup, a library that throws), so that the run still ends with the message and
// exit status 1 instead of an abort.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cout << "\nERROR: Out of memory.\n" << std::flush;
        return 1;
    }
}
