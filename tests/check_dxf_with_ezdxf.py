"""Reads a DXF file of Ambrel's with ezdxf and compares its 3DFACE entities with the RAW file
written with the same settings: one face per written triangle, in the same order, with the same
corners, the fourth corner repeating the third, all on layer 0.

Usage: check_dxf_with_ezdxf.py FILE.dxf FILE.raw
Exit status 0 when they agree, 1 with a message when they do not, 77 when ezdxf is missing.
"""
import sys

try:
    import ezdxf
except ImportError:
    print("ezdxf is not installed")
    sys.exit(77)


def raw_triangles(path):
    triangles = []
    with open(path) as raw:
        for number, line in enumerate(raw, 1):
            values = [float(word) for word in line.split()]
            if len(values) != 9:
                sys.exit(f"{path}:{number}: expected nine numbers, found {len(values)}")
            triangles.append([tuple(values[0:3]), tuple(values[3:6]), tuple(values[6:9])])
    return triangles


def main():
    dxf_path, raw_path = sys.argv[1:3]
    document = ezdxf.readfile(dxf_path)
    entities = list(document.modelspace())
    faces = [e for e in entities if e.dxftype() == "3DFACE"]
    if len(faces) != len(entities):
        sys.exit(f"entities other than 3DFACE: {sorted({e.dxftype() for e in entities})}")
    triangles = raw_triangles(raw_path)
    if len(faces) != len(triangles):
        sys.exit(f"{len(faces)} faces, but {len(triangles)} triangles written as RAW")
    if not faces:
        sys.exit("no faces at all")
    for index, (face, triangle) in enumerate(zip(faces, triangles)):
        corners = [tuple(face.dxf.get(f"vtx{i}")) for i in range(4)]
        if corners[:3] != triangle or corners[3] != corners[2]:
            sys.exit(f"face {index}: corners {corners}, RAW triangle {triangle}")
        if face.dxf.layer != "0":
            sys.exit(f"face {index} is on layer {face.dxf.layer!r}")
    print(f"{len(faces)} faces agree")


if __name__ == "__main__":
    main()
