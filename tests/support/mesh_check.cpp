/*
 * Judges finished meshes by walking the node chains of their triangle lists. For closure, the
 * triangle sides of all lists are gathered as edges without direction, sorted so that equal ones
 * lie together, and counted run by run; Describe turns the leftovers into text. The finiteness and
 * normal checks work on the copy that Triangles makes of one list. The first two stop at the first
 * bad value, while the facet check goes on to count the bad triangles.
 */
#include "support/mesh_check.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace meshcheck {

namespace {

// A point as a sort key: x, then y, then z, compared exactly (0 and -0 count as one value, as ==
// has it).
struct Key {
    double x, y, z;
};

Key key(const VECTOR& v) { return Key{v.x, v.y, v.z}; }

// Sorting needs a consistent order, which this gives for numbers but not for NaN, so coordinates
// in doubt should pass AllFinite before UnpairedEdges sees them.
bool operator<(const Key& a, const Key& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.z < b.z;
}

bool operator==(const Key& a, const Key& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool finite(const VECTOR& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

std::vector<TRIANGLE> Triangles(const TRIANGLELIST& list) {
    std::vector<TRIANGLE> out;
    for (const TRIANGLENODE* node = list.first.get(); node; node = node->next.get()) {
        out.push_back(*node->triangle);
    }
    return out;
}

std::vector<EdgeUse> UnpairedEdges(const std::vector<const TRIANGLELIST*>& lists) {
    // The edges are sorted rather than counted in a map: the closure tests check many large
    // meshes, under the sanitizers too.
    struct Edge {
        Key low, high;
        // The ends point into the callers' triangles, which must stay alive until the unpaired
        // edges are copied out below.
        const VECTOR* a;
        const VECTOR* b;
    };
    std::vector<Edge> edges;
    auto use = [&](const VECTOR& p, const VECTOR& q) {
        Key kp = key(p);
        Key kq = key(q);
        if (kp == kq) return;
        // The smaller end goes first, so two neighbours that run along a shared side in opposite
        // directions yield equal edges. Direction is lost by this: two triangles running the same
        // way pair up as well.
        if (kp < kq) {
            edges.push_back({kp, kq, &p, &q});
        } else {
            edges.push_back({kq, kp, &q, &p});
        }
    };
    for (const TRIANGLELIST* list : lists) {
        for (const TRIANGLENODE* node = list->first.get(); node; node = node->next.get()) {
            const TRIANGLE& t = *node->triangle;
            use(t.vertex1, t.vertex2);
            use(t.vertex2, t.vertex3);
            use(t.vertex3, t.vertex1);
        }
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& e, const Edge& f) {
        return e.low < f.low || (e.low == f.low && e.high < f.high);
    });
    std::vector<EdgeUse> unpaired;
    for (size_t i = 0; i < edges.size();) {
        size_t j = i;
        while (j < edges.size() && edges[j].low == edges[i].low && edges[j].high == edges[i].high) ++j;
        // One use marks an open border, three or more a side where several sheets meet. A lone
        // triangle gives three runs of one and so three results; a tetrahedron gives 12 entries in
        // six runs of two and so none.
        if (j - i != 2) {
            EdgeUse edge;
            edge.a = *edges[i].a;
            edge.b = *edges[i].b;
            edge.uses = static_cast<int>(j - i);
            unpaired.push_back(edge);
        }
        i = j;
    }
    return unpaired;
}

std::string Describe(const std::vector<EdgeUse>& edges, size_t limit) {
    std::ostringstream out;
    out.precision(17);
    // The full count comes first, so 12 edges under a limit of 10 still read as 12.
    out << edges.size() << " unpaired edge(s)";
    for (size_t i = 0; i < edges.size() && i < limit; ++i) {
        const EdgeUse& e = edges[i];
        out << "\n  (" << e.a.x << ", " << e.a.y << ", " << e.a.z << ") - (" << e.b.x << ", "
            << e.b.y << ", " << e.b.z << "): " << e.uses << " use(s)";
    }
    return out.str();
}

bool AllFinite(const TRIANGLELIST& list) {
    for (const TRIANGLE& t : Triangles(list)) {
        if (!finite(t.vertex1) || !finite(t.vertex2) || !finite(t.vertex3) || !finite(t.normal1) ||
            !finite(t.normal2) || !finite(t.normal3)) {
            return false;
        }
    }
    return true;
}

bool UnitNormals(const TRIANGLELIST& list, double tolerance) {
    for (const TRIANGLE& t : Triangles(list)) {
        for (const VECTOR* n : {&t.normal1, &t.normal2, &t.normal3}) {
            // Written as a negated comparison so that a NaN length fails the check too.
            if (!(std::fabs(n->Length() - 1) <= tolerance)) return false;
        }
    }
    return true;
}

bool NormalsOnFacetSide(const TRIANGLELIST& list, std::string& report, double leastCosine) {
    std::ostringstream out;
    size_t wrong = 0;
    for (const TRIANGLE& t : Triangles(list)) {
        const VECTOR cross = Cross(t.vertex2 - t.vertex1, t.vertex3 - t.vertex1);
        const double length = cross.Length();
        // Without a positive cross product there is no plane to compare with, so triangles
        // collapsed to a line or a point are passed over.
        if (!(length > 0)) continue;
        VECTOR facet = (1 / length) * cross;
        // The corner normals choose the side, so the winding of the vertices does not matter; what
        // is left to find is a corner that disagrees with the other two.
        if (Dot(facet, t.normal1 + t.normal2 + t.normal3) < 0) facet = -1.0 * facet;
        for (const VECTOR* n : {&t.normal1, &t.normal2, &t.normal3}) {
            if (Dot(*n, facet) >= leastCosine) continue;
            if (++wrong <= 5) {
                out << "corner normal <" << n->x << "," << n->y << "," << n->z << "> of triangle <"
                    << t.vertex1.x << "," << t.vertex1.y << "," << t.vertex1.z << "> <"
                    << t.vertex2.x << "," << t.vertex2.y << "," << t.vertex2.z << "> <"
                    << t.vertex3.x << "," << t.vertex3.y << "," << t.vertex3.z
                    << "> has cosine " << Dot(*n, facet) << " with its facet\n";
            }
            // One bad corner is enough: `wrong` counts triangles, not corners, and the first five
            // of them are written out.
            break;
        }
    }
    if (wrong > 5) out << "and " << wrong - 5 << " more\n";
    report = out.str();
    return wrong == 0;
}

}  // namespace meshcheck
