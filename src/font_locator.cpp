#include "font_locator.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

#include "text_libraries.h"

namespace {

namespace fs = std::filesystem;

bool isFile(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec) && !fs::is_directory(path, ec);
}

std::vector<std::string> pathEntries(const std::string& fontPath) {
    std::vector<std::string> entries;
    if (fontPath.empty()) return entries;
    size_t begin = 0;
    for (;;) {
        const size_t end = fontPath.find_first_of(";:", begin);
        entries.push_back(fontPath.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) return entries;
        begin = end + 1;
    }
}

// The first file below `dir` (in path order, so that every machine finds the same one) whose
// path ends with `name` as whole path components.
std::string findBelow(const std::string& dir, const std::string& name) {
    std::vector<std::string> found;
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string path = it->path().string();
        if (path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
            path[path.size() - name.size() - 1] == '/')
            found.push_back(path);
    }
    if (found.empty()) return "";
    return *std::min_element(found.begin(), found.end());
}

// A font name with one of the usual extensions is meant as a file, not as a family.
bool looksLikeFileName(const std::string& name) {
    if (name.find('/') != std::string::npos) return true;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* known : {"ttf", "otf", "ttc", "otc", "pfa", "pfb", "woff", "woff2", "dfont"})
        if (extension == known) return true;
    return false;
}

// A fontconfig object, released with the library's own function.
template <class Object>
using Owned = std::unique_ptr<Object, void (*)(Object*)>;
using Config = Owned<FcConfig>;
using Pattern = Owned<FcPattern>;
using FontSet = Owned<FcFontSet>;
using ObjectSet = Owned<FcObjectSet>;

// Every value of `object` over the system's fonts.
std::vector<std::string> listed(const FontconfigLibrary& fc, FcConfig* config, const char* object) {
    std::vector<std::string> values;
    Pattern all(fc.patterns.create(), fc.patterns.destroy);
    ObjectSet objects(fc.buildObjectSet(object, nullptr), fc.destroyObjectSet);
    FontSet fonts(fc.config.list(config, all.get(), objects.get()), fc.destroyFontSet);
    if (!fonts) return values;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* value = nullptr;
        for (int n = 0; fc.patterns.getString(fonts->fonts[i], object, n, &value) == FcResultMatch; ++n)
            values.emplace_back(reinterpret_cast<const char*>(value));
    }
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Edits (insertions, deletions, substitutions) between two names, letter case aside.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::vector<std::string> closestFamilies(const FontconfigLibrary& fc, FcConfig* config,
                                         const std::string& family) {
    std::vector<std::pair<size_t, std::string>> ranked;
    for (const std::string& f : listed(fc, config, FC_FAMILY)) ranked.emplace_back(editDistance(family, f), f);
    std::sort(ranked.begin(), ranked.end());
    std::vector<std::string> closest;
    for (size_t i = 0; i < ranked.size() && i < 3; ++i) closest.push_back(ranked[i].second);
    return closest;
}

// The file fontconfig chooses for a pattern, provided it is of a family the pattern names (it
// otherwise answers with a default font, which is not what the user asked for).
bool matchPattern(const FontconfigLibrary& fc, FcConfig* config, const std::string& text,
                  FontLocation& location) {
    Pattern pattern(fc.patterns.parse(reinterpret_cast<const FcChar8*>(text.c_str())), fc.patterns.destroy);
    if (!pattern) return false;
    FcChar8* wanted = nullptr;
    if (fc.patterns.getString(pattern.get(), FC_FAMILY, 0, &wanted) != FcResultMatch) return false;
    const std::string family = lowered(reinterpret_cast<const char*>(wanted));
    fc.config.substitute(config, pattern.get(), FcMatchPattern);
    fc.config.defaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(fc.config.match(config, pattern.get(), &result), fc.patterns.destroy);
    if (!match) return false;
    bool ofFamily = false;
    FcChar8* value = nullptr;
    for (int n = 0; fc.patterns.getString(match.get(), FC_FAMILY, n, &value) == FcResultMatch; ++n)
        ofFamily = ofFamily || lowered(reinterpret_cast<const char*>(value)) == family;
    FcChar8* file = nullptr;
    if (!ofFamily || fc.patterns.getString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return false;
    int index = 0;
    fc.patterns.getInteger(match.get(), FC_INDEX, 0, &index);
    location.path = reinterpret_cast<const char*>(file);
    location.faceIndex = static_cast<uint32_t>(std::max(index, 0)) & 0xFFFF;  // the face, not a named instance
    return true;
}

}  // namespace

FontLocation LocateFont(const std::string& name, const std::string& fontPath) {
    FontLocation location;
    const std::vector<std::string> dirs = pathEntries(fontPath);
    // Along the font path, then as given.
    for (const std::string& dir : dirs) {
        if (isFile(dir + "/" + name)) {
            location.path = dir + "/" + name;
            return location;
        }
    }
    if (isFile(name)) {
        location.path = name;
        return location;
    }
    location.searched = true;
    // Below the font-path directories.
    for (const std::string& dir : dirs) {
        location.directoriesSearched.push_back(dir);
        location.path = findBelow(dir, name);
        if (!location.path.empty()) return location;
    }
    // A path is not looked for among the system's fonts.
    if (name.find('/') != std::string::npos) return location;
    std::string problem;
    const FontconfigLibrary* loaded = SystemFontconfig(problem);
    if (loaded == nullptr) {
        // The system's fonts are not searched, and the message that the font was not found
        // says so.
        PrintLibraryFailure("fontconfig", "finds fonts among the system's fonts", problem);
        return location;
    }
    const FontconfigLibrary& fc = *loaded;
    location.systemSearched = true;
    Config config(fc.config.load(), fc.config.destroy);
    if (!config) return location;
    // A bare file name among the system's font files.
    for (const std::string& file : listed(fc, config.get(), FC_FILE)) {
        if (fs::path(file).filename() == name) {
            location.path = file;
            return location;
        }
    }
    if (looksLikeFileName(name)) return location;
    if (matchPattern(fc, config.get(), name, location)) return location;
    Pattern pattern(fc.patterns.parse(reinterpret_cast<const FcChar8*>(name.c_str())), fc.patterns.destroy);
    FcChar8* family = nullptr;
    if (pattern && fc.patterns.getString(pattern.get(), FC_FAMILY, 0, &family) == FcResultMatch)
        location.closestFamilies = closestFamilies(fc, config.get(), reinterpret_cast<const char*>(family));
    return location;
}
