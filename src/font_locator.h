// Finding the font file a `font` setting means: a file along the font path or as given (as the
// reader has always looked), then a file of that name below the font-path directories, then a
// file of that name among the system's fonts, and last a fontconfig pattern such as
// "DejaVu Sans" or "DejaVu Sans:bold".
#ifndef AMBREL_FONT_LOCATOR_H
#define AMBREL_FONT_LOCATOR_H

#include <cstdint>
#include <string>
#include <vector>

class FontLocation {
public:
    std::string path;  // the file found; empty: none
    // The face a fontconfig pattern matched (0 otherwise).
    uint32_t faceIndex = 0;
    // Whether the file was found by a search beyond the font path and the name as given, so that
    // the summary shows which file that was.
    bool searched = false;
    // Not found: the font-path directories searched with their subfolders, whether the
    // system's fonts were searched, and for a family name up to three closest families.
    std::vector<std::string> directoriesSearched;
    bool systemSearched = false;
    std::vector<std::string> closestFamilies;
};

// `fontPath` lists directories separated by ';' or ':' (empty: none). The system's fonts are
// searched with fontconfig, loaded at that point: when it cannot be, they are not searched
// (systemSearched stays false) and a message on the console says why.
FontLocation LocateFont(const std::string& name, const std::string& fontPath);

#endif
