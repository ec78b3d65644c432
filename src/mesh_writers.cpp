/*
 * Writes the character meshes to an output stream as STL, OBJ, PLY, GLB or 3MF. Corner indices
 * count within one character, so OBJ and PLY add the number of positions written before it, GLB
 * welds and renumbers the corners part by part, 3MF keeps one object per character, and STL
 * repeats the coordinates. Positions stay in em units in the mesh and are scaled only on the way
 * out. STL, PLY and the binary chunk of GLB pass through a `ByteSink`, which has to be flushed at
 * the end, while 3MF is assembled by lib3mf and reaches the stream in one piece. None of the
 * writers reads `failure`, so a mesh that failed is written as far as it got.
 */
#include "mesh_writers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "lib3mf_library.h"
#include "number_format.h"

namespace {

// Indexed by `MeshTriangle::group`, as `PART_TEXTURES` is: the two tables must keep the same
// order, and a new group needs an entry in both.
const char* const PART_NAMES[GROUP_COUNT] = {"front_faces", "back_faces", "front_bevels",
                                             "back_bevels", "sides"};

// The texture setting of each part, which names its material in OBJ and glTF.
std::string AmbrelOptions::*const PART_TEXTURES[GROUP_COUNT] = {
    &AmbrelOptions::frontFaceTexture, &AmbrelOptions::backFaceTexture,
    &AmbrelOptions::frontBevelTexture, &AmbrelOptions::backBevelTexture,
    &AmbrelOptions::sideTexture};

// ---------------------------------------------------------------------------------------------
// Little-endian bytes

// Stores the bytes lowest first: a plain copy on a little-endian machine, byte by byte on
// any other.
void storeU32(char* at, uint32_t value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(at, &value, sizeof value);
#else
    at[0] = static_cast<char>(value & 0xFF);
    at[1] = static_cast<char>((value >> 8) & 0xFF);
    at[2] = static_cast<char>((value >> 16) & 0xFF);
    at[3] = static_cast<char>(value >> 24);
#endif
}

// Copies the bits with memcpy, since reading a float through an integer pointer is undefined in
// C++. Unlike `bitsOf`, it keeps the sign of -0.
uint32_t floatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void putU32(std::string& bytes, uint32_t value) {
    char word[4];
    storeU32(word, value);
    bytes.append(word, sizeof word);
}

// Binary output gathered in one block of fixed size and handed to the stream a block at a
// time: one write call per block, and no more memory touched than the block, however large the
// file.
class ByteSink {
public:
    explicit ByteSink(std::ostream& out) : out_(out), block_(BLOCK) {}

    // Room for `size` bytes (at most BLOCK) at the end of the block, which the caller fills.
    char* Room(size_t size) {
        // A record that does not fit sends the block off first, so no record is ever split. With
        // PLY's 13-byte faces alone, 5041 of them fill 65533 bytes, and the next one flushes those
        // and starts at 0. The caller must fill its room before asking for more, because the next
        // call may write the block out.
        if (used_ + size > block_.size()) Flush();
        char* at = block_.data() + used_;
        used_ += size;
        return at;
    }
    void U32(uint32_t value) { storeU32(Room(4), value); }
    void Floats(const float* values, size_t count) {
        for (size_t i = 0; i < count; ++i) storeU32(Room(4), floatBits(values[i]));
    }
    // There is no destructor that does this, so each writer must call it after its last record or
    // lose the tail of the file. Anything written straight to the stream has to go out before the
    // sink's first flush to come first in the file.
    void Flush() {
        out_.write(block_.data(), static_cast<std::streamsize>(used_));
        used_ = 0;
    }

private:
    // Also the upper limit of a single `Room` request: a larger one would still not fit after the
    // flush.
    static constexpr size_t BLOCK = size_t{1} << 16;
    std::ostream& out_;
    std::vector<char> block_;
    size_t used_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Shared pieces

// A written coordinate: em units times the scale.
VECTOR scaled(const VECTOR& p, double scale) {
    // A scale of exactly 1 skips the multiplication and gives the position back unchanged.
    return scale == 1 ? p : VECTOR(scale * p.x, scale * p.y, scale * p.z);
}

// Three coordinates as little-endian floats at `at`; answers the end.
char* storePoint(char* at, const VECTOR& p) {
    storeU32(at, floatBits(static_cast<float>(p.x)));
    storeU32(at + 4, floatBits(static_cast<float>(p.y)));
    storeU32(at + 8, floatBits(static_cast<float>(p.z)));
    return at + 12;
}

// IsFinite, inlined: the writers ask it of every triangle.
bool finite(const VECTOR& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The triangle's outward unit normal; (0, 0, 0) for a triangle without area.
VECTOR outwardNormal(const CharacterMesh& character, const MeshTriangle& triangle) {
    // `FaceNormal` gives non-finite components for a triangle without area, and those must not
    // reach the file.
    const VECTOR normal = FaceNormal(character, triangle);
    return finite(normal) ? normal : VECTOR();
}

// The corners' shading normals of triangle t: the builder's where the triangle type is smooth
// and the normal is kept and usable, otherwise the triangle's own, computed once.
void shadingNormals(const CharacterMesh& character, size_t t, bool smooth, VECTOR normals[3]) {
    const MeshTriangle& triangle = character.triangles[t];
    // From here on `smooth` also means that `character.normals` has an entry for triangle t, which
    // the indexing below relies on.
    smooth = smooth && !character.normals.empty();
    bool faceKnown = false;
    VECTOR face;
    for (int k = 0; k < 3; ++k) {
        if (smooth) {
            const VECTOR& n = character.normals[t].at[k];
            const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            // The length test turns down a zero normal as well as one that is not normalized: a
            // length of 0.999 is off by 1e-3 and falls through to the face normal. The choice is
            // made corner by corner, so one triangle can mix both kinds.
            if (finite(n) && std::fabs(length - 1) < 1e-6) {
                normals[k] = n;
                continue;
            }
        }
        if (!faceKnown) {
            face = FaceNormal(character, triangle);
            // A unit vector has to stand in here, where `outwardNormal` answers zero, because glTF
            // requires normals of unit length.
            if (!finite(face)) face = VECTOR(0, 0, 1);
            faceKnown = true;
        }
        normals[k] = face;
    }
}

// Texts may hold spaces, which OBJ material names cannot.
std::string materialName(const AmbrelOptions& options, int group) {
    // An empty texture setting falls back to the part's name, so a material is never nameless. A
    // setting of "old oak" becomes "old_oak".
    std::string name = options.*PART_TEXTURES[group];
    if (name.empty()) return PART_NAMES[group];
    for (char& c : name)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') c = '_';
    return name;
}

// STL and PLY state this count ahead of the triangles, so it must cover exactly the triangles that
// their loops write.
size_t triangleCount(const ObjectMesh& mesh) {
    size_t count = 0;
    for (const CharacterMesh& character : mesh.characters) count += character.triangles.size();
    return count;
}

void writeBytes(std::ostream& out, const std::string& bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

uint64_t bitsOf(double value) {
    // -0 compares equal to 0 and is replaced by +0 here. Without this, the two would have
    // different bits and count as different coordinates or normals.
    if (value == 0) value = 0.0;
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Numbers each distinct key of N exact bit patterns (of coordinates and normals) in the order
// keys first come: open addressing with linear probing over a table at most half full.
template <size_t N>
class FirstSeen {
public:
    // The words must come from `bitsOf`: keys are compared byte by byte, so a raw -0 would not
    // match 0.
    class Key {
    public:
        uint64_t bits[N];
    };

    // The number of `key`; a new key takes the next number and sets `added`.
    uint32_t Number(const Key& key, bool& added) {
        // Growing before the search keeps at least half of the slots empty, which is what ends the
        // probing loop. The first call finds no slots and makes 1024. These serve until 512 keys
        // are stored, and the next call then doubles the table to 2048.
        if (2 * (keys_.size() + 1) > slots_.size()) grow();
        // The table size is a power of two, so the mask wraps the probe from the last slot back to
        // the first.
        const size_t mask = slots_.size() - 1;
        for (size_t i = slot(key);; i = (i + 1) & mask) {
            if (slots_[i] == EMPTY) {
                // A slot holds the key's index in `keys_`, which is also its number. Numbers
                // therefore start at 0 and have no gaps, and callers can append a new key's data
                // to their own list and stay in step.
                slots_[i] = static_cast<uint32_t>(keys_.size());
                keys_.push_back(key);
                added = true;
                return slots_[i];
            }
            if (std::memcmp(keys_[slots_[i]].bits, key.bits, sizeof key.bits) == 0) {
                added = false;
                return slots_[i];
            }
        }
    }

private:
    static constexpr uint32_t EMPTY = 0xFFFFFFFFu;

    // Each word multiplied in by the golden ratio's odd multiple; the slot is taken from the
    // top bits, which every bit reaches (the low bits of a float's double are all zero).
    size_t slot(const Key& key) const {
        uint64_t h = 0;
        // A multiplication carries bits only upwards, so `h >> 32` folds the upper half back down
        // before the next word is mixed in.
        for (uint64_t b : key.bits) h = (h ^ b ^ (h >> 32)) * 0x9E3779B97F4A7C15ULL;
        return static_cast<size_t>(h >> shift_);
    }

    // Builds the table anew, since a key's slot depends on the table size. The keys keep their
    // places in `keys_`, so numbers already handed out stay valid.
    void grow() {
        slots_.assign(slots_.empty() ? 1024 : 2 * slots_.size(), EMPTY);
        shift_ = 64;
        // Leaves `shift_` at 64 minus the base-2 logarithm of the size: 1024 slots take ten steps
        // to 54, and `h >> 54` is then a slot from 0 to 1023.
        for (size_t size = slots_.size(); size > 1; size >>= 1) --shift_;
        const size_t mask = slots_.size() - 1;
        for (uint32_t k = 0; k < keys_.size(); ++k) {
            // The stored keys are known to be distinct, so each only needs the next empty slot and
            // no comparison.
            size_t i = slot(keys_[k]);
            while (slots_[i] != EMPTY) i = (i + 1) & mask;
            slots_[i] = k;
        }
    }

    std::vector<uint32_t> slots_;
    std::vector<Key> keys_;
    int shift_ = 64;
};

// JSON string text of `text`.
std::string jsonString(const std::string& text) {
    std::string json = "\"";
    for (char c : text) {
        // The unsigned value keeps bytes from 0x80 up out of the control character branch where
        // char is signed. They are copied as they are, so UTF-8 text stays intact.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            json += escape;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

// A float as JSON text that reads back as exactly that float.
void appendFloat(std::string& text, float value) { AppendNumber(text, value, 9); }

}  // namespace

// A group outside the table gives an empty string, never a null pointer.
const char* PartName(int group) {
    return group >= 0 && group < GROUP_COUNT ? PART_NAMES[group] : "";
}

// ---------------------------------------------------------------------------------------------
// STL

bool WriteStlFile(std::ostream& out, const AmbrelOptions& options, const ObjectMesh& mesh) {
    // A binary STL header must not begin with "solid", which marks the text form.
    std::string header = "Ambrel 1.51 binary STL " + options.objectName;
    // The header field is exactly 80 bytes: a long object name is cut off and a short one is
    // filled up with zeros.
    header.resize(80, '\0');
    ByteSink sink(out);
    std::memcpy(sink.Room(80), header.data(), 80);
    // Stands at byte 80, and the facets follow at 84. A mesh of 12 triangles thus makes a file of
    // 84 + 12 * 50 = 684 bytes.
    sink.U32(static_cast<uint32_t>(triangleCount(mesh)));
    constexpr size_t FACET = 50;  // normal, three corners, a 16-bit attribute of 0
    for (const CharacterMesh& character : mesh.characters) {
        for (const MeshTriangle& triangle : character.triangles) {
            // `storePoint` moves `at` on by 12 bytes each time. After the normal and three corners
            // it stands at byte 48 of the facet, where the two attribute bytes go.
            char* at = storePoint(sink.Room(FACET), outwardNormal(character, triangle));
            for (int k = 0; k < 3; ++k)
                at = storePoint(at, scaled(character.positions[triangle.corners[k]], options.scale));
            at[0] = at[1] = 0;
        }
    }
    sink.Flush();
    return true;
}

// ---------------------------------------------------------------------------------------------
// OBJ

namespace {

// The tag brings its own trailing space, as in "v ".
void appendTriple(std::string& text, const char* tag, const VECTOR& v, int digits) {
    text += tag;
    AppendNumber(text, v.x, digits);
    text += ' ';
    AppendNumber(text, v.y, digits);
    text += ' ';
    AppendNumber(text, v.z, digits);
    text += '\n';
}

// The "v" lines, character after character; answers each character's first index in the file.
std::vector<size_t> writeObjPositions(std::ostream& out, const AmbrelOptions& options,
                                      const ObjectMesh& mesh, int digits, std::string& text) {
    std::vector<size_t> firstPosition;
    size_t positions = 0;
    for (const CharacterMesh& character : mesh.characters) {
        // Taken before this character's positions are added, so it counts only the earlier ones.
        // Characters with 8 and 6 positions start at 0 and 8.
        firstPosition.push_back(positions);
        positions += character.positions.size();
        for (const VECTOR& point : character.positions)
            appendTriple(text, "v ", scaled(point, options.scale), digits);
    }
    // On entry `text` already held the comment and object lines, so they go out here ahead of the
    // positions. It is handed back empty for the lines that follow.
    writeBytes(out, text);
    text.clear();
    return firstPosition;
}

// The "vn" lines, each distinct normal once; answers each character's normal number per
// triangle corner.
std::vector<std::vector<uint32_t>> appendObjNormals(const ObjectMesh& mesh, int digits,
                                                    std::string& text) {
    std::vector<std::vector<uint32_t>> cornerNormals(mesh.characters.size());
    // Shared by all characters, because normal numbers in an OBJ file run through the whole file.
    FirstSeen<3> known;
    for (size_t c = 0; c < mesh.characters.size(); ++c) {
        const CharacterMesh& character = mesh.characters[c];
        cornerNormals[c].reserve(3 * character.triangles.size());
        for (size_t t = 0; t < character.triangles.size(); ++t) {
            VECTOR corners[3];
            shadingNormals(character, t, true, corners);
            for (const VECTOR& n : corners) {
                bool added = false;
                const uint32_t number =
                    known.Number({{bitsOf(n.x), bitsOf(n.y), bitsOf(n.z)}}, added);
                // A line is added exactly when a new number is given out, so the n-th "vn" line
                // belongs to number n - 1. Flat-sided boxes therefore need six lines for all their
                // corners. Normals are told apart by their exact bits, so two that print alike at
                // few digits still get a line each.
                if (added) appendTriple(text, "vn ", n, digits);
                // Pushed for every corner, known or new: corner k of triangle t must end up at 3 *
                // t + k, where the face loop looks for it.
                cornerNormals[c].push_back(number);
            }
        }
    }
    return cornerNormals;
}

void appendIndex(std::string& text, size_t index) {
    // The largest 64-bit index has 20 digits, so the conversion cannot run out of room and its
    // error code needs no check.
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, index);
    text.append(digits, end.ptr);
}

}  // namespace

bool WriteObjFile(std::ostream& out, const AmbrelOptions& options, const ObjectMesh& mesh) {
    // A precision of 0 or less stands for the default of 6.
    const int digits = options.precision > 0 ? options.precision : 6;
    const bool smooth = options.triangleType == SMOOTH;
    std::string text = "# Ambrel Version 1.51\no " + options.objectName + "\n";
    const std::vector<size_t> firstPosition = writeObjPositions(out, options, mesh, digits, text);
    std::vector<std::vector<uint32_t>> cornerNormals;
    // The "vn" lines stay in `text` and leave with the first batch of faces, so they still come
    // before every face that refers to them.
    if (smooth) cornerNormals = appendObjNormals(mesh, digits, text);

    // The faces, one group and material a part.
    for (int group = 0; group < GROUP_COUNT; ++group) {
        // The group and material lines wait for the part's first triangle, so a part without
        // triangles leaves no trace. One pass over all characters per part keeps each part's faces
        // together in a single group.
        bool started = false;
        for (size_t c = 0; c < mesh.characters.size(); ++c) {
            const CharacterMesh& character = mesh.characters[c];
            for (size_t t = 0; t < character.triangles.size(); ++t) {
                const MeshTriangle& triangle = character.triangles[t];
                if (triangle.group != group) continue;
                if (!started) {
                    text += std::string("g ") + PART_NAMES[group] + "\nusemtl " +
                            materialName(options, group) + "\n";
                    started = true;
                }
                text += 'f';
                for (int k = 0; k < 3; ++k) {
                    text += ' ';
                    // OBJ counts from 1. Corner 2 of a character whose first position is 8 is
                    // written as 11.
                    appendIndex(text, firstPosition[c] + triangle.corners[k] + 1);
                    if (smooth) {
                        // The double slash leaves out the texture coordinate index between
                        // position and normal.
                        text += "//";
                        appendIndex(text, size_t{cornerNormals[c][3 * t + static_cast<size_t>(k)]} + 1);
                    }
                }
                text += '\n';
                // Sends the text on once it passes 64 KiB, so the face text never grows with the
                // size of the mesh.
                if (text.size() > (size_t{1} << 16)) {
                    writeBytes(out, text);
                    text.clear();
                }
            }
        }
    }
    // Writes what is left since the last full batch, including the "vn" lines when the mesh was
    // too small to fill one.
    writeBytes(out, text);
    return true;
}

// ---------------------------------------------------------------------------------------------
// PLY

namespace {

// Each character's vertex normals when every corner at every vertex has the same shading
// normal; empty when any vertex has two.
std::vector<std::vector<VECTOR>> plyVertexNormals(const ObjectMesh& mesh) {
    std::vector<std::vector<VECTOR>> normals(mesh.characters.size());
    for (size_t c = 0; c < mesh.characters.size(); ++c) {
        const CharacterMesh& character = mesh.characters[c];
        // Marks the vertices that have a normal already; the initial value in `normals` cannot
        // tell that. A position that no triangle uses keeps the initial value.
        std::vector<bool> seen(character.positions.size(), false);
        normals[c].resize(character.positions.size());
        for (size_t t = 0; t < character.triangles.size(); ++t) {
            const MeshTriangle& triangle = character.triangles[t];
            VECTOR corners[3];
            shadingNormals(character, t, true, corners);
            for (int k = 0; k < 3; ++k) {
                const VECTOR& n = corners[k];
                const uint32_t v = triangle.corners[k];
                if (!seen[v]) {
                    seen[v] = true;
                    normals[c][v] = n;
                } else if (bitsOf(n.x) != bitsOf(normals[c][v].x) ||
                           bitsOf(n.y) != bitsOf(normals[c][v].y) ||
                           bitsOf(n.z) != bitsOf(normals[c][v].z)) {
                    // One conflict drops the normals of all characters, because a PLY header
                    // declares the same properties for every vertex. The corner of a flat-sided
                    // box, where faces with three different normals meet, is enough.
                    return {};
                }
            }
        }
    }
    return normals;
}

}  // namespace

bool WritePlyFile(std::ostream& out, const AmbrelOptions& options, const ObjectMesh& mesh) {
    size_t vertices = 0;
    for (const CharacterMesh& character : mesh.characters) vertices += character.positions.size();
    const size_t faces = triangleCount(mesh);

    // A vertex normal is written only when every corner at every vertex has the same one.
    std::vector<std::vector<VECTOR>> normals;
    // Characters without positions would still give a list that is not empty, and the header would
    // then declare normals for no vertices. The count keeps that out.
    if (options.triangleType == SMOOTH && vertices > 0) normals = plyVertexNormals(mesh);
    const bool oneNormalEach = !normals.empty();

    std::string header = "ply\nformat binary_little_endian 1.0\ncomment Ambrel Version 1.51\n";
    header += "element vertex " + std::to_string(vertices) + "\n";
    header += "property float x\nproperty float y\nproperty float z\n";
    // Must agree with the vertex loop below: a reader takes 24 bytes a vertex with these
    // properties and 12 without.
    if (oneNormalEach) header += "property float nx\nproperty float ny\nproperty float nz\n";
    header += "element face " + std::to_string(faces) + "\n";
    header += "property list uchar uint vertex_indices\nend_header\n";
    writeBytes(out, header);
    ByteSink sink(out);
    for (size_t c = 0; c < mesh.characters.size(); ++c) {
        const CharacterMesh& character = mesh.characters[c];
        for (size_t v = 0; v < character.positions.size(); ++v) {
            storePoint(sink.Room(12), scaled(character.positions[v], options.scale));
            if (oneNormalEach) storePoint(sink.Room(12), normals[c][v]);
        }
    }
    // Number of vertices written for the earlier characters. PLY counts from 0, so unlike OBJ
    // nothing more is added.
    uint32_t first = 0;
    for (const CharacterMesh& character : mesh.characters) {
        for (const MeshTriangle& triangle : character.triangles) {
            // One byte for the corner count, always 3, and three 4-byte indices, as the header's
            // list property declares.
            char* at = sink.Room(13);
            at[0] = 3;
            for (int k = 0; k < 3; ++k) storeU32(at + 1 + 4 * k, first + triangle.corners[k]);
        }
        first += static_cast<uint32_t>(character.positions.size());
    }
    sink.Flush();
    return true;
}
// ---------------------------------------------------------------------------------------------
// GLB

namespace {

// One part's vertices (position and normal, welded where both agree) and triangle indices.
class Primitive {
public:
    int group = 0;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<uint32_t> indices;
    // Bounds of the positions as written, after scaling and rounding to float, since glTF's
    // position accessor must state them.
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
};

// Collects the part's triangles from all characters into one vertex list. Corners share a vertex
// only where both position and normal agree, so a sharp edge keeps separate vertices for its two
// sides.
Primitive buildPrimitive(const ObjectMesh& mesh, const AmbrelOptions& options, int group) {
    Primitive primitive;
    primitive.group = group;
    const bool smooth = options.triangleType == SMOOTH;
    FirstSeen<6> known;
    for (const CharacterMesh& character : mesh.characters) {
        for (size_t t = 0; t < character.triangles.size(); ++t) {
            const MeshTriangle& triangle = character.triangles[t];
            if (triangle.group != group) continue;
            VECTOR corners[3];
            shadingNormals(character, t, smooth, corners);
            for (int k = 0; k < 3; ++k) {
                const VECTOR p = scaled(character.positions[triangle.corners[k]], options.scale);
                const VECTOR& n = corners[k];
                // Rounded to float before they are compared, so that two corners which would be
                // the same in the file become one vertex.
                const float values[6] = {static_cast<float>(p.x), static_cast<float>(p.y),
                                         static_cast<float>(p.z), static_cast<float>(n.x),
                                         static_cast<float>(n.y), static_cast<float>(n.z)};
                FirstSeen<6>::Key key{};
                for (int i = 0; i < 6; ++i) key.bits[i] = bitsOf(values[i]);
                bool added = false;
                const uint32_t index = known.Number(key, added);
                if (added) {
                    for (int i = 0; i < 3; ++i) {
                        // The first vertex sets the bounds whatever its value. Otherwise the
                        // initial 0 would stay as the minimum of a part that runs from x = 2 to x
                        // = 5.
                        if (index == 0 || values[i] < primitive.min[i]) primitive.min[i] = values[i];
                        if (index == 0 || values[i] > primitive.max[i]) primitive.max[i] = values[i];
                        // `index` equals the number of vertices stored so far whenever `added` is
                        // set, so appending puts the new vertex exactly at its index.
                        primitive.positions.push_back(values[i]);
                        primitive.normals.push_back(values[3 + i]);
                    }
                }
                // Corners are recorded in their original order, which keeps the triangle's
                // orientation.
                primitive.indices.push_back(index);
            }
        }
    }
    return primitive;
}

void appendVector(std::string& json, const float values[3]) {
    json += '[';
    for (int i = 0; i < 3; ++i) {
        if (i) json += ',';
        appendFloat(json, values[i]);
    }
    json += ']';
}

// The JSON arrays that describe the primitives, and the binary chunk's length: each
// primitive's positions, normals and indices in turn, all 4-byte aligned.
class GlbLayout {
public:
    // Each string holds array elements joined by commas, without the brackets, which `glbJson`
    // adds.
    std::string views, accessors, meshPrimitives, materials;
    size_t binLength = 0;
};

// Adds the buffer views, accessors, mesh primitive and material of primitive `i`.
void describePrimitive(const Primitive& p, size_t i, const AmbrelOptions& options,
                       GlbLayout& layout) {
    const size_t vertexCount = p.positions.size() / 3;
    // Every primitive adds three views and three accessors, in the same order, so one number
    // serves for both: primitive 2 owns 6, 7 and 8. Primitives must therefore be described in the
    // order 0, 1, 2 and so on.
    const size_t base = 3 * i;
    const std::string comma = i ? "," : "";
    const size_t positionsAt = layout.binLength;
    // Floats and indices take 4 bytes each, so every offset stays a multiple of 4. For a first
    // primitive with 4 vertices and 6 indices, the positions start at 0, the normals at 48, the
    // indices at 96, and `binLength` becomes 120.
    const size_t normalsAt = positionsAt + 4 * p.positions.size();
    const size_t indicesAt = normalsAt + 4 * p.normals.size();
    layout.binLength = indicesAt + 4 * p.indices.size();

    layout.views += comma + "{\"buffer\":0,\"byteOffset\":" + std::to_string(positionsAt) +
                    ",\"byteLength\":" + std::to_string(normalsAt - positionsAt) +
                    ",\"target\":34962},{\"buffer\":0,\"byteOffset\":" + std::to_string(normalsAt) +
                    ",\"byteLength\":" + std::to_string(indicesAt - normalsAt) +
                    ",\"target\":34962},{\"buffer\":0,\"byteOffset\":" + std::to_string(indicesAt) +
                    ",\"byteLength\":" + std::to_string(layout.binLength - indicesAt) +
                    ",\"target\":34963}";
    std::string& accessors = layout.accessors;
    accessors += comma + "{\"bufferView\":" + std::to_string(base) +
                 ",\"componentType\":5126,\"count\":" + std::to_string(vertexCount) +
                 ",\"type\":\"VEC3\",\"min\":";
    appendVector(accessors, p.min);
    accessors += ",\"max\":";
    appendVector(accessors, p.max);
    accessors += "},{\"bufferView\":" + std::to_string(base + 1) +
                 ",\"componentType\":5126,\"count\":" + std::to_string(vertexCount) +
                 ",\"type\":\"VEC3\"},{\"bufferView\":" + std::to_string(base + 2) +
                 ",\"componentType\":5125,\"count\":" + std::to_string(p.indices.size()) +
                 ",\"type\":\"SCALAR\"}";
    layout.meshPrimitives += comma + "{\"attributes\":{\"POSITION\":" + std::to_string(base) +
                             ",\"NORMAL\":" + std::to_string(base + 1) +
                             "},\"indices\":" + std::to_string(base + 2) +
                             ",\"material\":" + std::to_string(i) + ",\"mode\":4}";
    // One material is added per primitive, even if two share a name, so primitive `i` can refer to
    // material `i`.
    layout.materials += comma + "{\"name\":" + jsonString(materialName(options, p.group)) + "}";
}

// The JSON chunk's text, padded with spaces to 4 bytes.
std::string glbJson(const GlbLayout& layout, const AmbrelOptions& options, bool empty) {
    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"Ambrel 1.51\"},\"scene\":0";
    // glTF allows no empty arrays, so an object without triangles gets a bare scene and none of
    // the other lists.
    if (empty) {
        json += ",\"scenes\":[{}]}";
    } else {
        json += ",\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"name\":" +
                jsonString(options.objectName) + ",\"mesh\":0}],\"meshes\":[{\"name\":" +
                jsonString(options.objectName) + ",\"primitives\":[" + layout.meshPrimitives +
                "]}],\"materials\":[" + layout.materials + "],\"accessors\":[" +
                layout.accessors + "],\"bufferViews\":[" + layout.views +
                "],\"buffers\":[{\"byteLength\":" + std::to_string(layout.binLength) + "}]}";
    }
    while (json.size() % 4 != 0) json += ' ';  // chunks are padded to 4 bytes
    return json;
}

}  // namespace

bool WriteGlbFile(std::ostream& out, const AmbrelOptions& options, const ObjectMesh& mesh) {
    std::vector<Primitive> primitives;
    GlbLayout layout;
    for (int group = 0; group < GROUP_COUNT; ++group) {
        Primitive primitive = buildPrimitive(mesh, options, group);
        // Parts without triangles are left out before they get a number, so the numbers passed to
        // `describePrimitive` have no gaps.
        if (primitive.indices.empty()) continue;
        // Has to come before the move below, which empties `primitive`, and before the list grows,
        // since its size is this primitive's number.
        describePrimitive(primitive, primitives.size(), options, layout);
        primitives.push_back(std::move(primitive));
    }
    const std::string json = glbJson(layout, options, primitives.empty());

    // The header, the JSON chunk, and the binary chunk when there is anything to put in it.
    std::string head = "glTF";
    putU32(head, 2);
    const size_t bin = layout.binLength;
    // The length of the whole file: the 12-byte header, then each chunk with 8 bytes for its own
    // length and type. With 1000 bytes of JSON and 120 of binary data that is 12 + 8 + 1000 + 8 +
    // 120 = 1148.
    putU32(head, static_cast<uint32_t>(12 + 8 + json.size() + (bin == 0 ? 0 : 8 + bin)));
    putU32(head, static_cast<uint32_t>(json.size()));
    head += "JSON";
    writeBytes(out, head);
    writeBytes(out, json);
    if (bin == 0) return true;
    ByteSink sink(out);
    sink.U32(static_cast<uint32_t>(bin));
    std::memcpy(sink.Room(4), "BIN\0", 4);
    // The order must repeat the one in which `describePrimitive` gave out the offsets. The arrays
    // lie back to back, and the total is already a multiple of 4, so no padding is needed.
    for (const Primitive& p : primitives) {
        sink.Floats(p.positions.data(), p.positions.size());
        sink.Floats(p.normals.data(), p.normals.size());
        for (uint32_t index : p.indices) sink.U32(index);
    }
    sink.Flush();
    return true;
}

// ---------------------------------------------------------------------------------------------
// 3MF

namespace {

// Releases a lib3mf instance when it goes out of scope.
class Lib3mfHandle {
public:
    const Lib3mfLibrary& library;
    NMR::PLib3MFBase* pointer = nullptr;
    explicit Lib3mfHandle(const Lib3mfLibrary& owner) : library(owner) {}
    // A copy would release the same instance a second time.
    Lib3mfHandle(const Lib3mfHandle&) = delete;
    Lib3mfHandle& operator=(const Lib3mfHandle&) = delete;
    ~Lib3mfHandle() {
        // The pointer stays null when lib3mf created nothing, and then there is nothing to
        // release. Handles in one scope are released in reverse order of declaration, so an item
        // goes before its mesh and the writer before the model.
        if (pointer) library.release(pointer);
    }
};

// The n-th fixed UUID of a file (lib3mf would otherwise draw random ones).
std::string fixedUuid(unsigned n) {
    char text[40];
    // The number fills the last twelve hexadecimal digits: 10 ends in 00000000000a. Equal input
    // thus gives equal UUIDs on every run, as long as the calls keep their order.
    std::snprintf(text, sizeof text, "414d4252-454c-4000-8000-%012x", n);
    return text;
}

// Adds one character's mesh to the model as a mesh object with its build item.
bool addCharacter(const Lib3mfLibrary& lib, NMR::PLib3MFModel* model, const CharacterMesh& character,
                  const AmbrelOptions& options, unsigned object, unsigned& uuids) {
    using namespace NMR;
    std::vector<MODELMESHVERTEX> vertices(character.positions.size());
    // Vertices keep their order and the character its own object, so the corner indices can be
    // copied without an offset.
    for (size_t v = 0; v < vertices.size(); ++v) {
        const VECTOR p = scaled(character.positions[v], options.scale);
        vertices[v].m_fPosition[0] = static_cast<float>(p.x);
        vertices[v].m_fPosition[1] = static_cast<float>(p.y);
        vertices[v].m_fPosition[2] = static_cast<float>(p.z);
    }
    std::vector<MODELMESHTRIANGLE> triangles(character.triangles.size());
    for (size_t t = 0; t < triangles.size(); ++t)
        for (int k = 0; k < 3; ++k) triangles[t].m_nIndices[k] = character.triangles[t].corners[k];

    Lib3mfHandle mesh(lib);
    // Every early return leaves the release of what was created so far to the handles.
    if (lib.objects.add(model, &mesh.pointer) != LIB3MF_OK) return false;
    const std::string name = options.objectName + "_" + std::to_string(object);
    if (lib.objects.setName(mesh.pointer, name.c_str()) != LIB3MF_OK ||
        lib.objects.setUuid(mesh.pointer, fixedUuid(uuids++).c_str()) != LIB3MF_OK ||
        lib.objects.setGeometry(mesh.pointer, vertices.data(), static_cast<DWORD>(vertices.size()),
                        triangles.data(), static_cast<DWORD>(triangles.size())) != LIB3MF_OK)
        return false;
    Lib3mfHandle item(lib);
    // Each character uses up two UUID numbers, one for the object and one for its build item. The
    // build itself takes 0, so the first character gets 1 and 2, the second 3 and 4.
    return lib.items.add(model, mesh.pointer, nullptr, &item.pointer) == LIB3MF_OK &&
           lib.items.setUuid(item.pointer, fixedUuid(uuids++).c_str()) == LIB3MF_OK;
}

}  // namespace

bool Write3mfFile(std::ostream& out, const AmbrelOptions& options, const ObjectMesh& mesh) {
    using namespace NMR;
    std::string problem;
    const Lib3mfLibrary* loaded = SystemLib3mf(problem);
    // The only failure that prints its reason here; the later ones just return false.
    if (loaded == nullptr) {
        std::cout << "\nERROR: Unable to load lib3mf, which writes the 3MF format (" << problem
                  << ").\n" << std::flush;
        return false;
    }
    const Lib3mfLibrary& lib = *loaded;
    Lib3mfHandle model(lib);
    if (lib.model.create(&model.pointer) != LIB3MF_OK) return false;
    // One written unit, that is an em unit times the scale, counts as one millimetre.
    if (lib.model.setUnit(model.pointer, MODELUNIT_MILLIMETER) != LIB3MF_OK) return false;
    unsigned uuids = 0;
    if (lib.model.setBuildUuid(model.pointer, fixedUuid(uuids++).c_str()) != LIB3MF_OK) return false;
    unsigned objects = 0;
    for (const CharacterMesh& character : mesh.characters) {
        // A character without triangles, such as a space, has no solid to describe. It is skipped
        // before `objects` is raised, so the numbers in the object names have no gaps.
        if (character.triangles.empty()) continue;
        if (!addCharacter(lib, model.pointer, character, options, ++objects, uuids)) return false;
    }
    Lib3mfHandle writer(lib);
    if (lib.model.queryWriter(model.pointer, "3mf", &writer.pointer) != LIB3MF_OK) return false;
    ULONG64 size = 0;
    // The size is asked first because the buffer has to be allocated before lib3mf fills it.
    if (lib.writer.getStreamSize(writer.pointer, &size) != LIB3MF_OK) return false;
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    if (size > 0 && lib.writer.writeToBuffer(writer.pointer, bytes.data(), size) != LIB3MF_OK)
        return false;
    // Nothing is written to `out` before this point, so a failure in any earlier step leaves the
    // stream untouched.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
    return true;
}
