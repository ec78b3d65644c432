// The README's picture of shaped text. From the top of the source tree, with N for
// /usr/share/fonts/truetype/noto:
//   build/ambrel font=NotoSans-Regular.ttf font-path=N shaping=ON "string=AVATAR Type" \
//       name=KERNED output=docs/text-kerned.inc verbose=OFF cut=0.015
//   build/ambrel font=DejaVuSerif.ttf font-path=/usr/share/fonts/truetype/dejavu shaping=ON \
//       "string=ffi fl" name=LIGATURES output=docs/text-ligatures.inc verbose=OFF cut=0.015
//   build/ambrel font=NotoSansArabic-Regular.ttf font-path=N shaping=ON string=مرحبا \
//       name=ARABIC output=docs/text-arabic.inc verbose=OFF cut=0.015
//   printf 'Two lines,\ncentred\n' > block.txt
//   build/ambrel font=NotoSans-Regular.ttf font-path=N shaping=ON text-file=block.txt \
//       xpos=CENTER name=BLOCK output=docs/text-block.inc verbose=OFF cut=0.015
//   cd docs && povray +Itext.pov +Otext.png +W960 +H540 +A0.3 -D
#version 3.0;
#include "text-kerned.inc"
#include "text-ligatures.inc"
#include "text-arabic.inc"
#include "text-block.inc"
global_settings { assumed_gamma 1.0 }
// The objects are right-handed (their front faces +z); the negative right vector shows them
// unmirrored.
camera { location <0.3, -1.2, 13> up y right -x*960/540 look_at <0, 0, 0> angle 42 }
light_source { <-3, 4, 6> color rgb <1, 1, 1> }
light_source { <4, -2, 5> color rgb <0.45, 0.45, 0.5> }
background { color rgb <0.93, 0.93, 0.9> }
#declare GOLD = texture {
  pigment { color rgb <0.75, 0.55, 0.2> }
  finish { ambient 0.15 diffuse 0.7 specular 0.4 roughness 0.02 }
}
object { KERNED texture { GOLD } translate <-1.7, 1.7, 0> }
object { LIGATURES texture { GOLD } translate <3.3, 1.7, 0> }
object { ARABIC texture { GOLD } translate <3.3, -1.3, 0> }
object { BLOCK texture { GOLD } translate <-1.9, -1.0, 0> }
