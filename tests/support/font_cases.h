// The real fonts and resolutions over which the fast geometry routines are compared with their
// plain references, and the test names of those cases.
#ifndef AMBREL_TESTS_SUPPORT_FONT_CASES_H
#define AMBREL_TESTS_SUPPORT_FONT_CASES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

// A font (its path below /usr/share/fonts/truetype) and a resolution.
using FontAndResolution = std::tuple<std::string, uint16_t>;

// DejaVu Sans, DejaVu Serif, Liberation Sans and Liberation Serif at resolutions 1, 5 and 20.
inline auto ReferenceFontCases() {
    return ::testing::Combine(::testing::Values(std::string("dejavu/DejaVuSans.ttf"),
                                                std::string("dejavu/DejaVuSerif.ttf"),
                                                std::string("liberation/LiberationSans-Regular.ttf"),
                                                std::string("liberation/LiberationSerif-Regular.ttf")),
                              ::testing::Values(uint16_t{1}, uint16_t{5}, uint16_t{20}));
}

// "dejavu/DejaVuSans.ttf" at 20 is DejaVuSans_resolution20.
inline std::string FontAndResolutionName(const ::testing::TestParamInfo<FontAndResolution>& param) {
    std::string name = std::get<0>(param.param);
    name = name.substr(name.find('/') + 1);
    name = name.substr(0, name.find('.'));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_resolution" + std::to_string(std::get<1>(param.param));
}

#endif
