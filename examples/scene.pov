// A small scene for the POV-Ray include file that Ambrel writes by default (ambrel.inc, object
// AMBREL_OBJECT): the word stands on a floor, lit from the front left, in a warm metal.
//
// Render it from the directory that holds ambrel.inc, for example after scripts/demo:
//
//   povray +Iexamples/scene.pov +Oambrel.png +W640 +H240 +A0.3 -D
//
// Ambrel writes POV-Ray 2.x syntax: its bounding-box declarations are floats without a closing
// semicolon, which POV-Ray 3.5 and later accept only under an older language version. Hence the
// "#version 3.0;" before the #include; the scene itself uses nothing newer than 3.0.
//
// Ambrel puts the front face of the object at its larger z. POV-Ray's coordinates are
// left-handed, so a camera at -z looking towards +z would see the object's back; the object is
// therefore mirrored in z (scale <1, 1, -1>), which turns its front, bevels included, to the
// camera and keeps the text reading from left to right.

#version 3.0;

#include "ambrel.inc"

// The object's bounding box, declared by ambrel.inc, places the camera and the floor: any word
// and any alignment fit the picture. Its z is mirrored with the object.
#declare Word_Center = <(AMBREL_OBJECT_XMin + AMBREL_OBJECT_XMax) / 2,
                        (AMBREL_OBJECT_YMin + AMBREL_OBJECT_YMax) / 2,
                        -(AMBREL_OBJECT_ZMin + AMBREL_OBJECT_ZMax) / 2>;
#declare Word_Size = max(AMBREL_OBJECT_Width, 2.5 * AMBREL_OBJECT_Height);

camera {
  location Word_Center + <-0.15, 0.2, -1.6> * Word_Size
  right <640 / 240, 0, 0>
  angle 40
  look_at Word_Center
}

light_source { Word_Center + <-2, 3, -4> * Word_Size color rgb <1, 0.97, 0.9> }
light_source { Word_Center + <3, 1, -2> * Word_Size color rgb <0.35, 0.4, 0.5> shadowless }

// A sky that darkens upwards.
sky_sphere {
  pigment {
    gradient y
    color_map { [0 color rgb <0.55, 0.62, 0.75>] [1 color rgb <0.12, 0.16, 0.3>] }
  }
}

// The floor under the word's lowest point, checkered in sixths of the word's size.
plane {
  y, AMBREL_OBJECT_YMin
  texture {
    pigment { checker color rgb <0.8, 0.8, 0.78> color rgb <0.45, 0.47, 0.5> scale Word_Size / 6 }
    finish { ambient 0.15 diffuse 0.7 reflection 0.15 }
  }
}

object {
  AMBREL_OBJECT
  scale <1, 1, -1>  // the front face to the camera
  texture {
    pigment { color rgb <0.95, 0.7, 0.25> }
    finish { ambient 0.15 diffuse 0.6 specular 0.6 roughness 0.02 metallic reflection 0.15 }
  }
}
