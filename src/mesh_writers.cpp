#include "mesh_writers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "number_format.h"

#include <Model/COM/NMR_DLLInterfaces.h>

namespace {

const char* const PART_NAMES[GROUP_COUNT] = {"front_faces", "back_faces", "front_bevels",
                                             "back_bevels", "sides"};

// The texture setting of each part, which names its material in OBJ and glTF.
std::string AmbrelOptions::*const PART_TEXTURES[GROUP_COUNT] = {
    &AmbrelOptions::frontFaceTexture, &AmbrelOptions::backFaceTexture,
    &AmbrelOptions::frontBevelTexture, &AmbrelOptions::backBevelTexture,
    &AmbrelOptions::sideTexture};

// ---------------------------------------------------------------------------------------------
// Little-endian bytes

void putU16(std::string& bytes, uint16_t value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
}

void putU32(std::string& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

void putFloat(std::string& bytes, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putU32(bytes, bits);
}

// ---------------------------------------------------------------------------------------------
// Shared pieces

// A written coordinate: em units times the scale.
VECTOR scaled(const VECTOR& p, double scale) { return scale == 1 ? p : scale * p; }

void putPoint(std::string& bytes, const VECTOR& p) {
    putFloat(bytes, static_cast<float>(p.x));
    putFloat(bytes, static_cast<float>(p.y));
    putFloat(bytes, static_cast<float>(p.z));
}

// The triangle's outward unit normal; (0, 0, 0) for a triangle without area.
VECTOR outwardNormal(const CharacterMesh& character, const MeshTriangle& triangle) {
    const VECTOR normal = FaceNormal(character, triangle);
    return IsFinite(normal) ? normal : VECTOR();
}

// A corner's shading normal: the builder's where the triangle type is smooth and the normal is
// usable, otherwise the triangle's own.
VECTOR shadingNormal(const CharacterMesh& character, const MeshTriangle& triangle, int k,
                     bool smooth) {
    if (smooth) {
        const VECTOR& normal = triangle.normals[k];
        const double length = normal.Length();
        if (IsFinite(normal) && std::fabs(length - 1) < 1e-6) return normal;
    }
    const VECTOR face = FaceNormal(character, triangle);
    return IsFinite(face) ? face : VECTOR(0, 0, 1);
}

// Texts may hold spaces, which OBJ material names cannot.
std::string materialName(const AmbrelOptions& options, int group) {
    std::string name = options.*PART_TEXTURES[group];
    if (name.empty()) return PART_NAMES[group];
    for (char& c : name)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') c = '_';
    return name;
}

size_t triangleCount(const ObjectMesh& mesh) {
    size_t count = 0;
    for (const CharacterMesh& character : mesh.characters) count += character.triangles.size();
    return count;
}

void writeBytes(std::ostream& out, const std::string& bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Exact bit patterns of a few doubles, for welding by equal values.
template <size_t N>
class BitsKey {
public:
    uint64_t bits[N];
    bool operator==(const BitsKey& other) const {
        return std::memcmp(bits, other.bits, sizeof bits) == 0;
    }
};

template <size_t N>
class BitsHash {
public:
    size_t operator()(const BitsKey<N>& key) const {
        uint64_t h = 0x9e3779b97f4a7c15ULL;
        for (uint64_t b : key.bits) {
            h ^= b + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        }
        return static_cast<size_t>(h);
    }
};

uint64_t bitsOf(double value) {
    if (value == 0) value = 0.0;
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// JSON string text of `text`.
std::string jsonString(const std::string& text) {
    std::string json = "\"";
    for (char c : text) {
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

const char* PartName(int group) {
    return group >= 0 && group < GROUP_COUNT ? PART_NAMES[group] : "";
}

// ---------------------------------------------------------------------------------------------
// STL

bool WriteStlFile(std::ostream& out, const AmbrelOptions& options, const ObjectMesh& mesh) {
    // A binary STL header must not begin with "solid", which marks the text form.
    std::string header = "Ambrel 1.51 binary STL " + options.objectName;
    header.resize(80, '\0');
    std::string bytes = header;
    const size_t count = triangleCount(mesh);
    bytes.reserve(84 + 50 * count);
    putU32(bytes, static_cast<uint32_t>(count));
    for (const CharacterMesh& character : mesh.characters) {
        for (const MeshTriangle& triangle : character.triangles) {
            putPoint(bytes, outwardNormal(character, triangle));
            for (int k = 0; k < 3; ++k)
                putPoint(bytes,
                         scaled(character.positions[triangle.corners[k]], options.scale));
            putU16(bytes, 0);
        }
    }
    writeBytes(out, bytes);
    return true;
}

// ---------------------------------------------------------------------------------------------
// OBJ

bool WriteObjFile(std::ostream& out, const AmbrelOptions& options, const ObjectMesh& mesh) {
    const int digits = options.precision > 0 ? options.precision : 6;
    const bool smooth = options.triangleType == SMOOTH;
    std::string text = "# Ambrel Version 1.51\no " + options.objectName + "\n";
    // Positions, character after character; each character's first index in the file.
    std::vector<size_t> firstPosition;
    size_t positions = 0;
    for (const CharacterMesh& character : mesh.characters) {
        firstPosition.push_back(positions);
        positions += character.positions.size();
        for (const VECTOR& point : character.positions) {
            const VECTOR p = scaled(point, options.scale);
            text += "v ";
            AppendNumber(text, p.x, digits);
            text += ' ';
            AppendNumber(text, p.y, digits);
            text += ' ';
            AppendNumber(text, p.z, digits);
            text += '\n';
        }
    }
    writeBytes(out, text);
    text.clear();

    // Normals, each distinct one once, indexed per triangle corner.
    std::vector<std::vector<size_t>> cornerNormals(mesh.characters.size());
    if (smooth) {
        std::unordered_map<BitsKey<3>, size_t, BitsHash<3>> known;
        for (size_t c = 0; c < mesh.characters.size(); ++c) {
            const CharacterMesh& character = mesh.characters[c];
            cornerNormals[c].reserve(3 * character.triangles.size());
            for (const MeshTriangle& triangle : character.triangles) {
                for (int k = 0; k < 3; ++k) {
                    const VECTOR n = shadingNormal(character, triangle, k, true);
                    const BitsKey<3> key{{bitsOf(n.x), bitsOf(n.y), bitsOf(n.z)}};
                    auto found = known.find(key);
                    if (found == known.end()) {
                        found = known.emplace(key, known.size()).first;
                        text += "vn ";
                        AppendNumber(text, n.x, digits);
                        text += ' ';
                        AppendNumber(text, n.y, digits);
                        text += ' ';
                        AppendNumber(text, n.z, digits);
                        text += '\n';
                    }
                    cornerNormals[c].push_back(found->second);
                }
            }
        }
    }

    for (int group = 0; group < GROUP_COUNT; ++group) {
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
                    text += std::to_string(firstPosition[c] + triangle.corners[k] + 1);
                    if (smooth) {
                        text += "//";
                        text += std::to_string(cornerNormals[c][3 * t + static_cast<size_t>(k)] + 1);
                    }
                }
                text += '\n';
                if (text.size() > (size_t{1} << 16)) {
                    writeBytes(out, text);
                    text.clear();
                }
            }
        }
    }
    writeBytes(out, text);
    return true;
}

// ---------------------------------------------------------------------------------------------
// PLY

bool WritePlyFile(std::ostream& out, const AmbrelOptions& options, const ObjectMesh& mesh) {
    size_t vertices = 0;
    for (const CharacterMesh& character : mesh.characters) vertices += character.positions.size();
    const size_t faces = triangleCount(mesh);

    // A vertex normal is written only when every corner at every vertex has the same one.
    std::vector<std::vector<VECTOR>> normals(mesh.characters.size());
    bool oneNormalEach = options.triangleType == SMOOTH && vertices > 0;
    for (size_t c = 0; c < mesh.characters.size() && oneNormalEach; ++c) {
        const CharacterMesh& character = mesh.characters[c];
        std::vector<bool> seen(character.positions.size(), false);
        normals[c].resize(character.positions.size());
        for (const MeshTriangle& triangle : character.triangles) {
            for (int k = 0; k < 3 && oneNormalEach; ++k) {
                const VECTOR n = shadingNormal(character, triangle, k, true);
                const uint32_t v = triangle.corners[k];
                if (!seen[v]) {
                    seen[v] = true;
                    normals[c][v] = n;
                } else if (bitsOf(n.x) != bitsOf(normals[c][v].x) ||
                           bitsOf(n.y) != bitsOf(normals[c][v].y) ||
                           bitsOf(n.z) != bitsOf(normals[c][v].z)) {
                    oneNormalEach = false;
                }
            }
        }
    }

    std::string bytes = "ply\nformat binary_little_endian 1.0\ncomment Ambrel Version 1.51\n";
    bytes += "element vertex " + std::to_string(vertices) + "\n";
    bytes += "property float x\nproperty float y\nproperty float z\n";
    if (oneNormalEach) bytes += "property float nx\nproperty float ny\nproperty float nz\n";
    bytes += "element face " + std::to_string(faces) + "\n";
    bytes += "property list uchar uint vertex_indices\nend_header\n";
    bytes.reserve(bytes.size() + vertices * (oneNormalEach ? 24 : 12) + faces * 13);
    for (size_t c = 0; c < mesh.characters.size(); ++c) {
        const CharacterMesh& character = mesh.characters[c];
        for (size_t v = 0; v < character.positions.size(); ++v) {
            putPoint(bytes, scaled(character.positions[v], options.scale));
            if (oneNormalEach) putPoint(bytes, normals[c][v]);
        }
    }
    uint32_t first = 0;
    for (const CharacterMesh& character : mesh.characters) {
        for (const MeshTriangle& triangle : character.triangles) {
            bytes += static_cast<char>(3);
            for (uint32_t corner : triangle.corners) putU32(bytes, first + corner);
        }
        first += static_cast<uint32_t>(character.positions.size());
    }
    writeBytes(out, bytes);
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
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
};

Primitive buildPrimitive(const ObjectMesh& mesh, const AmbrelOptions& options, int group) {
    Primitive primitive;
    primitive.group = group;
    const bool smooth = options.triangleType == SMOOTH;
    std::unordered_map<BitsKey<6>, uint32_t, BitsHash<6>> known;
    for (const CharacterMesh& character : mesh.characters) {
        for (const MeshTriangle& triangle : character.triangles) {
            if (triangle.group != group) continue;
            for (int k = 0; k < 3; ++k) {
                const VECTOR p = scaled(character.positions[triangle.corners[k]], options.scale);
                const VECTOR n = shadingNormal(character, triangle, k, smooth);
                const float values[6] = {static_cast<float>(p.x), static_cast<float>(p.y),
                                         static_cast<float>(p.z), static_cast<float>(n.x),
                                         static_cast<float>(n.y), static_cast<float>(n.z)};
                BitsKey<6> key{};
                for (int i = 0; i < 6; ++i) key.bits[i] = bitsOf(values[i]);
                auto found = known.find(key);
                if (found == known.end()) {
                    const uint32_t index = static_cast<uint32_t>(known.size());
                    found = known.emplace(key, index).first;
                    for (int i = 0; i < 3; ++i) {
                        if (index == 0 || values[i] < primitive.min[i]) primitive.min[i] = values[i];
                        if (index == 0 || values[i] > primitive.max[i]) primitive.max[i] = values[i];
                        primitive.positions.push_back(values[i]);
                        primitive.normals.push_back(values[3 + i]);
                    }
                }
                primitive.indices.push_back(found->second);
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

}  // namespace

bool WriteGlbFile(std::ostream& out, const AmbrelOptions& options, const ObjectMesh& mesh) {
    std::vector<Primitive> primitives;
    for (int group = 0; group < GROUP_COUNT; ++group) {
        Primitive primitive = buildPrimitive(mesh, options, group);
        if (!primitive.indices.empty()) primitives.push_back(std::move(primitive));
    }

    // The binary chunk: each primitive's positions, normals and indices, all 4-byte aligned.
    std::string bin;
    std::string views, accessors, meshPrimitives, materials;
    for (size_t i = 0; i < primitives.size(); ++i) {
        const Primitive& p = primitives[i];
        const size_t vertexCount = p.positions.size() / 3;
        const size_t base = 3 * i;
        const std::string comma = i ? "," : "";
        const size_t positionsAt = bin.size();
        for (float value : p.positions) putFloat(bin, value);
        const size_t normalsAt = bin.size();
        for (float value : p.normals) putFloat(bin, value);
        const size_t indicesAt = bin.size();
        for (uint32_t index : p.indices) putU32(bin, index);

        views += comma + "{\"buffer\":0,\"byteOffset\":" + std::to_string(positionsAt) +
                 ",\"byteLength\":" + std::to_string(normalsAt - positionsAt) +
                 ",\"target\":34962},{\"buffer\":0,\"byteOffset\":" + std::to_string(normalsAt) +
                 ",\"byteLength\":" + std::to_string(indicesAt - normalsAt) +
                 ",\"target\":34962},{\"buffer\":0,\"byteOffset\":" + std::to_string(indicesAt) +
                 ",\"byteLength\":" + std::to_string(bin.size() - indicesAt) +
                 ",\"target\":34963}";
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
        meshPrimitives += comma + "{\"attributes\":{\"POSITION\":" + std::to_string(base) +
                          ",\"NORMAL\":" + std::to_string(base + 1) +
                          "},\"indices\":" + std::to_string(base + 2) +
                          ",\"material\":" + std::to_string(i) + ",\"mode\":4}";
        materials += comma + "{\"name\":" + jsonString(materialName(options, p.group)) + "}";
    }

    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"Ambrel 1.51\"},\"scene\":0";
    if (primitives.empty()) {
        json += ",\"scenes\":[{}]}";
    } else {
        json += ",\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"name\":" +
                jsonString(options.objectName) + ",\"mesh\":0}],\"meshes\":[{\"name\":" +
                jsonString(options.objectName) + ",\"primitives\":[" + meshPrimitives +
                "]}],\"materials\":[" + materials + "],\"accessors\":[" + accessors +
                "],\"bufferViews\":[" + views + "],\"buffers\":[{\"byteLength\":" +
                std::to_string(bin.size()) + "}]}";
    }
    while (json.size() % 4 != 0) json += ' ';  // chunks are padded to 4 bytes

    std::string bytes = "glTF";
    putU32(bytes, 2);
    const size_t total = 12 + 8 + json.size() + (bin.empty() ? 0 : 8 + bin.size());
    putU32(bytes, static_cast<uint32_t>(total));
    putU32(bytes, static_cast<uint32_t>(json.size()));
    bytes += "JSON";
    bytes += json;
    if (!bin.empty()) {
        putU32(bytes, static_cast<uint32_t>(bin.size()));
        bytes += std::string("BIN\0", 4);
        bytes += bin;
    }
    writeBytes(out, bytes);
    return true;
}

// ---------------------------------------------------------------------------------------------
// 3MF

namespace {

// Releases a lib3mf instance when it goes out of scope.
class Lib3mfHandle {
public:
    NMR::PLib3MFBase* pointer = nullptr;
    Lib3mfHandle() = default;
    Lib3mfHandle(const Lib3mfHandle&) = delete;
    Lib3mfHandle& operator=(const Lib3mfHandle&) = delete;
    ~Lib3mfHandle() {
        if (pointer) NMR::lib3mf_release(pointer);
    }
};

// The n-th fixed UUID of a file (lib3mf would otherwise draw random ones).
std::string fixedUuid(unsigned n) {
    char text[40];
    std::snprintf(text, sizeof text, "414d4252-454c-4000-8000-%012x", n);
    return text;
}

}  // namespace

bool Write3mfFile(std::ostream& out, const AmbrelOptions& options, const ObjectMesh& mesh) {
    using namespace NMR;
    Lib3mfHandle model;
    if (lib3mf_createmodel(&model.pointer) != LIB3MF_OK) return false;
    if (lib3mf_model_setunit(model.pointer, MODELUNIT_MILLIMETER) != LIB3MF_OK) return false;
    unsigned uuids = 0;
    if (lib3mf_model_setbuilduuidutf8(model.pointer, fixedUuid(uuids++).c_str()) != LIB3MF_OK)
        return false;
    unsigned objects = 0;
    for (const CharacterMesh& character : mesh.characters) {
        if (character.triangles.empty()) continue;
        std::vector<MODELMESHVERTEX> vertices(character.positions.size());
        for (size_t v = 0; v < vertices.size(); ++v) {
            const VECTOR p = scaled(character.positions[v], options.scale);
            vertices[v].m_fPosition[0] = static_cast<float>(p.x);
            vertices[v].m_fPosition[1] = static_cast<float>(p.y);
            vertices[v].m_fPosition[2] = static_cast<float>(p.z);
        }
        std::vector<MODELMESHTRIANGLE> triangles(character.triangles.size());
        for (size_t t = 0; t < triangles.size(); ++t)
            for (int k = 0; k < 3; ++k)
                triangles[t].m_nIndices[k] = character.triangles[t].corners[k];

        Lib3mfHandle object;
        if (lib3mf_model_addmeshobject(model.pointer, &object.pointer) != LIB3MF_OK) return false;
        const std::string name = options.objectName + "_" + std::to_string(++objects);
        if (lib3mf_object_setnameutf8(object.pointer, name.c_str()) != LIB3MF_OK ||
            lib3mf_object_setuuidutf8(object.pointer, fixedUuid(uuids++).c_str()) != LIB3MF_OK ||
            lib3mf_meshobject_setgeometry(object.pointer, vertices.data(),
                                          static_cast<DWORD>(vertices.size()), triangles.data(),
                                          static_cast<DWORD>(triangles.size())) != LIB3MF_OK)
            return false;
        Lib3mfHandle item;
        if (lib3mf_model_addbuilditem(model.pointer, object.pointer, nullptr, &item.pointer) !=
                LIB3MF_OK ||
            lib3mf_builditem_setuuidutf8(item.pointer, fixedUuid(uuids++).c_str()) != LIB3MF_OK)
            return false;
    }
    Lib3mfHandle writer;
    if (lib3mf_model_querywriter(model.pointer, "3mf", &writer.pointer) != LIB3MF_OK) return false;
    ULONG64 size = 0;
    if (lib3mf_writer_getstreamsize(writer.pointer, &size) != LIB3MF_OK) return false;
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    if (size > 0 &&
        lib3mf_writer_writetobuffer(writer.pointer, bytes.data(), size) != LIB3MF_OK)
        return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
    return true;
}
