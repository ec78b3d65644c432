// The option language: keyword=value words from the command line and from configuration files.
#ifndef AMBREL_PARSE_H
#define AMBREL_PARSE_H

#include <cstdint>
#include <string>
#include <vector>

#include "ambrel.h"

// Most words read from one configuration file; later words are ignored.
constexpr size_t MAX_CONFIG_WORDS = 200;
// Longest word read from a configuration file. A longer word cannot be held: reading stops with
// ERR_OUT_OF_MEMORY, so that a file without end and without whitespace (a device such as
// /dev/zero) cannot fill the memory.
constexpr size_t MAX_CONFIG_WORD_LENGTH = size_t{1} << 24;
// Largest size of `tracking` (em units) and of `line-spacing` (line heights): summed over any
// text such steps keep every position finite.
constexpr double MAX_LAYOUT_STEP = 1000;
// Most configuration files open through `config` at once.
constexpr int MAX_CONFIG_NESTING = 32;

// Splits a configuration file into whitespace-separated words (at most MAX_CONFIG_WORDS, each of
// at most MAX_CONFIG_WORD_LENGTH characters). Returns ERR_NONE, ERR_OPEN_FAILED (words
// untouched) or ERR_OUT_OF_MEMORY (a word too long to hold, or memory exhausted).
uint16_t ReadOptions(const std::string& fileName, std::vector<std::string>& words);

// What the parser tells the user about a configuration file that a `config` word names: that it
// could not be opened (parsing goes on without it), or the word in it that was rejected (parsing
// stops; only the innermost file holding the word reports it).
class ConfigDiagnostic {
public:
    enum Kind { UNREADABLE_FILE, INVALID_OPTION };
    Kind kind = UNREADABLE_FILE;
    std::string fileName;
    std::string word;  // the rejected word; empty for UNREADABLE_FILE
};

// The message of a diagnostic, as the console shows it: a warning, or the error with the
// accepted-values line of the word's keyword where it has one.
std::string ConfigDiagnosticText(const ConfigDiagnostic& diagnostic);

// Receives each diagnostic at the moment the parser meets it, so that whoever prints them keeps
// their order among the other output of the run.
class ConfigReporter {
public:
    virtual ~ConfigReporter() = default;
    virtual void Report(const ConfigDiagnostic& diagnostic) = 0;
};

// Applies `words` in order to `options`. Returns 1 when all were applied; 0 at the first rejected
// word, with errorCode ERR_BAD_VALUE, ERR_OUT_OF_MEMORY or ERR_CONFIG_REPORTED (a word of a
// nested configuration file was rejected and handed to `reporter`) and errorIndex its position.
// The diagnostics of nested configuration files go to `reporter` (none: they are dropped); the
// parser itself prints nothing.
int ParseOptions(const std::vector<std::string>& words, AmbrelOptions& options, int& errorCode,
                 int& errorIndex, ConfigReporter* reporter = nullptr);

// Converts the codes that came from `char` and `string` text to Mac OS Roman where that encoding
// has the character; the driver calls it once when the run starts with the Macintosh map.
void ConvertToMacRoman(AmbrelOptions& options);

// The UTF-8 text of the character a code stands for under the given map (Mac OS Roman codes
// 128 to 255 under MAC, Unicode otherwise).
std::string CodeToUtf8(uint16_t code, uint16_t mapType);

// The keywords of the option language, in the order they are looked up.
std::vector<std::string> KeywordNames();

// The value words a choice or switch keyword accepts ("LEFT", "CENTER", "RIGHT" for xpos); empty
// for every other keyword and for words that are no keyword.
std::vector<std::string> AcceptedValues(const std::string& keyword);

// "A, B or C".
std::string JoinAlternatives(const std::vector<std::string>& values);

// For a rejected word of a choice or switch keyword, the line that names what the keyword takes
// ("xpos takes LEFT, CENTER or RIGHT"); empty for any other word. The messages of rejected words
// add it below their own lines.
std::string AcceptedValuesHint(const std::string& word);

#endif
