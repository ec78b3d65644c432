// The README's side view of the bevel profiles: a bar cut through, seen along its length, with
// one segment (left) and six segments (right). From the top of the source tree:
//   build/ambrel font=DejaVuSans.ttf font-path=/usr/share/fonts/truetype/dejavu char=I \
//       cut=0.04 bevel-type=ROUND name=ONE output=docs/profile1.inc verbose=OFF
//   build/ambrel font=DejaVuSans.ttf font-path=/usr/share/fonts/truetype/dejavu char=I \
//       cut=0.04 bevel-type=ROUND bevel-segments=6 name=SIX output=docs/profile6.inc verbose=OFF
//   cd docs && povray +Iprofile.pov +Oprofile.png +W960 +H400 +A0.3 -D
#version 3.0;
#include "profile1.inc"
#include "profile6.inc"
global_settings { assumed_gamma 1.0 }
// Looking down the bar's length (y) at its end, orthographic, so the cross-section shows true.
camera { orthographic location <0, -3, 0> up z*0.3 right -x*0.72 look_at <0, 0, 0> }
light_source { <-2, -4, 3> color rgb <1, 1, 1> }
light_source { <3, -4, -1> color rgb <0.45, 0.45, 0.5> }
background { color rgb <0.93, 0.93, 0.9> }
#declare Gold = texture {
  pigment { color rgb <0.75, 0.55, 0.2> }
  finish { ambient 0.15 diffuse 0.7 specular 0.4 roughness 0.02 }
}
object { ONE texture { Gold } translate <-0.16, 0, 0> }
object { SIX texture { Gold } translate <0.16, 0, 0> }
