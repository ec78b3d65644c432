// The README's picture of bevels on a serif word. From the top of the source tree:
//   build/ambrel font=LiberationSerif-Regular.ttf font-path=/usr/share/fonts/truetype/liberation \
//       string=Bevels cut=0.02 output=docs/bevels.inc verbose=OFF
//   cd docs && povray +Ibevels.pov +Obevels.png +W960 +H400 +A0.3 -D
#version 3.0;
#include "bevels.inc"
global_settings { assumed_gamma 1.0 }
// The object's front face is at its larger z; mirrored in z it faces the camera at -z, bevels
// included, and the word reads from left to right.
camera { location <0.5, -1.4, -4.2> up y right x*960/400 look_at <0, 0, 0> angle 42 }
light_source { <-3, 4, -6> color rgb <1, 1, 1> }
light_source { <4, -2, -5> color rgb <0.45, 0.45, 0.5> }
background { color rgb <0.93, 0.93, 0.9> }
object { AMBREL_OBJECT
  scale <1, 1, -1>
  texture {
    pigment { color rgb <0.75, 0.55, 0.2> }
    finish { ambient 0.15 diffuse 0.7 specular 0.4 roughness 0.02 }
  }
}
