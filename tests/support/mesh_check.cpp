#include "support/mesh_check.h"

#include <cmath>
#include <map>
#include <sstream>
#include <tuple>

namespace meshcheck {

namespace {

using Key = std::tuple<double, double, double>;

Key key(const VECTOR& v) { return Key(v.x, v.y, v.z); }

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
    // Keys compare doubles exactly (0 and -0 count as one value, as == has it).
    std::map<std::pair<Key, Key>, EdgeUse> edges;
    auto use = [&](const VECTOR& p, const VECTOR& q) {
        Key kp = key(p);
        Key kq = key(q);
        if (kp == kq) return;
        auto edgeKey = kp < kq ? std::make_pair(kp, kq) : std::make_pair(kq, kp);
        EdgeUse& edge = edges[edgeKey];
        edge.a = kp < kq ? p : q;
        edge.b = kp < kq ? q : p;
        ++edge.uses;
    };
    for (const TRIANGLELIST* list : lists) {
        for (const TRIANGLE& t : Triangles(*list)) {
            use(t.vertex1, t.vertex2);
            use(t.vertex2, t.vertex3);
            use(t.vertex3, t.vertex1);
        }
    }
    std::vector<EdgeUse> unpaired;
    for (const auto& entry : edges) {
        if (entry.second.uses != 2) unpaired.push_back(entry.second);
    }
    return unpaired;
}

std::string Describe(const std::vector<EdgeUse>& edges, size_t limit) {
    std::ostringstream out;
    out.precision(17);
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
            if (!(std::fabs(n->Length() - 1) <= tolerance)) return false;
        }
    }
    return true;
}

}  // namespace meshcheck
