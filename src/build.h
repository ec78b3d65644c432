// The glyph builders' public header: CreateFaces, CreateSides and CreateGlyph (glyph.h), with the
// polygonization that feeds them (polygonize.h).
#ifndef AMBREL_BUILD_H
#define AMBREL_BUILD_H

#include "glyph.h"
#include "outline.h"
#include "polygonize.h"

#endif
