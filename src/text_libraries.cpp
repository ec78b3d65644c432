/*
 * Fills the tables of HarfBuzz, fontconfig and FriBidi functions at run time and keeps one loaded
 * copy of each for the program. The Load functions pair a file name with the routine that looks up
 * that library's entry points, and leave the caller's table untouched on failure. The System
 * functions hold the result of a first call in a static object, so later calls answer from it
 * without opening the library again. A failure is kept in the same way: it is not retried, and its
 * reason is given to each later caller.
 */
#include "text_libraries.h"

#include <iostream>
#include <type_traits>

#include "shared_library.h"

namespace {

// Declared is given by the macro from the library's header, while Function is deduced from the
// table member. The look-up yields an untyped address that would be cast to whatever type the
// member has, so without this comparison a wrong pairing would compile and be called with the
// wrong signature.
template <class Declared, class Function>
void findChecked(EntryFinder& finder, const char* name, Function& entry) {
    static_assert(std::is_same<Declared, Function>::value, "the entry's type is not its function's");
    finder.find(name, entry);
}

// Finds `function` of the library as `member`, whose type must be the function's own. The
// function is only named in unevaluated context, so the program keeps no reference to it.
#define FIND_ENTRY(finder, member, function) \
    findChecked<decltype(&::function)>(finder, #function, member)

// FIND_ENTRY uses the function's name twice, as the symbol to look up and as the source of its
// type: the l.blobs.length line looks up "hb_blob_get_length" and requires the member to have that
// function's pointer type. A member added to the table needs a line here or in
// findHarfBuzzShaping, or it stays null though loading succeeds.
void findHarfBuzzFonts(EntryFinder& f, HarfBuzzLibrary& l) {
    FIND_ENTRY(f, l.blobs.createFromFile, hb_blob_create_from_file_or_fail);
    FIND_ENTRY(f, l.blobs.create, hb_blob_create_or_fail);
    FIND_ENTRY(f, l.blobs.length, hb_blob_get_length);
    FIND_ENTRY(f, l.blobs.destroy, hb_blob_destroy);
    FIND_ENTRY(f, l.faces.count, hb_face_count);
    FIND_ENTRY(f, l.faces.create, hb_face_create);
    FIND_ENTRY(f, l.faces.unitsPerEm, hb_face_get_upem);
    FIND_ENTRY(f, l.faces.glyphCount, hb_face_get_glyph_count);
    // Gives its caller a reference to a blob, to be released with blobs.destroy.
    FIND_ENTRY(f, l.faces.table, hb_face_reference_table);
    FIND_ENTRY(f, l.faces.destroy, hb_face_destroy);
    FIND_ENTRY(f, l.fonts.create, hb_font_create);
    FIND_ENTRY(f, l.fonts.createSubFont, hb_font_create_sub_font);
    FIND_ENTRY(f, l.fonts.setScale, hb_font_set_scale);
    FIND_ENTRY(f, l.fonts.setVariations, hb_font_set_variations);
    FIND_ENTRY(f, l.fonts.nominalGlyph, hb_font_get_nominal_glyph);
    FIND_ENTRY(f, l.fonts.glyphShape, hb_font_get_glyph_shape);
    FIND_ENTRY(f, l.fonts.glyphExtents, hb_font_get_glyph_extents);
    FIND_ENTRY(f, l.fonts.glyphAdvance, hb_font_get_glyph_h_advance);
    FIND_ENTRY(f, l.fonts.destroy, hb_font_destroy);
    FIND_ENTRY(f, l.ot.name, hb_ot_name_get_utf8);
    FIND_ENTRY(f, l.ot.findAxis, hb_ot_var_find_axis_info);
    FIND_ENTRY(f, l.ot.axisCount, hb_ot_var_get_axis_count);
    FIND_ENTRY(f, l.ot.axes, hb_ot_var_get_axis_infos);
    FIND_ENTRY(f, l.ot.instanceCount, hb_ot_var_get_named_instance_count);
    FIND_ENTRY(f, l.ot.instanceName, hb_ot_var_named_instance_get_subfamily_name_id);
    FIND_ENTRY(f, l.ot.instanceCoords, hb_ot_var_named_instance_get_design_coords);
}

void findHarfBuzzShaping(EntryFinder& f, HarfBuzzLibrary& l) {
    FIND_ENTRY(f, l.draw.create, hb_draw_funcs_create);
    FIND_ENTRY(f, l.draw.setMoveTo, hb_draw_funcs_set_move_to_func);
    FIND_ENTRY(f, l.draw.setLineTo, hb_draw_funcs_set_line_to_func);
    FIND_ENTRY(f, l.draw.setQuadraticTo, hb_draw_funcs_set_quadratic_to_func);
    FIND_ENTRY(f, l.draw.setCubicTo, hb_draw_funcs_set_cubic_to_func);
    FIND_ENTRY(f, l.draw.setClosePath, hb_draw_funcs_set_close_path_func);
    FIND_ENTRY(f, l.draw.makeImmutable, hb_draw_funcs_make_immutable);
    FIND_ENTRY(f, l.draw.destroy, hb_draw_funcs_destroy);
    FIND_ENTRY(f, l.buffers.create, hb_buffer_create);
    FIND_ENTRY(f, l.buffers.addUtf32, hb_buffer_add_utf32);
    FIND_ENTRY(f, l.buffers.setDirection, hb_buffer_set_direction);
    FIND_ENTRY(f, l.buffers.setScript, hb_buffer_set_script);
    FIND_ENTRY(f, l.buffers.setLanguage, hb_buffer_set_language);
    // Adding text to a buffer returns no status, so running out of memory shows only through this
    // call.
    FIND_ENTRY(f, l.buffers.allocationSuccessful, hb_buffer_allocation_successful);
    // The glyph arrays this and the next entry answer belong to the buffer and go with it.
    FIND_ENTRY(f, l.buffers.glyphInfos, hb_buffer_get_glyph_infos);
    FIND_ENTRY(f, l.buffers.glyphPositions, hb_buffer_get_glyph_positions);
    FIND_ENTRY(f, l.buffers.destroy, hb_buffer_destroy);
    FIND_ENTRY(f, l.strings.tagFromString, hb_tag_from_string);
    FIND_ENTRY(f, l.strings.tagToString, hb_tag_to_string);
    FIND_ENTRY(f, l.strings.variation, hb_variation_from_string);
    FIND_ENTRY(f, l.strings.feature, hb_feature_from_string);
    FIND_ENTRY(f, l.strings.script, hb_script_from_string);
    FIND_ENTRY(f, l.strings.language, hb_language_from_string);
    FIND_ENTRY(f, l.unicode.defaultFuncs, hb_unicode_funcs_get_default);
    FIND_ENTRY(f, l.unicode.script, hb_unicode_script);
    FIND_ENTRY(f, l.shape, hb_shape);
}

// Both halves share one finder, so a name missing in the first makes the second skip its look-ups,
// and the first missing name is the one reported.
void findHarfBuzz(EntryFinder& f, HarfBuzzLibrary& l) {
    findHarfBuzzFonts(f, l);
    findHarfBuzzShaping(f, l);
}

void findFontconfig(EntryFinder& f, FontconfigLibrary& l) {
    FIND_ENTRY(f, l.patterns.create, FcPatternCreate);
    FIND_ENTRY(f, l.patterns.parse, FcNameParse);
    // The string it finds stays the pattern's own, so it must be copied if it is to outlive
    // patterns.destroy.
    FIND_ENTRY(f, l.patterns.getString, FcPatternGetString);
    FIND_ENTRY(f, l.patterns.getInteger, FcPatternGetInteger);
    FIND_ENTRY(f, l.patterns.destroy, FcPatternDestroy);
    FIND_ENTRY(f, l.config.load, FcInitLoadConfigAndFonts);
    FIND_ENTRY(f, l.config.substitute, FcConfigSubstitute);
    FIND_ENTRY(f, l.config.defaultSubstitute, FcDefaultSubstitute);
    // Expects a pattern that config.substitute and config.defaultSubstitute have already
    // completed.
    FIND_ENTRY(f, l.config.match, FcFontMatch);
    FIND_ENTRY(f, l.config.list, FcFontList);
    FIND_ENTRY(f, l.config.destroy, FcConfigDestroy);
    // Takes a variable number of arguments, and the list must end with a null pointer.
    FIND_ENTRY(f, l.buildObjectSet, FcObjectSetBuild);
    FIND_ENTRY(f, l.destroyObjectSet, FcObjectSetDestroy);
    FIND_ENTRY(f, l.destroyFontSet, FcFontSetDestroy);
}

void findFriBidi(EntryFinder& f, FriBidiLibrary& l) {
    FIND_ENTRY(f, l.bidiTypes, fribidi_get_bidi_types);
    FIND_ENTRY(f, l.bracketTypes, fribidi_get_bracket_types);
    // Works from the arrays that the two entries above fill, and answers 0 when it fails.
    FIND_ENTRY(f, l.embeddingLevels, fribidi_get_par_embedding_levels_ex);
}

#undef FIND_ENTRY

// A library of the program as its first use left it: loaded, or the reason it is not.
template <class Library>
class SystemLibrary {
public:
    // The loader writes to `library` and `problem` while `loaded` is being initialised, so those
    // two must stay declared before `loaded`: members are constructed in order of declaration.
    SystemLibrary(const char* fileName, bool (*loader)(const char*, Library&, std::string&))
        : loaded(loader(fileName, library, problem)) {}

    // Overwrites `reason` even on success, then with an empty string. The table stays owned by
    // this object.
    const Library* get(std::string& reason) const {
        reason = problem;
        return loaded ? &library : nullptr;
    }

    Library library;
    std::string problem;
    bool loaded;
};

// Each is made on first use; C++ makes that initialisation safe when threads race to it.
const SystemLibrary<HarfBuzzLibrary>& harfBuzz() {
    // SystemHarfBuzz and LoadedHarfBuzz share this one object, so they agree on whether the
    // library is there.
    static const SystemLibrary<HarfBuzzLibrary> library(AMBREL_HARFBUZZ_SONAME, LoadHarfBuzz);
    return library;
}

}  // namespace

bool LoadHarfBuzz(const char* fileName, HarfBuzzLibrary& library, std::string& problem) {
    return LoadSharedLibrary(fileName, findHarfBuzz, library, problem);
}

bool LoadFontconfig(const char* fileName, FontconfigLibrary& library, std::string& problem) {
    return LoadSharedLibrary(fileName, findFontconfig, library, problem);
}

bool LoadFriBidi(const char* fileName, FriBidiLibrary& library, std::string& problem) {
    return LoadSharedLibrary(fileName, findFriBidi, library, problem);
}

const HarfBuzzLibrary* SystemHarfBuzz(std::string& problem) { return harfBuzz().get(problem); }

// Would load the library itself if called first, but drops the reason for a failure;
// SystemHarfBuzz is the one to call where that must be reported.
const HarfBuzzLibrary* LoadedHarfBuzz() {
    const SystemLibrary<HarfBuzzLibrary>& system = harfBuzz();
    return system.loaded ? &system.library : nullptr;
}

const FontconfigLibrary* SystemFontconfig(std::string& problem) {
    static const SystemLibrary<FontconfigLibrary> library(AMBREL_FONTCONFIG_SONAME, LoadFontconfig);
    return library.get(problem);
}

const FriBidiLibrary* SystemFriBidi(std::string& problem) {
    static const SystemLibrary<FriBidiLibrary> library(AMBREL_FRIBIDI_SONAME, LoadFriBidi);
    return library.get(problem);
}

// Writes to standard output and flushes at once, so the message appears even if the run stops soon
// after.
void PrintLibraryFailure(const char* name, const char* use, const std::string& problem) {
    std::cout << "\nERROR: Unable to load " << name << ", which " << use << " (" << problem << ").\n"
              << std::flush;
}
