#include "mesh.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "parallel.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Hash tables: open addressing with linear probing over a power-of-two table at most half full.

// The splitmix64 finaliser: every input bit reaches every output bit.
uint64_t mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

size_t tableSize(size_t entries) {
    size_t size = 16;
    while (size < 2 * entries) size <<= 1;
    return size;
}

uint64_t bitsOf(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A coordinate as the bits it is compared by: -0 and 0 are the same point.
uint64_t coordinateBits(double value) { return bitsOf(value == 0 ? 0.0 : value); }

// One hash of a point's three coordinates: odd multipliers keep each coordinate's bits apart,
// the finaliser spreads them over the low bits that pick the slot.
uint64_t pointHash(uint64_t x, uint64_t y, uint64_t z) {
    return mix(x * 0x9E3779B97F4A7C15ULL ^ y * 0xC2B2AE3D27D4EB4FULL ^ z);
}

// The positions of one character, each found by its exact coordinates. The slots are the
// caller's, so that their storage serves one character after another.
class PositionTable {
public:
    PositionTable(std::vector<uint32_t>& slots, size_t most) : slots_(slots) {
        slots_.assign(tableSize(most), EMPTY);
    }

    // The index of `point` in `positions`, appended when it is new.
    uint32_t Find(const VECTOR& point, std::vector<VECTOR>& positions) {
        const uint64_t x = coordinateBits(point.x);
        const uint64_t y = coordinateBits(point.y);
        const uint64_t z = coordinateBits(point.z);
        const size_t mask = slots_.size() - 1;
        for (size_t i = pointHash(x, y, z) & mask;; i = (i + 1) & mask) {
            const uint32_t slot = slots_[i];
            if (slot == EMPTY) {
                slots_[i] = static_cast<uint32_t>(positions.size());
                positions.push_back(VECTOR(point.x == 0 ? 0.0 : point.x,
                                           point.y == 0 ? 0.0 : point.y,
                                           point.z == 0 ? 0.0 : point.z));
                return slots_[i];
            }
            // Positions are stored without -0, so their bits compare as they are.
            const VECTOR& known = positions[slot];
            if (bitsOf(known.x) == x && bitsOf(known.y) == y && bitsOf(known.z) == z) return slot;
        }
    }

private:
    static constexpr uint32_t EMPTY = 0xFFFFFFFFu;
    std::vector<uint32_t>& slots_;
};

// A value for each 64-bit key (an edge of two corner indices); grows as it fills. Keys and
// values lie side by side, so that a probe touches one cache line.
class EdgeTable {
public:
    EdgeTable() = default;
    explicit EdgeTable(size_t expected) { Reset(expected); }

    // Empties the table for about `expected` keys, keeping its storage.
    void Reset(size_t expected) {
        slots_.assign(tableSize(expected), Slot());
        shift_ = shiftFor(slots_.size());
        used_ = 0;
    }

    // The value of `key`, or null when the key was never inserted.
    int64_t* Find(uint64_t key) {
        const size_t mask = slots_.size() - 1;
        for (size_t i = slot(key);; i = (i + 1) & mask) {
            if (slots_[i].key == key) return &slots_[i].value;
            if (slots_[i].key == EMPTY) return nullptr;
        }
    }

    // The value of `key`, inserted with `initial` when it is new.
    int64_t& Insert(uint64_t key, int64_t initial) {
        if (2 * (used_ + 1) > slots_.size()) grow();
        const size_t mask = slots_.size() - 1;
        for (size_t i = slot(key);; i = (i + 1) & mask) {
            if (slots_[i].key == key) return slots_[i].value;
            if (slots_[i].key == EMPTY) {
                slots_[i].key = key;
                slots_[i].value = initial;
                ++used_;
                return slots_[i].value;
            }
        }
    }

    template <class Visit>
    void ForEach(Visit visit) const {
        for (const Slot& entry : slots_)
            if (entry.key != EMPTY) visit(entry.key, entry.value);
    }

private:
    // No edge joins a corner to itself, so this key never occurs.
    static constexpr uint64_t EMPTY = ~uint64_t{0};

    class Slot {
    public:
        uint64_t key = EMPTY;
        int64_t value = 0;
    };

    static int shiftFor(size_t size) {
        int bits = 0;
        while ((size_t{1} << bits) < size) ++bits;
        return 64 - bits;
    }

    // Fibonacci hashing: the golden-ratio multiple's top bits spread neighbouring indices.
    size_t slot(uint64_t key) const {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
    }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.size() * 2, Slot());
        shift_ = shiftFor(slots_.size());
        const size_t mask = slots_.size() - 1;
        for (const Slot& entry : old) {
            if (entry.key == EMPTY) continue;
            size_t i = slot(entry.key);
            while (slots_[i].key != EMPTY) i = (i + 1) & mask;
            slots_[i] = entry;
        }
    }

    std::vector<Slot> slots_;
    int shift_ = 0;
    size_t used_ = 0;
};

uint64_t directedKey(uint32_t from, uint32_t to) { return uint64_t{from} << 32 | to; }

// The same key for both directions of an edge; `forward` tells which one this is.
uint64_t undirectedKey(uint32_t a, uint32_t b, bool& forward) {
    forward = a < b;
    return forward ? directedKey(a, b) : directedKey(b, a);
}

// ---------------------------------------------------------------------------------------------
// Triangle predicates. The vector arithmetic is written out here, in the same order as VECTOR's
// own, so that it inlines: the mesh step runs it for every triangle several times.

VECTOR minus(const VECTOR& a, const VECTOR& b) { return VECTOR(a.x - b.x, a.y - b.y, a.z - b.z); }

VECTOR cross(const VECTOR& a, const VECTOR& b) {
    return VECTOR(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

double dot(const VECTOR& a, const VECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

double length(const VECTOR& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

const VECTOR& corner(const CharacterMesh& mesh, const MeshTriangle& t, int k) {
    return mesh.positions[t.corners[k]];
}

// A squared cross product above this has a length above twice DEGENERATE_CROSS whatever the
// rounding of the square root: no triangle near the bound is decided without it.
constexpr double CLEARLY_SOUND_SQUARED = 4 * DEGENERATE_CROSS * DEGENERATE_CROSS;

// The renderer writers' test, so that whatever they would drop the mesh step removes. The
// square root is taken only near the bound, where it decides.
bool isDegenerate(const CharacterMesh& mesh, const MeshTriangle& t) {
    const VECTOR a = minus(corner(mesh, t, 0), corner(mesh, t, 1));
    const VECTOR b = minus(corner(mesh, t, 2), corner(mesh, t, 1));
    const VECTOR c = cross(a, b);
    const double squared = c.x * c.x + c.y * c.y + c.z * c.z;
    return !(squared > CLEARLY_SOUND_SQUARED) && std::sqrt(squared) < DEGENERATE_CROSS;
}

// Six times the signed volume of the tetrahedron of the triangle and `origin`.
double volume6(const CharacterMesh& mesh, const MeshTriangle& t, const VECTOR& origin) {
    const VECTOR a = minus(corner(mesh, t, 0), origin);
    const VECTOR b = minus(corner(mesh, t, 1), origin);
    const VECTOR c = minus(corner(mesh, t, 2), origin);
    return dot(a, cross(b, c));
}

// Reverses triangle t's winding, each corner keeping its normal.
void reverse(CharacterMesh& mesh, size_t t) {
    std::swap(mesh.triangles[t].corners[1], mesh.triangles[t].corners[2]);
    if (!mesh.normals.empty()) std::swap(mesh.normals[t].at[1], mesh.normals[t].at[2]);
}

// ---------------------------------------------------------------------------------------------
// Shells: triangles joined through shared edges, kept in a union-find forest.

class Shells {
public:
    explicit Shells(size_t count) : parent_(count) {
        for (size_t i = 0; i < count; ++i) parent_[i] = static_cast<uint32_t>(i);
    }
    uint32_t Root(uint32_t t) {
        while (parent_[t] != t) {
            parent_[t] = parent_[parent_[t]];
            t = parent_[t];
        }
        return t;
    }
    void Join(uint32_t a, uint32_t b) {
        a = Root(a);
        b = Root(b);
        if (a != b) parent_[a < b ? b : a] = a < b ? a : b;  // the smaller index is the root
    }

private:
    std::vector<uint32_t> parent_;
};

// ---------------------------------------------------------------------------------------------
// Scratch storage

// The tables and lists that welding and orientation fill for each character, kept from one
// character to the next so that a run of many characters allocates and first-touches them
// once: one set per thread, so that characters may be meshed side by side.
class Scratch {
public:
    std::vector<uint32_t> positionSlots;
    EdgeTable edges;
    std::vector<int64_t> across;
    std::vector<int8_t> flip;
    std::vector<uint32_t> shellOf;
    std::vector<uint32_t> queue;
    std::vector<VECTOR> origin;
    std::vector<double> volume;
};

Scratch& scratch() {
    thread_local Scratch storage;
    return storage;
}

// ---------------------------------------------------------------------------------------------
// The steps

// Welds the corners into positions and drops triangles with two equal corners. The back faces
// are built with the front faces' normal; seen from outside they face -z.
void weld(const std::vector<const TRIANGLE*>& triangles, const std::vector<uint8_t>& groups,
          bool keepNormals, CharacterMesh& mesh) {
    PositionTable table(scratch().positionSlots, 3 * triangles.size());
    mesh.triangles.reserve(triangles.size());
    if (keepNormals) mesh.normals.reserve(triangles.size());
    mesh.positions.reserve(triangles.size() / 2 + 8);  // a closed solid has about half as many
    for (size_t i = 0; i < triangles.size(); ++i) {
        const TRIANGLE& source = *triangles[i];
        MeshTriangle t;
        t.corners[0] = table.Find(source.vertex1, mesh.positions);
        t.corners[1] = table.Find(source.vertex2, mesh.positions);
        t.corners[2] = table.Find(source.vertex3, mesh.positions);
        if (t.corners[0] == t.corners[1] || t.corners[1] == t.corners[2] ||
            t.corners[2] == t.corners[0])
            continue;  // a zero-length edge: the triangle collapses onto it
        t.group = groups[i];
        mesh.triangles.push_back(t);
        if (!keepNormals) continue;
        CornerNormals normals;
        if (t.group == GROUP_BACK_FACES) {
            normals.at[0] = normals.at[1] = normals.at[2] = VECTOR(0, 0, -1);
        } else {
            normals.at[0] = source.normal1;
            normals.at[1] = source.normal2;
            normals.at[2] = source.normal3;
        }
        mesh.normals.push_back(normals);
    }
}

// Orientation winds every triangle like its neighbours, spreading out from each shell's first
// triangle over the edges that exactly two triangles share, and then turns each shell whose
// volume comes out negative inside out, so that all of them run counter-clockwise seen from
// outside.
// What orientation learns of the mesh on its way: whether every edge joins exactly two triangles
// that now run it in opposite directions, and then the shells and how many of them enclose no
// positive volume. These are the self-check's findings for a mesh that needs no flips.
class OrientedShells {
public:
    bool edgesSound = false;
    int shells = 0;
    size_t hollow = 0;
};

// Fills `across`: for each triangle edge (triangle * 3 + corner) that exactly two triangles
// use, the other's edge and whether both run it the same way (then one of them has to be
// reversed), packed as edge * 2 + sameWay; -1 for the other edges. Answers how many edges have
// one user or more than two.
size_t pairEdges(const CharacterMesh& mesh, EdgeTable& uses, std::vector<int64_t>& across) {
    const size_t count = mesh.triangles.size();
    across.assign(count * 3, -1);
    // Each undirected edge: its first user's edge, whether that runs from the smaller corner
    // index, and the number of users up to 3, packed as edge * 8 + forward * 4 + users.
    uses.Reset(count + count / 2);
    size_t unpaired = 0;
    for (size_t t = 0; t < count; ++t) {
        const MeshTriangle& triangle = mesh.triangles[t];
        for (int k = 0; k < 3; ++k) {
            bool forward = false;
            const uint64_t key =
                undirectedKey(triangle.corners[k], triangle.corners[(k + 1) % 3], forward);
            const int64_t edge = static_cast<int64_t>(t * 3 + static_cast<size_t>(k));
            int64_t& entry = uses.Insert(key, -1);
            if (entry < 0) {
                entry = edge * 8 + (forward ? 4 : 0) + 1;
                ++unpaired;
                continue;
            }
            const int64_t users = entry & 3;
            const int64_t first = entry >> 3;
            if (users == 1) {
                const int64_t sameWay = ((entry & 4) != 0) == forward ? 1 : 0;
                across[static_cast<size_t>(edge)] = first * 2 + sameWay;
                across[static_cast<size_t>(first)] = edge * 2 + sameWay;
                --unpaired;
            } else if (users == 2) {
                // A third user: the edge joins no pair.
                across[static_cast<size_t>(across[static_cast<size_t>(first)] >> 1)] = -1;
                across[static_cast<size_t>(first)] = -1;
                ++unpaired;
            }
            if (users < 3) ++entry;
        }
    }
    return unpaired;
}

// Spreads the winding over the paired edges: `flip` says which triangles to reverse (each
// shell's first triangle keeps its winding), `shellOf` numbers the shells in the order of their
// first triangles, and `origin` holds each shell's first corner of its first triangle, about
// which its volume is summed. Answers the number of shells. `pairsOpposite` tells whether every
// pair will run its edge in opposite directions once the flips are made: every paired edge is
// looked at from its triangle, and a pair whose other triangle already has its flip still runs
// the edge the same way where the spreading met itself from two sides.
uint32_t spreadWinding(const CharacterMesh& mesh, Scratch& s, bool& pairsOpposite) {
    const size_t count = mesh.triangles.size();
    s.flip.assign(count, -1);
    s.shellOf.assign(count, 0);
    s.origin.clear();
    uint32_t shellCount = 0;
    for (size_t start = 0; start < count; ++start) {
        if (s.flip[start] >= 0) continue;
        s.flip[start] = 0;
        s.shellOf[start] = shellCount;
        s.origin.push_back(corner(mesh, mesh.triangles[start], 0));
        s.queue.assign(1, static_cast<uint32_t>(start));
        for (size_t head = 0; head < s.queue.size(); ++head) {
            const uint32_t t = s.queue[head];
            for (int k = 0; k < 3; ++k) {
                const int64_t link = s.across[t * 3 + static_cast<size_t>(k)];
                if (link < 0) continue;
                const size_t n = static_cast<size_t>(link >> 1) / 3;
                if (s.flip[n] >= 0) {
                    if (((link & 1) ^ s.flip[t] ^ s.flip[n]) != 0) pairsOpposite = false;
                    continue;
                }
                s.flip[n] = static_cast<int8_t>(s.flip[t] ^ (link & 1));
                s.shellOf[n] = shellCount;
                s.queue.push_back(static_cast<uint32_t>(n));
            }
        }
        ++shellCount;
    }
    return shellCount;
}

OrientedShells orient(CharacterMesh& mesh) {
    Scratch& s = scratch();
    const size_t count = mesh.triangles.size();
    const size_t unpaired = pairEdges(mesh, s.edges, s.across);
    bool pairsOpposite = true;
    const uint32_t shellCount = spreadWinding(mesh, s, pairsOpposite);
    for (size_t t = 0; t < count; ++t)
        if (s.flip[t] == 1) reverse(mesh, t);

    // Volumes are summed about a point of each shell, which keeps the terms small.
    s.volume.assign(shellCount, 0);
    for (size_t t = 0; t < count; ++t) {
        const uint32_t shell = s.shellOf[t];
        s.volume[shell] += volume6(mesh, mesh.triangles[t], s.origin[shell]);
    }
    for (size_t t = 0; t < count; ++t)
        if (s.volume[s.shellOf[t]] < 0) reverse(mesh, t);

    // The volumes as the self-check sums them: about the first corner of each shell's first
    // triangle, in triangle order; reversing every triangle of a shell negates its sum exactly.
    OrientedShells result;
    result.edgesSound = unpaired == 0 && pairsOpposite;
    result.shells = static_cast<int>(shellCount);
    for (double v : s.volume)
        if (!(v > 0 || v < 0)) ++result.hollow;
    return result;
}

// Most rounds of edge flips: a flip can leave a new degenerate triangle behind (two collinear
// triangles side by side), which the next round takes up; real glyphs need two or three.
constexpr int FLIP_ROUNDS = 16;

// The triangles that fail the renderer writers' test, in index order.
std::vector<uint32_t> degenerateTriangles(const CharacterMesh& mesh) {
    std::vector<uint32_t> degenerate;
    for (size_t t = 0; t < mesh.triangles.size(); ++t)
        if (isDegenerate(mesh, mesh.triangles[t])) degenerate.push_back(static_cast<uint32_t>(t));
    return degenerate;
}

// The triangle that runs each directed edge; a flip keeps it up to date.
class EdgeOwners {
public:
    explicit EdgeOwners(const CharacterMesh& mesh) : table_(mesh.triangles.size() * 3) {
        for (size_t t = 0; t < mesh.triangles.size(); ++t) {
            const MeshTriangle& triangle = mesh.triangles[t];
            // An edge that two triangles run the same way keeps its first.
            for (int k = 0; k < 3; ++k)
                table_.Insert(directedKey(triangle.corners[k], triangle.corners[(k + 1) % 3]),
                              static_cast<int64_t>(t));
        }
    }
    // The triangle that runs from->to, or -1.
    int64_t Of(uint32_t from, uint32_t to) {
        const int64_t* found = table_.Find(directedKey(from, to));
        return found ? *found : -1;
    }
    void Set(uint32_t from, uint32_t to, int64_t owner) {
        table_.Insert(directedKey(from, to), -1) = owner;
    }

private:
    EdgeTable table_;
};

// Flips the longest edge of the degenerate triangle t with the triangle across it. Answers
// false, leaving both alone, where there is no such triangle or the flip would duplicate an
// edge. The triangles that come out still degenerate go into `next`.
bool flipLongestEdge(CharacterMesh& mesh, EdgeOwners& owners, uint32_t t,
                     std::vector<uint32_t>& next) {
    MeshTriangle& a = mesh.triangles[t];
    int longest = 0;
    double longestLength = -1;
    for (int k = 0; k < 3; ++k) {
        const double edge = length(minus(corner(mesh, a, (k + 1) % 3), corner(mesh, a, k)));
        if (edge > longestLength) {
            longestLength = edge;
            longest = k;
        }
    }
    const uint32_t u = a.corners[longest];
    const uint32_t v = a.corners[(longest + 1) % 3];
    const uint32_t w = a.corners[(longest + 2) % 3];
    const int64_t across = owners.Of(v, u);
    if (across < 0 || across == static_cast<int64_t>(t)) return false;
    MeshTriangle& b = mesh.triangles[static_cast<size_t>(across)];
    int j = 0;
    while (j < 3 && !(b.corners[j] == v && b.corners[(j + 1) % 3] == u)) ++j;
    if (j == 3) return true;  // not reached: the table says b runs v->u
    const uint32_t x = b.corners[(j + 2) % 3];
    if (x == w || owners.Of(w, x) >= 0 || owners.Of(x, w) >= 0) return false;
    if (!mesh.normals.empty()) {
        CornerNormals& na = mesh.normals[t];
        CornerNormals& nb = mesh.normals[static_cast<size_t>(across)];
        const VECTOR normalV = nb.at[j];
        const VECTOR normalU = nb.at[(j + 1) % 3];
        const VECTOR normalX = nb.at[(j + 2) % 3];
        // w lies on u-v: it takes the neighbour's normal at the nearer end.
        const VECTOR& pw = mesh.positions[w];
        const bool nearerU = (pw - mesh.positions[u]).Length() < (pw - mesh.positions[v]).Length();
        const VECTOR normalOnEdge = nearerU ? normalU : normalV;
        na.at[0] = normalV, na.at[1] = normalOnEdge, na.at[2] = normalX;
        nb.at[0] = normalOnEdge, nb.at[1] = normalU, nb.at[2] = normalX;
    }
    a.corners[0] = v, a.corners[1] = w, a.corners[2] = x;
    a.group = b.group;
    b.corners[0] = w, b.corners[1] = u, b.corners[2] = x;

    owners.Set(u, v, -1);
    owners.Set(v, u, -1);
    owners.Set(v, w, t);
    owners.Set(w, x, t);
    owners.Set(x, v, t);
    owners.Set(w, u, across);
    owners.Set(u, x, across);
    owners.Set(x, w, across);
    if (isDegenerate(mesh, a)) next.push_back(t);
    if (isDegenerate(mesh, b)) next.push_back(static_cast<uint32_t>(across));
    return true;
}

// Removes degenerate triangles by flipping each one's longest edge with the triangle across it.
// A degenerate triangle u, v, w with longest edge u->v has w on that edge; the neighbour v, u, x
// and it become v, w, x and w, u, x, which lie in the neighbour's plane and close the seam that
// w would otherwise leave open.
// Answers whether there was any degenerate triangle.
bool flipDegenerates(CharacterMesh& mesh) {
    std::vector<uint32_t> degenerate = degenerateTriangles(mesh);
    if (degenerate.empty()) return false;
    EdgeOwners owners(mesh);
    for (int round = 0; round < FLIP_ROUNDS && !degenerate.empty(); ++round) {
        std::vector<uint32_t> next;
        for (uint32_t t : degenerate) {
            if (!isDegenerate(mesh, mesh.triangles[t])) continue;
            if (!flipLongestEdge(mesh, owners, t, next)) next.push_back(t);
        }
        // Nothing changed in a whole round: what is left cannot be flipped away.
        if (next == degenerate) break;
        degenerate = std::move(next);
    }
    return true;
}

// Rounds of edge collapses at most, each followed by a round of flips.
constexpr int COLLAPSE_ROUNDS = 4;

// Whether the triangle keeps its side once corner `from` moves to `to`: its new cross product
// is not degenerate and points the way the old one did.
bool keepsSide(const CharacterMesh& mesh, const MeshTriangle& t, uint32_t from, uint32_t to) {
    VECTOR moved[3];
    for (int k = 0; k < 3; ++k)
        moved[k] = mesh.positions[t.corners[k] == from ? to : t.corners[k]];
    const VECTOR before = cross(minus(corner(mesh, t, 1), corner(mesh, t, 0)),
                                minus(corner(mesh, t, 2), corner(mesh, t, 0)));
    const VECTOR after = cross(minus(moved[1], moved[0]), minus(moved[2], moved[0]));
    return length(after) >= DEGENERATE_CROSS && dot(before, after) > 0;
}

int cornerIndex(const MeshTriangle& t, uint32_t p) {
    return t.corners[0] == p ? 0 : t.corners[1] == p ? 1 : t.corners[2] == p ? 2 : -1;
}

// The triangles around each position: those of position p are fan[start[p]] up to
// fan[start[p + 1]], in index order.
class Fans {
public:
    std::vector<uint32_t> start;
    std::vector<uint32_t> fan;

    explicit Fans(const CharacterMesh& mesh) : start(mesh.positions.size() + 1, 0) {
        for (const MeshTriangle& t : mesh.triangles)
            for (uint32_t c : t.corners) ++start[c + 1];
        for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
        fan.resize(start.back());
        std::vector<uint32_t> filled(start.begin(), start.end() - 1);
        for (size_t t = 0; t < mesh.triangles.size(); ++t)
            for (uint32_t c : mesh.triangles[t].corners) fan[filled[c]++] = static_cast<uint32_t>(t);
    }
};

// The corner of the needle that starts its shortest edge.
int shortestEdge(const CharacterMesh& mesh, const MeshTriangle& needle) {
    int shortest = 0;
    double shortestLength = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 3; ++k) {
        const double edge = length(minus(corner(mesh, needle, (k + 1) % 3), corner(mesh, needle, k)));
        if (edge < shortestLength) {
            shortestLength = edge;
            shortest = k;
        }
    }
    return shortest;
}

// Whether u and v have no neighbour in common but `far` and `otherFar`: collapsing u-v then
// keeps the mesh a closed manifold.
bool onlyFarCornersShared(const CharacterMesh& mesh, const Fans& fans, uint32_t u, uint32_t v,
                          uint32_t far, uint32_t otherFar) {
    for (uint32_t i = fans.start[v]; i < fans.start[v + 1]; ++i) {
        for (uint32_t c : mesh.triangles[fans.fan[i]].corners) {
            if (c == u || c == v || c == far || c == otherFar) continue;
            for (uint32_t j = fans.start[u]; j < fans.start[u + 1]; ++j)
                if (cornerIndex(mesh.triangles[fans.fan[j]], c) >= 0) return false;
        }
    }
    return true;
}

// Collapses the shortest edge u-v of needle n where that is sound (see collapseNeedles): v's
// triangles take u instead, the needle and the triangle across the edge are marked removed, and
// every triangle around u or v is marked touched. Answers whether it collapsed.
bool collapseShortestEdge(CharacterMesh& mesh, const Fans& fans, uint32_t n,
                          std::vector<bool>& touched, std::vector<bool>& removed) {
    const MeshTriangle& needle = mesh.triangles[n];
    const int shortest = shortestEdge(mesh, needle);
    const uint32_t u = needle.corners[shortest];
    const uint32_t v = needle.corners[(shortest + 1) % 3];
    const uint32_t far = needle.corners[(shortest + 2) % 3];
    // The triangle across u->v runs v->u; its far corner is the other common neighbour.
    int64_t across = -1;
    for (uint32_t i = fans.start[u]; i < fans.start[u + 1] && across < 0; ++i) {
        const MeshTriangle& t = mesh.triangles[fans.fan[i]];
        const int j = cornerIndex(t, v);
        if (j >= 0 && t.corners[(j + 1) % 3] == u) across = fans.fan[i];
    }
    if (across < 0 || touched[static_cast<size_t>(across)]) return false;
    const MeshTriangle& other = mesh.triangles[static_cast<size_t>(across)];
    const uint32_t otherFar = other.corners[(cornerIndex(other, u) + 1) % 3];
    if (otherFar == far) return false;
    if (!onlyFarCornersShared(mesh, fans, u, v, far, otherFar)) return false;
    for (uint32_t i = fans.start[v]; i < fans.start[v + 1]; ++i) {
        const uint32_t t = fans.fan[i];
        if (t == n || t == across) continue;
        if (touched[t] || !keepsSide(mesh, mesh.triangles[t], v, u)) return false;
    }
    for (uint32_t i = fans.start[v]; i < fans.start[v + 1]; ++i) {
        MeshTriangle& t = mesh.triangles[fans.fan[i]];
        t.corners[cornerIndex(t, v)] = u;
    }
    removed[n] = removed[static_cast<size_t>(across)] = true;
    for (uint32_t p : {u, v})
        for (uint32_t i = fans.start[p]; i < fans.start[p + 1]; ++i) touched[fans.fan[i]] = true;
    return true;
}

// Drops the removed triangles and the positions no triangle uses any more; the rest keep their
// order.
void dropRemoved(CharacterMesh& mesh, const std::vector<bool>& removed) {
    size_t kept = 0;
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        if (removed[t]) continue;
        mesh.triangles[kept] = mesh.triangles[t];
        if (!mesh.normals.empty()) mesh.normals[kept] = mesh.normals[t];
        ++kept;
    }
    mesh.triangles.resize(kept);
    if (!mesh.normals.empty()) mesh.normals.resize(kept);
    constexpr uint32_t UNUSED = 0xFFFFFFFFu;
    std::vector<uint32_t> renumbered(mesh.positions.size(), UNUSED);
    for (const MeshTriangle& t : mesh.triangles)
        for (uint32_t c : t.corners) renumbered[c] = 0;
    uint32_t next = 0;
    for (size_t p = 0; p < mesh.positions.size(); ++p) {
        if (renumbered[p] == UNUSED) continue;
        renumbered[p] = next;
        mesh.positions[next++] = mesh.positions[p];
    }
    mesh.positions.resize(next);
    for (MeshTriangle& t : mesh.triangles)
        for (uint32_t& c : t.corners) c = renumbered[c];
}

// Removes the degenerate triangles that no flip removes: needles, whose third corner lies
// beside an end of the longest edge rather than on it, because their shortest edge is nearly
// as short as they are thin. The shortest edge u-v is collapsed: v becomes u, and the needle and
// the triangle across that edge vanish. A collapse is made only where it keeps the mesh a closed
// manifold (u and v have no neighbours in common but the two far corners) and turns no other
// triangle over or flat; a triangle next to one collapsed waits for the next round. The
// position that v leaves behind is dropped. Answers whether anything was collapsed.
bool collapseNeedles(CharacterMesh& mesh) {
    const std::vector<uint32_t> needles = degenerateTriangles(mesh);
    if (needles.empty()) return false;
    const Fans fans(mesh);
    const size_t count = mesh.triangles.size();
    std::vector<bool> touched(count, false), removed(count, false);
    bool collapsed = false;
    for (uint32_t n : needles)
        if (!touched[n] && collapseShortestEdge(mesh, fans, n, touched, removed)) collapsed = true;
    if (collapsed) dropRemoved(mesh, removed);
    return collapsed;
}

// "3 open edges", "1 open edge".
std::string counted(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The self-check's findings as the warning says them; empty when there are none.
std::string describeFailures(size_t open, size_t crowded, size_t sameWay, size_t degenerate,
                             size_t hollow) {
    std::string failure;
    const auto add = [&failure](size_t found, const char* one, const char* many) {
        if (found == 0) return;
        if (!failure.empty()) failure += ", ";
        failure += counted(found, one, many);
    };
    add(open, "open edge", "open edges");
    add(crowded, "edge used by more than two triangles", "edges used by more than two triangles");
    add(sameWay, "edge used twice in the same direction", "edges used twice in the same direction");
    add(degenerate, "degenerate triangle", "degenerate triangles");
    add(hollow, "shell without positive volume", "shells without positive volume");
    return failure;
}

}  // namespace

VECTOR FaceNormal(const CharacterMesh& mesh, const MeshTriangle& triangle) {
    const VECTOR a = minus(corner(mesh, triangle, 1), corner(mesh, triangle, 0));
    const VECTOR b = minus(corner(mesh, triangle, 2), corner(mesh, triangle, 0));
    const VECTOR n = cross(a, b);
    const double l = length(n);  // VECTOR::Normalized, inlined
    return VECTOR(n.x / l, n.y / l, n.z / l);
}

std::string CheckMesh(CharacterMesh& mesh) {
    // Each undirected edge: its uses in the direction from the smaller corner index (bits 0 to
    // 15) and in the other direction (bits 16 to 31), each counted up to 0xFFFF, and its first
    // triangle (the high 32 bits), which joins the shells of all triangles that share the edge.
    constexpr int64_t MOST_USES = 0xFFFF;
    const size_t count = mesh.triangles.size();
    EdgeTable uses(count + count / 2);
    Shells shells(count);
    size_t degenerate = 0;
    for (size_t t = 0; t < count; ++t) {
        const MeshTriangle& triangle = mesh.triangles[t];
        if (isDegenerate(mesh, triangle)) ++degenerate;
        for (int k = 0; k < 3; ++k) {
            bool forward = false;
            const uint64_t key =
                undirectedKey(triangle.corners[k], triangle.corners[(k + 1) % 3], forward);
            int64_t& entry = uses.Insert(key, static_cast<int64_t>(t) << 32);
            const int shift = forward ? 0 : 16;
            if (((entry >> shift) & MOST_USES) < MOST_USES) entry += int64_t{1} << shift;
            shells.Join(static_cast<uint32_t>(entry >> 32), static_cast<uint32_t>(t));
        }
    }
    size_t open = 0, crowded = 0, sameWay = 0;
    uses.ForEach([&](uint64_t, int64_t entry) {
        const int64_t forward = entry & MOST_USES;
        const int64_t backward = (entry >> 16) & MOST_USES;
        if (forward + backward == 1) {
            ++open;
        } else if (forward + backward > 2) {
            ++crowded;
        } else if (forward != 1) {
            ++sameWay;
        }
    });

    std::vector<double> volume(count, 0);
    mesh.shells = 0;
    std::vector<uint32_t> roots(count);
    for (size_t t = 0; t < count; ++t) {
        roots[t] = shells.Root(static_cast<uint32_t>(t));
        if (roots[t] == t) ++mesh.shells;
        const MeshTriangle& root = mesh.triangles[roots[t]];
        volume[roots[t]] += volume6(mesh, mesh.triangles[t], corner(mesh, root, 0));
    }
    // An open surface encloses no volume to speak of: the sign is only asked of closed shells.
    size_t hollow = 0;
    const bool closed = open == 0 && crowded == 0 && sameWay == 0;
    for (size_t t = 0; t < mesh.triangles.size() && closed; ++t)
        if (roots[t] == t && !(volume[t] > 0)) ++hollow;

    return describeFailures(open, crowded, sameWay, degenerate, hollow);
}

void MeshCharacter(const std::vector<const TRIANGLE*>& triangles,
                   const std::vector<uint8_t>& triangleGroups, CharacterMesh& mesh,
                   bool keepNormals) {
    weld(triangles, triangleGroups, keepNormals, mesh);
    const OrientedShells oriented = orient(mesh);
    const bool hadDegenerates = flipDegenerates(mesh);
    // What the flips leave behind are needles; a collapse can leave caps for new flips.
    for (int round = 0; hadDegenerates && round < COLLAPSE_ROUNDS; ++round)
        if (!collapseNeedles(mesh) || !flipDegenerates(mesh)) break;
    if (!hadDegenerates && oriented.edgesSound) {
        // Nothing changed since orientation, which has seen every edge paired and every shell's
        // volume: its findings are the self-check's.
        mesh.shells = oriented.shells;
        mesh.failure = describeFailures(0, 0, 0, 0, oriented.hollow);
    } else {
        mesh.failure = CheckMesh(mesh);
    }
}

void BuildMesh(const TriangleGroups& groups, const AmbrelOptions& options, ObjectMesh& mesh) {
    std::vector<CharacterSpan> spans = groups.characters;
    if (spans.empty()) {
        CharacterSpan all;
        all.code = options.charCode;
        for (int group = 0; group < GROUP_COUNT; ++group) all.ends[group] = groups[group].count;
        spans.push_back(all);
    }
    // Where each character's triangles start in every group, found in one walk; the characters
    // are then meshed on the workers, each from its own start, into its own place in `mesh`.
    class SpanStart {
    public:
        const TRIANGLENODE* node[GROUP_COUNT];
        int32_t taken[GROUP_COUNT];
    };
    bool present[GROUP_COUNT];
    SpanStart walk;
    for (int group = 0; group < GROUP_COUNT; ++group) {
        walk.node[group] = groups[group].first.get();
        walk.taken[group] = 0;
        present[group] = IsGroupPresent(options, group);
    }
    // STL has only face normals and 3MF none; flat triangles take their face's.
    const bool keepNormals = options.triangleType == SMOOTH && options.outputFormat != STL &&
                             options.outputFormat != THREE_MF;
    std::vector<SpanStart> starts(spans.size());
    for (size_t c = 0; c < spans.size(); ++c) {
        starts[c] = walk;
        for (int group = 0; group < GROUP_COUNT; ++group) {
            for (; walk.taken[group] < spans[c].ends[group] && walk.node[group]; ++walk.taken[group])
                walk.node[group] = walk.node[group]->next.get();
        }
    }
    const unsigned workers = WorkerCount(options.threads);
    std::vector<std::vector<const TRIANGLE*>> triangles(workers);
    std::vector<std::vector<uint8_t>> triangleGroups(workers);
    mesh.characters.assign(spans.size(), CharacterMesh());
    ForEachItem(spans.size(), workers, [&](size_t c, unsigned worker) {
        std::vector<const TRIANGLE*>& own = triangles[worker];
        std::vector<uint8_t>& ownGroups = triangleGroups[worker];
        own.clear();
        ownGroups.clear();
        SpanStart at = starts[c];
        for (int group = 0; group < GROUP_COUNT; ++group) {
            for (; at.taken[group] < spans[c].ends[group] && at.node[group]; ++at.taken[group]) {
                if (present[group] && at.node[group]->triangle) {
                    own.push_back(at.node[group]->triangle.get());
                    ownGroups.push_back(static_cast<uint8_t>(group));
                }
                at.node[group] = at.node[group]->next.get();
            }
        }
        mesh.characters[c].code = spans[c].code;
        MeshCharacter(own, ownGroups, mesh.characters[c], keepNormals);
    });
}
