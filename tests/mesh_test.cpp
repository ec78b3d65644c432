// The mesh step on small solids made by hand: welding, orientation, removal of degenerate
// triangles by edge flips, and the self-check's verdicts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mesh.h"

namespace {

// A tetrahedron's corners; its faces below run counter-clockwise seen from outside.
const VECTOR A(0, 0, 0), B(1, 0, 0), C(0, 1, 0), D(0, 0, 1);
// The midpoint of A-B, where the face A, B, D is split in two.
const VECTOR M(0.5, 0, 0);

class Soup {
public:
    std::vector<std::shared_ptr<TRIANGLE>> owned;
    std::vector<const TRIANGLE*> triangles;
    std::vector<uint8_t> groups;

    Soup& Add(const VECTOR& a, const VECTOR& b, const VECTOR& c, uint8_t group = GROUP_SIDES) {
        const VECTOR n(0, 0, 1);
        owned.push_back(std::make_shared<TRIANGLE>(a, b, c, n, n, n));
        triangles.push_back(owned.back().get());
        groups.push_back(group);
        return *this;
    }

    CharacterMesh Mesh() const {
        CharacterMesh mesh;
        MeshCharacter(triangles, groups, mesh);
        return mesh;
    }
};

Soup Tetrahedron() {
    Soup soup;
    soup.Add(A, C, B).Add(A, B, D).Add(A, D, C).Add(B, C, D);
    return soup;
}

double Volume(const CharacterMesh& mesh) {
    double volume = 0;
    for (const MeshTriangle& t : mesh.triangles) {
        const VECTOR& a = mesh.positions[t.corners[0]];
        const VECTOR& b = mesh.positions[t.corners[1]];
        const VECTOR& c = mesh.positions[t.corners[2]];
        volume += Dot(a, Cross(b, c)) / 6;
    }
    return volume;
}

TEST(MeshStep, ClosedSolidsComeOutWeldedOutwardAndSound) {
    const struct {
        const char* name;
        Soup soup;
        size_t positions;
        size_t triangles;
    } cases[] = {
        {"as built", Tetrahedron(), 4, 4},
        {"every face wound inwards",
         Soup().Add(A, B, C).Add(A, D, B).Add(A, C, D).Add(B, D, C), 4, 4},
        {"one face wound inwards", Soup().Add(A, C, B).Add(A, B, D).Add(A, D, C).Add(B, D, C), 4,
         4},
        {"-0 welded with 0",
         Soup()
             .Add(A, C, B)
             .Add(VECTOR(-0.0, 0, -0.0), B, D)
             .Add(A, D, C)
             .Add(B, C, D),
         4, 4},
        {"a triangle with two equal corners dropped", Tetrahedron().Add(A, B, B), 4, 4},
        // A, M, B has no area: flipping A-B with the face A, C, B closes the seam at M.
        {"a T-junction at M",
         Soup().Add(A, C, B).Add(A, M, D).Add(M, B, D).Add(A, D, C).Add(B, C, D).Add(A, B, M), 5,
         6},
    };
    for (const auto& c : cases) {
        const CharacterMesh mesh = c.soup.Mesh();
        EXPECT_EQ(mesh.failure, "") << c.name;
        EXPECT_EQ(mesh.positions.size(), c.positions) << c.name;
        EXPECT_EQ(mesh.triangles.size(), c.triangles) << c.name;
        EXPECT_EQ(mesh.shells, 1) << c.name;
        EXPECT_DOUBLE_EQ(Volume(mesh), 1.0 / 6) << c.name;
        // The full self-check run again on the result agrees with the verdict.
        CharacterMesh again = mesh;
        EXPECT_EQ(CheckMesh(again), mesh.failure) << c.name;
        EXPECT_EQ(again.shells, mesh.shells) << c.name;
        for (const MeshTriangle& t : mesh.triangles) {
            const VECTOR normal = FaceNormal(mesh, t);
            EXPECT_GT(normal.Length(), 0.5) << c.name;  // no degenerate triangle is left
        }
    }
}

TEST(MeshStep, SelfCheckSaysWhatFailed) {
    const struct {
        const char* name;
        Soup soup;
        const char* failure;
    } cases[] = {
        {"one triangle", Soup().Add(A, B, C), "3 open edges"},
        {"a tetrahedron without a face", Soup().Add(A, C, B).Add(A, B, D).Add(A, D, C),
         "3 open edges"},
        {"a face twice", Tetrahedron().Add(B, C, D),
         "3 edges used by more than two triangles"},
        {"a flat pair", Soup().Add(A, B, C).Add(A, C, B), "1 shell without positive volume"},
        // A degenerate triangle whose long edge has no triangle across it cannot be flipped.
        {"a lone sliver", Soup().Add(A, M, B), "3 open edges, 1 degenerate triangle"},
    };
    for (const auto& c : cases) {
        CharacterMesh mesh = c.soup.Mesh();
        EXPECT_EQ(mesh.failure, c.failure) << c.name;
        EXPECT_EQ(CheckMesh(mesh), c.failure) << c.name;
    }
}

TEST(MeshStep, TwoSeparateSolidsAreTwoShellsEachOrientedOnItsOwn) {
    Soup soup = Tetrahedron();
    const VECTOR up(0, 0, 5);
    // The second one wound inwards.
    soup.Add(A + up, B + up, C + up).Add(A + up, D + up, B + up).Add(A + up, C + up, D + up)
        .Add(B + up, D + up, C + up);
    const CharacterMesh mesh = soup.Mesh();
    EXPECT_EQ(mesh.failure, "");
    EXPECT_EQ(mesh.shells, 2);
    EXPECT_NEAR(Volume(mesh), 2.0 / 6, 1e-12);
}

TEST(MeshStep, BackFacesGetTheirOutwardNormal) {
    Soup soup;
    soup.Add(A, C, B, GROUP_BACK_FACES).Add(A, B, D).Add(A, D, C).Add(B, C, D);
    const CharacterMesh mesh = soup.Mesh();
    ASSERT_EQ(mesh.normals.size(), mesh.triangles.size());
    size_t backFaces = 0;
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        if (mesh.triangles[t].group != GROUP_BACK_FACES) continue;
        ++backFaces;
        for (const VECTOR& n : mesh.normals[t].at) EXPECT_EQ(n.z, -1);
    }
    EXPECT_EQ(backFaces, 1u);
}

TEST(MeshStep, CharactersAreMeshedApart) {
    // Two touching tetrahedra in one object: meshed together they would share corner A.
    TriangleGroups groups;
    const VECTOR n(0, 0, 1);
    const auto add = [&](const VECTOR& a, const VECTOR& b, const VECTOR& c) {
        groups[GROUP_SIDES].Add(std::make_unique<TRIANGLE>(a, b, c, n, n, n));
    };
    add(A, C, B), add(A, B, D), add(A, D, C), add(B, C, D);
    groups.EndCharacter('x');
    // The first one mirrored through A.
    const VECTOR b = -1 * B, c = -1 * C, d = -1 * D;
    add(A, c, b), add(A, b, d), add(A, d, c), add(b, c, d);
    groups.EndCharacter('y');
    ObjectMesh mesh;
    BuildMesh(groups, AmbrelOptions(), mesh);
    ASSERT_EQ(mesh.characters.size(), 2u);
    EXPECT_EQ(mesh.characters[0].code, 'x');
    EXPECT_EQ(mesh.characters[1].code, 'y');
    for (const CharacterMesh& character : mesh.characters) {
        EXPECT_EQ(character.failure, "");
        EXPECT_EQ(character.triangles.size(), 4u);
    }
}

// The corner normals go along only where the file can carry them: smooth triangles in OBJ, PLY
// and GLB (and in a run of no mesh format); never in STL or 3MF, nor with flat triangles.
TEST(MeshStep, CornerNormalsAreKeptWhereTheFormatWritesThem) {
    TriangleGroups groups;
    const Soup tetrahedron = Tetrahedron();
    for (const TRIANGLE* t : tetrahedron.triangles)
        groups[GROUP_SIDES].Add(std::make_unique<TRIANGLE>(*t));
    const struct {
        uint16_t format;
        uint16_t triangleType;
        bool kept;
    } cases[] = {
        {OBJ, SMOOTH, true}, {PLY, SMOOTH, true},    {GLB, SMOOTH, true}, {POV, SMOOTH, true},
        {STL, SMOOTH, false}, {THREE_MF, SMOOTH, false}, {OBJ, FLAT, false}, {GLB, FLAT, false},
    };
    for (const auto& c : cases) {
        AmbrelOptions options;
        options.outputFormat = c.format;
        options.triangleType = c.triangleType;
        ObjectMesh mesh;
        BuildMesh(groups, options, mesh);
        ASSERT_EQ(mesh.characters.size(), 1u);
        const CharacterMesh& character = mesh.characters[0];
        EXPECT_EQ(character.failure, "") << c.format;
        EXPECT_EQ(character.triangles.size(), 4u) << c.format;
        EXPECT_EQ(character.normals.size(), c.kept ? 4u : 0u) << c.format << " " << c.triangleType;
    }
}

}  // namespace

// A tetrahedron whose top corner is split in two, a ten-billionth apart: the two triangles along
// the tiny edge are needles, which no flip removes. Collapsing the tiny edge gives back the
// tetrahedron, closed and outward.
TEST(MeshStep, NeedlesAlongATinyEdgeAreCollapsed) {
    const VECTOR D1 = D, D2(1e-10, 1e-10, 1);
    Soup soup;
    soup.Add(A, C, B).Add(A, B, D1).Add(B, C, D2).Add(C, A, D2).Add(D1, B, D2).Add(A, D1, D2);
    const CharacterMesh mesh = soup.Mesh();
    EXPECT_EQ(mesh.failure, "");
    EXPECT_EQ(mesh.triangles.size(), 4u);
    EXPECT_EQ(mesh.positions.size(), 4u);
    EXPECT_EQ(mesh.normals.size(), mesh.triangles.size());  // dropped with their triangles
    EXPECT_EQ(mesh.shells, 1);
    EXPECT_NEAR(Volume(mesh), 1.0 / 6, 1e-9);
}
