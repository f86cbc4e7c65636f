// What the SPH set-up takes from the structure, through the main program
// with the recording entry table: the contact face and node lists, the
// removal of particles inside the structure with the ghosts relinked, and
// the fill of a part's closed surface.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "sph/sph_setup_runs.h"

namespace sph_runs {
namespace {

enum StructureColumn { sx, sy, sz, sh, svx, svy, svz, smass, sdensity, spart, sset, sghost, sstate };

// Two hexahedra stacked along z: part 2 over [0.35, 0.65]^3, part 3 over
// [0.35, 0.65]^2 x [0.65, 0.95]; a fluid box [0, 1]^3 around them with
// 10 particles per axis (1/9 apart).
std::string two_part_deck(const std::string& card1, const std::string& extra = "") {
  std::string nodes = "*NODE\n";
  const double xy[4][2] = {{0.35, 0.35}, {0.65, 0.35}, {0.65, 0.65}, {0.35, 0.65}};
  const double z[3] = {0.35, 0.65, 0.95};
  for (int layer = 0; layer < 3; ++layer)
    for (int k = 0; k < 4; ++k) {
      char line[80];
      std::snprintf(line, sizeof line, "%d, %g, %g, %g\n", 4 * layer + k + 1, xy[k][0], xy[k][1], z[layer]);
      nodes += line;
    }
  return nodes +
         "*ELEMENT_SOLID\n1, 2, 1, 2, 3, 4, 5, 6, 7, 8\n2, 3, 5, 6, 7, 8, 9, 10, 11, 12\n"
         "*PART\n\"Water\"\n1, 1\n*MAT_FLUID\n1, 1000.0, 2.25e9, 0.0, 0.0\n"
         "*PART\n\"Lower\"\n2, 2\n*PART\n\"Upper\"\n3, 2\n*MAT_ELASTIC\n\"steel\"\n2, 7800.0, 2.0e11, 0.3\n"
         "*SET_PART\n9\n2, 3\n"
         "*GEOMETRY_BOX\n\"tank\"\n1, 0\n0, 0, 0, 1, 1, 1, 0, 0\n0\n" +
         extra + "*SPH_FLUID\n" + card1 + "\n1, 1, 0.1, 0, 0, 0, 0, 0\n";
}

class SphStructure : public SphSetupRun {};

TEST_F(SphStructure, ContactListsOfPartsAndPartSets) {
  struct Case {
    const char* card1;
    size_t faces, nodes;
    int32_t parts;
    const char* why;
  };
  const Case cases[] = {
      {"0, 0, 1, 0, 0, 0, 0", 0, 0, 0, "no contact: empty lists"},
      {"6, 2, 1, 0, 0, 0, 0", 6, 8, 1, "part 2: its six faces, the shared one included"},
      {"7, 9, 1, 0, 0, 0, 0", 11, 12, 2, "both parts: the shared face once"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const SetupRun r = run_setup(two_part_deck(c.card1));
    ASSERT_TRUE(r.created) << r.screen << r.errors;
    const std::vector<double>& faces = r.store["contact_face"][0];
    const std::vector<double>& nodes = r.store["contact_node"][0];
    EXPECT_EQ(faces.size(), c.faces);
    EXPECT_EQ(nodes.size(), c.nodes);
    EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end()));
    EXPECT_TRUE(std::is_sorted(nodes.begin(), nodes.end()));
    EXPECT_EQ(std::set<double>(faces.begin(), faces.end()).size(), faces.size());
    EXPECT_EQ(r.store["idata"][0][1], static_cast<double>(c.nodes));
    EXPECT_EQ(r.store["idata"][0][2], static_cast<double>(c.faces));
    EXPECT_EQ(r.store["contact_parts"][0][0], c.parts);
  }
}

TEST_F(SphStructure, QuadraticFacesBringTheirMidSideNodes) {
  const std::string deck =
      "*NODE\n1, 2, 2, 2\n2, 3, 2, 2\n3, 2, 3, 2\n4, 2, 2, 3\n5, 2.5, 2, 2\n6, 2.5, 2.5, 2\n7, 2, 2.5, 2\n"
      "8, 2.5, 2, 2.5\n9, 2, 2.5, 2.5\n10, 2, 2, 2.5\n"
      "*ELEMENT_QTET\n1, 2\n1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n"
      "*PART\n\"Water\"\n1, 1\n*MAT_FLUID\n1, 1000.0, 2.25e9, 0.0, 0.0\n"
      "*PART\n\"Tet\"\n2, 2\n*MAT_ELASTIC\n\"steel\"\n2, 7800.0, 2.0e11, 0.3\n"
      "*GEOMETRY_BOX\n\"tank\"\n1, 0\n0, 0, 0, 1, 1, 1, 0, 0\n0\n"
      "*SPH_FLUID\n6, 2, 1, 0, 0, 0, 0\n1, 1, 0.25, 0, 0, 0, 0, 0\n";
  const SetupRun r = run_setup(deck);
  ASSERT_TRUE(r.created) << r.screen << r.errors;
  EXPECT_EQ(r.store["contact_face"][0].size(), 4u);
  EXPECT_EQ(r.store["contact_node"][0].size(), 10u) << "four corners and six mid-side nodes";
}

TEST_F(SphStructure, ParticlesInsideTheStructureAreRemoved) {
  // The closed surface of both parts holds 2 x 2 x 5 lattice points
  // (x, y at 4/9 and 5/9; z at 4/9 .. 8/9): 1000 - 20 particles stay, in
  // their order, none inside.
  const SetupRun r = run_setup(two_part_deck("7, 9, 1, 0, 0, 0, 0"));
  ASSERT_TRUE(r.created) << r.screen << r.errors;
  const auto& particles = r.store["particle"];
  ASSERT_EQ(particles.size(), 980u);
  EXPECT_EQ(r.store["create"][0][2], 980);
  EXPECT_EQ(r.store["idata"][0][0], 1000) << "the count of the generation";
  for (size_t k = 0; k < particles.size(); ++k) {
    const std::vector<double>& p = particles[k];
    const bool inside = p[sx] > 0.35 && p[sx] < 0.65 && p[sy] > 0.35 && p[sy] < 0.65 && p[sz] > 0.35 && p[sz] < 0.95;
    EXPECT_FALSE(inside) << p[sx] << " " << p[sy] << " " << p[sz];
  }
  // The flags of the water's particles: all of them; of a part no particle
  // has: none changed.
  EXPECT_EQ(r.store["flags_part_1"][0], std::vector<double>(980, 1.0));
  EXPECT_EQ(r.store["flags_unknown_part"][0], std::vector<double>(980, 3.0));
  // Lattice order is kept: z runs fastest.
  EXPECT_LT(particles[0][sz], particles[1][sz]);
}

TEST_F(SphStructure, GhostsFollowTheirParentsThroughTheRemoval) {
  // A plate of part 2 (x from 0.02 to 0.1) through the fluid next to the
  // symmetry plane x = 0 removes the first layer of particles (x = 0.057);
  // their ghosts at x = -0.057 lie outside the plate and go with them. The
  // kept ghosts point at their own parents, renumbered.
  std::string nodes = "*NODE\n";
  int id = 1;
  for (double zz : {-0.1, 0.5})
    for (double yy : {-0.1, 0.5})
      for (double xx : {0.02, 0.1}) {
        char line[80];
        std::snprintf(line, sizeof line, "%d, %g, %g, %g\n", id++, xx, yy, zz);
        nodes += line;
      }
  const std::string deck = nodes +
                           "*ELEMENT_SOLID\n1, 2, 1, 2, 4, 3, 5, 6, 8, 7\n"
                           "*PART\n\"Water\"\n1, 1\n*MAT_FLUID\n1, 1000.0, 2.25e9, 0.0, 0.0\n"
                           "*PART\n\"Plate\"\n2, 2\n*MAT_ELASTIC\n\"steel\"\n2, 7800.0, 2.0e11, 0.3\n"
                           "*BC_SYMMETRY\n1, 0, 0, 0, 0\n"
                           "*GEOMETRY_BOX\n\"water\"\n1, 0\n0, 0, 0, 0.4, 0.3, 0.3, 0, 0\n0\n"
                           "*SPH_FLUID\n6, 2, 1, 0, 0, 0, 0\n1, 1, 0.1, 0, 0, 0, 0, 0\n";
  const SetupRun r = run_setup(deck);
  ASSERT_TRUE(r.created) << r.screen << r.errors;
  const auto& particles = r.store["particle"];
  ASSERT_FALSE(particles.empty());
  int ghosts = 0;
  for (size_t k = 0; k < particles.size(); ++k) {
    const std::vector<double>& p = particles[k];
    EXPECT_FALSE(std::fabs(p[sx]) < 0.06 && std::fabs(p[sx]) > 0.05) << "the first layer and its ghosts are gone";
    if (p[sghost] == 0) continue;
    ++ghosts;
    ASSERT_GE(p[sghost], 1);
    ASSERT_LE(p[sghost], static_cast<double>(k));
    const std::vector<double>& parent = particles[static_cast<size_t>(p[sghost]) - 1];
    EXPECT_EQ(parent[sghost], 0);
    EXPECT_EQ(p[sx], -parent[sx]);
    EXPECT_EQ(p[sy], parent[sy]);
    EXPECT_EQ(p[sz], parent[sz]);
    EXPECT_EQ(p[sstate], 0);
  }
  EXPECT_GT(ghosts, 0);
}

TEST_F(SphStructure, PartGeometryIsFilledInsideItsSurface) {
  // *GEOMETRY_PART of a 0.3 m cube (one hexahedron) filled at dx 0.1: a
  // 3 x 3 x 3 lattice spanning the cube, all inside, each particle of mass
  // rho dx^3 and h = 1.3 dx.
  const std::string deck = cube_mould_deck("0.1, 0, 0, 0, 0, 0");
  const SetupRun r = run_setup(deck);
  ASSERT_TRUE(r.created) << r.screen << r.errors;
  const auto& particles = r.store["particle"];
  ASSERT_EQ(particles.size(), 27u);
  for (const std::vector<double>& p : particles) {
    EXPECT_NEAR(p[smass], 1000.0 * 1e-3, 1e-6);
    EXPECT_NEAR(p[sh], 0.13, 1e-6);
  }
  EXPECT_NEAR(particles.back()[sx], 0.3, 1e-6);
}

}  // namespace
}  // namespace sph_runs
