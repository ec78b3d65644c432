// HarfBuzz, fontconfig and FriBidi, loaded at run time: the program opens each library on the
// first call that needs it, so that a run which draws TrueType outlines from a font file it was
// given starts without resolving them and what they draw in (glib, graphite2, freetype, expat,
// ...). Each table holds the entry points of the library's C interface that the program calls,
// each with the type the library's own header declares.
#ifndef AMBREL_TEXT_LIBRARIES_H
#define AMBREL_TEXT_LIBRARIES_H

#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <hb-ot.h>
#include <hb.h>

#include <string>

// The file names the dynamic loader is asked for (the libraries' sonames).
#ifndef AMBREL_HARFBUZZ_SONAME
#define AMBREL_HARFBUZZ_SONAME "libharfbuzz.so.0"
#endif
#ifndef AMBREL_FONTCONFIG_SONAME
#define AMBREL_FONTCONFIG_SONAME "libfontconfig.so.1"
#endif
#ifndef AMBREL_FRIBIDI_SONAME
#define AMBREL_FRIBIDI_SONAME "libfribidi.so.0"
#endif

class HarfBuzzLibrary {
public:
    // The font file's bytes.
    class Blobs {
    public:
        decltype(&::hb_blob_create_from_file_or_fail) createFromFile = nullptr;
        decltype(&::hb_blob_create_or_fail) create = nullptr;
        decltype(&::hb_blob_get_length) length = nullptr;
        decltype(&::hb_blob_destroy) destroy = nullptr;
    };
    class Faces {
    public:
        decltype(&::hb_face_count) count = nullptr;
        decltype(&::hb_face_create) create = nullptr;
        decltype(&::hb_face_get_upem) unitsPerEm = nullptr;
        decltype(&::hb_face_get_glyph_count) glyphCount = nullptr;
        decltype(&::hb_face_reference_table) table = nullptr;
        decltype(&::hb_face_destroy) destroy = nullptr;
    };
    class Fonts {
    public:
        decltype(&::hb_font_create) create = nullptr;
        decltype(&::hb_font_create_sub_font) createSubFont = nullptr;
        decltype(&::hb_font_set_scale) setScale = nullptr;
        decltype(&::hb_font_set_variations) setVariations = nullptr;
        decltype(&::hb_font_get_nominal_glyph) nominalGlyph = nullptr;
        decltype(&::hb_font_get_glyph_shape) glyphShape = nullptr;
        decltype(&::hb_font_get_glyph_extents) glyphExtents = nullptr;
        decltype(&::hb_font_get_glyph_h_advance) glyphAdvance = nullptr;
        decltype(&::hb_font_destroy) destroy = nullptr;
    };
    // The OpenType tables: names, variation axes and named instances.
    class OpenType {
    public:
        decltype(&::hb_ot_name_get_utf8) name = nullptr;
        decltype(&::hb_ot_var_find_axis_info) findAxis = nullptr;
        decltype(&::hb_ot_var_get_axis_count) axisCount = nullptr;
        decltype(&::hb_ot_var_get_axis_infos) axes = nullptr;
        decltype(&::hb_ot_var_get_named_instance_count) instanceCount = nullptr;
        decltype(&::hb_ot_var_named_instance_get_subfamily_name_id) instanceName = nullptr;
        decltype(&::hb_ot_var_named_instance_get_design_coords) instanceCoords = nullptr;
    };
    // The callbacks an outline is drawn through.
    class Draw {
    public:
        decltype(&::hb_draw_funcs_create) create = nullptr;
        decltype(&::hb_draw_funcs_set_move_to_func) setMoveTo = nullptr;
        decltype(&::hb_draw_funcs_set_line_to_func) setLineTo = nullptr;
        decltype(&::hb_draw_funcs_set_quadratic_to_func) setQuadraticTo = nullptr;
        decltype(&::hb_draw_funcs_set_cubic_to_func) setCubicTo = nullptr;
        decltype(&::hb_draw_funcs_set_close_path_func) setClosePath = nullptr;
        decltype(&::hb_draw_funcs_make_immutable) makeImmutable = nullptr;
        decltype(&::hb_draw_funcs_destroy) destroy = nullptr;
    };
    // A run of text to shape, and the glyphs shaping leaves in it.
    class Buffers {
    public:
        decltype(&::hb_buffer_create) create = nullptr;
        decltype(&::hb_buffer_add_utf32) addUtf32 = nullptr;
        decltype(&::hb_buffer_set_direction) setDirection = nullptr;
        decltype(&::hb_buffer_set_script) setScript = nullptr;
        decltype(&::hb_buffer_set_language) setLanguage = nullptr;
        decltype(&::hb_buffer_allocation_successful) allocationSuccessful = nullptr;
        decltype(&::hb_buffer_get_glyph_infos) glyphInfos = nullptr;
        decltype(&::hb_buffer_get_glyph_positions) glyphPositions = nullptr;
        decltype(&::hb_buffer_destroy) destroy = nullptr;
    };
    // Tags, settings and names read from text and written as text.
    class Strings {
    public:
        decltype(&::hb_tag_from_string) tagFromString = nullptr;
        decltype(&::hb_tag_to_string) tagToString = nullptr;
        decltype(&::hb_variation_from_string) variation = nullptr;
        decltype(&::hb_feature_from_string) feature = nullptr;
        decltype(&::hb_script_from_string) script = nullptr;
        decltype(&::hb_language_from_string) language = nullptr;
    };
    class Unicode {
    public:
        decltype(&::hb_unicode_funcs_get_default) defaultFuncs = nullptr;
        decltype(&::hb_unicode_script) script = nullptr;
    };

    Blobs blobs;
    Faces faces;
    Fonts fonts;
    OpenType ot;
    Draw draw;
    Buffers buffers;
    Strings strings;
    Unicode unicode;
    decltype(&::hb_shape) shape = nullptr;
};

class FontconfigLibrary {
public:
    class Patterns {
    public:
        decltype(&::FcPatternCreate) create = nullptr;
        decltype(&::FcNameParse) parse = nullptr;
        decltype(&::FcPatternGetString) getString = nullptr;
        decltype(&::FcPatternGetInteger) getInteger = nullptr;
        decltype(&::FcPatternDestroy) destroy = nullptr;
    };
    class Config {
    public:
        decltype(&::FcInitLoadConfigAndFonts) load = nullptr;
        decltype(&::FcConfigSubstitute) substitute = nullptr;
        decltype(&::FcDefaultSubstitute) defaultSubstitute = nullptr;
        decltype(&::FcFontMatch) match = nullptr;
        decltype(&::FcFontList) list = nullptr;
        decltype(&::FcConfigDestroy) destroy = nullptr;
    };

    Patterns patterns;
    Config config;
    decltype(&::FcObjectSetBuild) buildObjectSet = nullptr;
    decltype(&::FcObjectSetDestroy) destroyObjectSet = nullptr;
    decltype(&::FcFontSetDestroy) destroyFontSet = nullptr;
};

class FriBidiLibrary {
public:
    decltype(&::fribidi_get_bidi_types) bidiTypes = nullptr;
    decltype(&::fribidi_get_bracket_types) bracketTypes = nullptr;
    decltype(&::fribidi_get_par_embedding_levels_ex) embeddingLevels = nullptr;
};

// Open the library `fileName` and find every entry point in it. On failure each answers false
// and says in `problem` what the loader reported (the library missing, or an entry point missing
// in it); the library is then not kept open. A library once loaded stays loaded until the
// process ends.
bool LoadHarfBuzz(const char* fileName, HarfBuzzLibrary& library, std::string& problem);
bool LoadFontconfig(const char* fileName, FontconfigLibrary& library, std::string& problem);
bool LoadFriBidi(const char* fileName, FriBidiLibrary& library, std::string& problem);

// The program's libraries (AMBREL_HARFBUZZ_SONAME, ...), each loaded by its first call from
// whichever thread makes it; null when it cannot be loaded, with the reason in `problem`.
const HarfBuzzLibrary* SystemHarfBuzz(std::string& problem);
const FontconfigLibrary* SystemFontconfig(std::string& problem);
const FriBidiLibrary* SystemFriBidi(std::string& problem);

// HarfBuzz for code that holds an object HarfBuzz made, so that the library is loaded already:
// null only when it could not be (and then there is no such object).
const HarfBuzzLibrary* LoadedHarfBuzz();

// Prints the message of a library that a run needs and cannot load: "ERROR: Unable to load
// `name`, which `use` (`problem`)."
void PrintLibraryFailure(const char* name, const char* use, const std::string& problem);

#endif
