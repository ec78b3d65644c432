// The README's preview of a printed word: the binary STL that format=STL writes, turned into a
// POV-Ray mesh by docs/stl2pov.py and shown in matte plastic on a print bed. From the top of the
// source tree:
//   build/ambrel font=DejaVuSans-Bold.ttf font-path=/usr/share/fonts/truetype/dejavu \
//       string=Ambrel format=STL scale=20 depth=0.25 cut=0.01 output=docs/printed.stl verbose=OFF
//   docs/stl2pov.py docs/printed.stl docs/printed.inc PRINTED
//   cd docs && povray +Iprinted.pov +Oprinted.png +W800 +H300 +A0.3 -D
#version 3.7;
#include "printed.inc"
global_settings { assumed_gamma 1.0 }
// STL is right-handed; the negative right vector shows the word unmirrored.
camera { location <0, -105, 88> up y right -x*800/300 look_at <0, -2, 0> angle 40 sky z }
light_source { <-60, -80, 120> color rgb <1, 1, 1> }
light_source { <70, -40, 60> color rgb <0.35, 0.35, 0.4> shadowless }
background { color rgb <0.9, 0.92, 0.95> }
// The bed under the word (the word's back face lies at z = -2.5).
plane { z, -2.5
  texture {
    pigment { checker color rgb <0.16, 0.17, 0.19> color rgb <0.2, 0.21, 0.23> scale 10 }
    finish { ambient 0.2 diffuse 0.6 specular 0.1 }
  }
}
object { PRINTED
  texture {
    pigment { color rgb <0.85, 0.3, 0.15> }
    finish { ambient 0.15 diffuse 0.75 specular 0.15 roughness 0.05 }
  }
}
