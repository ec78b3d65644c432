/*
 * Turns UTF-8 bytes into code points, strictly for files and leniently for strings already in
 * memory. Everything goes through DecodeUtf8, which moves forward at least one byte even on bad
 * input, so the loops over it end. LoadTextFile reads and checks the whole file first, then
 * decodes it a second time into 16-bit codes, and changes the options only once both have worked.
 */
#include "text_input.h"

#include <cstdio>
#include <new>

#include "ambrel.h"

namespace {

// The length of the sequence a lead byte starts and the bits it carries; 0 for a byte that
// starts none.
size_t sequenceLength(unsigned char lead, uint32_t& bits) {
    if (lead < 0x80) {
        bits = lead;
        return 1;
    }
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        bits = lead & 0x1Fu;
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        bits = lead & 0x0Fu;
        return 3;
    }
    // F5 and above would encode values past U+10FFFF.
    if (lead >= 0xF0 && lead <= 0xF4) {
        bits = lead & 0x07u;
        return 4;
    }
    return 0;
}

// The smallest code point each sequence length may encode (shorter forms are overlong).
constexpr uint32_t SHORTEST[5] = {0, 0, 0x80, 0x800, 0x10000};

}  // namespace

bool DecodeUtf8(const std::string& text, size_t& pos, uint32_t& code) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    uint32_t value = 0;
    const size_t length = sequenceLength(lead, value);
    // The length is checked before any following byte is read, so a sequence cut off by the end of
    // the text is malformed, not read past. The caller must keep pos below text.size().
    bool valid = length > 0 && text.size() - pos >= length;
    for (size_t i = 1; valid && i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        valid = (next & 0xC0u) == 0x80u;
        // Each following byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
        value = (value << 6) | (next & 0x3Fu);
    }
    // E0 80 80 gives 0, below the 0x800 that three bytes must reach, and ED A0 80 gives the
    // surrogate 0xD800; both are refused.
    valid = valid && value >= SHORTEST[length] && value <= 0x10FFFF &&
            !(value >= 0xD800 && value <= 0xDFFF);
    if (!valid) {
        code = lead;
        ++pos;
        return false;
    }
    code = value;
    pos += length;
    return true;
}

std::vector<uint32_t> DecodeText(const std::string& text) {
    std::vector<uint32_t> codes;
    codes.reserve(text.size());
    uint32_t code = 0;
    for (size_t pos = 0; pos < text.size();) {
        DecodeUtf8(text, pos, code);
        codes.push_back(code);
    }
    return codes;
}

uint16_t ReadTextFile(const std::string& fileName, std::string& text, size_t& badOffset) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr) return ERR_OPEN_FAILED;
    std::string read;
    bool failed = false;
    try {
        char block[65536];
        size_t got = 0;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0) read.append(block, got);
        // fread answers 0 at the end of the file and on an error alike, so the stream is asked
        // which it was before it is closed.
        failed = std::ferror(file) != 0;
    } catch (const std::bad_alloc&) {
        std::fclose(file);
        return ERR_OUT_OF_MEMORY;
    }
    std::fclose(file);
    // A name that opens but cannot be read (a directory) is no text file.
    if (failed) return ERR_OPEN_FAILED;
    size_t start = read.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    uint32_t code = 0;
    for (size_t pos = start; pos < read.size();) {
        const size_t at = pos;
        if (!DecodeUtf8(read, pos, code)) {
            // The offset counts from the start of the file, a byte order mark included.
            badOffset = at;
            return ERR_BAD_VALUE;
        }
    }
    read.erase(0, start);
    text.swap(read);
    return ERR_NONE;
}

uint16_t LoadTextFile(AmbrelOptions& options, size_t& badOffset) {
    std::string text;
    const uint16_t status = ReadTextFile(options.textFileName, text, badOffset);
    if (status != ERR_NONE) return status;
    // A file holding nothing but a byte order mark ends up here too.
    if (text.empty()) return ERR_NO_TEXT;
    try {
        std::vector<uint16_t> codes;
        codes.reserve(text.size());
        uint32_t code = 0;
        for (size_t pos = 0; pos < text.size();) {
            DecodeUtf8(text, pos, code);
            codes.push_back(code > 0xFFFF ? 0xFFFD : static_cast<uint16_t>(code));
        }
        options.stringCodes = std::move(codes);
    } catch (const std::bad_alloc&) {
        return ERR_OUT_OF_MEMORY;
    }
    options.stringText.swap(text);
    return ERR_NONE;
}
