// The README's picture of ridges: Liberation Serif at a deep cut, where serifs and hairlines are
// thinner than twice the cut and the bevels meet in a ridge over them. From the top of the source
// tree:
//   build/ambrel font=LiberationSerif-Regular.ttf font-path=/usr/share/fonts/truetype/liberation \
//       string=Ax cut=0.05 output=docs/ridge.inc verbose=OFF
//   cd docs && povray +Iridge.pov +Oridge.png +W960 +H480 +A0.3 -D
#version 3.0;
#include "ridge.inc"
global_settings { assumed_gamma 1.0 }
camera { location <0.7, -1.1, 1.9> up y right -x*960/480 look_at <0, 0, 0> angle 42 }
light_source { <-3, 4, 6> color rgb <1, 1, 1> }
light_source { <4, -2, 5> color rgb <0.45, 0.45, 0.5> }
background { color rgb <0.93, 0.93, 0.9> }
object { AMBREL_OBJECT
  texture {
    pigment { color rgb <0.75, 0.55, 0.2> }
    finish { ambient 0.15 diffuse 0.7 specular 0.4 roughness 0.02 }
  }
}
