// Text input: UTF-8 decoding of the text to lay out and the reading of a text file.
#ifndef AMBREL_TEXT_INPUT_H
#define AMBREL_TEXT_INPUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "ambrel.h"

// Decodes the character that starts at text[pos] and advances pos past it. A well-formed UTF-8
// sequence (shortest form, no surrogates, at most U+10FFFF) gives its code point and true; any
// other byte gives its own value, false, and pos one past it.
bool DecodeUtf8(const std::string& text, size_t& pos, uint32_t& code);

// The code points of `text`; a byte that starts no well-formed sequence stands for itself.
std::vector<uint32_t> DecodeText(const std::string& text);

// Reads a whole text file, which must be UTF-8 (a byte order mark at its start is dropped).
// Returns ERR_NONE, ERR_OPEN_FAILED (it cannot be opened or read), ERR_BAD_VALUE (it is not
// UTF-8: badOffset is the offset of the first byte that is not) or ERR_OUT_OF_MEMORY.
uint16_t ReadTextFile(const std::string& fileName, std::string& text, size_t& badOffset);

// Reads the file `options.textFileName` names into the text of the string (stringText, and
// stringCodes with the characters above U+FFFF as U+FFFD, as `string` gives them). Returns
// ERR_NONE, ERR_OPEN_FAILED, ERR_BAD_VALUE (not UTF-8, at byte badOffset), ERR_NO_TEXT or
// ERR_OUT_OF_MEMORY.
uint16_t LoadTextFile(AmbrelOptions& options, size_t& badOffset);

#endif
