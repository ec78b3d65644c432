/*
 * Derives the values the builders share from the options: the solid's z range gives the face
 * planes, and these with the side cuts give the wall levels.
 */
#include "build_common.h"

#include "layout.h"

FacePlanes FacePlanesOf(const AmbrelOptions& options) {
    const ZRange range = SolidZRange(options);
    return {range.zMax, range.zMin};
}

// With zFront 10 and a front side cut of 2, the front wall level is 8.
WallLevels WallLevelsOf(const AmbrelOptions& options) {
    const FacePlanes planes = FacePlanesOf(options);
    WallLevels levels;
    levels.zFront = planes.zFront;
    levels.zBack = planes.zBack;
    levels.zFrontWall = options.frontBevelOn ? planes.zFront - options.frontSideCut : planes.zFront;
    levels.zBackWall = options.backBevelOn ? planes.zBack + options.backSideCut : planes.zBack;
    return levels;
}

// One nonzero cut is enough to build a side; the bevel-on options are not read here.
BevelSettings BevelSettingsOf(const AmbrelOptions& options) {
    BevelSettings bevel;
    bevel.ffc = options.frontFaceCut;
    bevel.fsc = options.frontSideCut;
    bevel.bfc = options.backFaceCut;
    bevel.bsc = options.backSideCut;
    bevel.buildFront = bevel.ffc != 0 || bevel.fsc != 0;
    bevel.buildBack = bevel.bfc != 0 || bevel.bsc != 0;
    bevel.flat = options.bevelType == FLAT;
    return bevel;
}

// Null unless verbose, so users test the pointer first, as CutFaces does.
Progress* SpinnerOf(const AmbrelOptions& options, Progress* progress) {
    return options.verbose ? progress : nullptr;
}
