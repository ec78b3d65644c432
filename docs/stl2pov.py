#!/usr/bin/env python3
"""Turns a binary STL file into a POV-Ray include file that declares it as one mesh object, for
the README's preview of a printed word (docs/printed.pov).

    docs/stl2pov.py INPUT.stl OUTPUT.inc NAME
"""
import struct
import sys


def main():
    source, target, name = sys.argv[1:4]
    with open(source, "rb") as f:
        data = f.read()
    (count,) = struct.unpack_from("<I", data, 80)
    with open(target, "w") as out:
        out.write("#declare %s = mesh {\n" % name)
        for i in range(count):
            values = struct.unpack_from("<12f", data, 84 + 50 * i)
            corners = [values[3:6], values[6:9], values[9:12]]
            out.write("  triangle { %s }\n" % ", ".join(
                "<%.9g, %.9g, %.9g>" % corner for corner in corners))
        out.write("}\n")


if __name__ == "__main__":
    main()
