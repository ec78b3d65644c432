// The README's picture of a bevel of one segment (top) and of six segments (bottom). From the top
// of the source tree:
//   build/ambrel font=LiberationSerif-Regular.ttf font-path=/usr/share/fonts/truetype/liberation \
//       string=Round cut=0.04 bevel-type=ROUND name=ONE output=docs/segments1.inc verbose=OFF
//   build/ambrel font=LiberationSerif-Regular.ttf font-path=/usr/share/fonts/truetype/liberation \
//       string=Round cut=0.04 bevel-type=ROUND bevel-segments=6 name=SIX \
//       output=docs/segments6.inc verbose=OFF
//   cd docs && povray +Isegments.pov +Osegments.png +W960 +H560 +A0.3 -D
#version 3.0;
#include "segments1.inc"
#include "segments6.inc"
global_settings { assumed_gamma 1.0 }
// The object is right-handed (its front faces +z); the negative right vector shows it unmirrored.
camera { location <0.4, -1.2, 3.2> up y right -x*960/560 look_at <0, 0, 0> angle 46 }
light_source { <-3, 4, 6> color rgb <1, 1, 1> }
light_source { <4, -2, 5> color rgb <0.45, 0.45, 0.5> }
background { color rgb <0.93, 0.93, 0.9> }
#declare Gold = texture {
  pigment { color rgb <0.75, 0.55, 0.2> }
  finish { ambient 0.15 diffuse 0.7 specular 0.5 roughness 0.01 }
}
object { ONE texture { Gold } translate <0, 0.42, 0> }
object { SIX texture { Gold } translate <0, -0.42, 0> }
