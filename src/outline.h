// The outline record that every font reader fills: a glyph's contours as points in design units,
// in the font's own point order and winding, with the box and the horizontal metrics beside them.
#ifndef AMBREL_OUTLINE_H
#define AMBREL_OUTLINE_H

#include <cstdint>
#include <vector>

// A control point of a quadratic arc.
constexpr uint8_t OFF_CURVE = 1;
// A point on the curve: the end of a straight edge or of an arc.
constexpr uint8_t ON_CURVE = 2;
// A control point of a cubic arc: two of them stand between the arc's on-curve ends.
constexpr uint8_t CUBIC_CONTROL = 3;

// Coordinates are design units. A TrueType glyph's are whole numbers; CFF outlines and variation
// instances may place points between units.
class POINT {
public:
    double x = 0;
    double y = 0;
    uint8_t type = 0;  // ON_CURVE, OFF_CURVE or CUBIC_CONTROL
};

class CONTOUR {
public:
    std::vector<POINT> points;  // in outline order
};

class GLYPH {
public:
    int16_t numberOfContours = 0;  // 0 for an empty glyph or one whose outline could not be read
    int16_t xMin = 0;
    int16_t yMin = 0;
    int16_t xMax = 0;
    int16_t yMax = 0;
    std::vector<CONTOUR> contours;  // numberOfContours records
    uint16_t advanceWidth = 0;
    int16_t leftSideBearing = 0;
    int16_t rightSideBearing = 0;
};

#endif
