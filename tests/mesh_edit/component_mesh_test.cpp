// The meshes of the component generators, read from the node and element
// records that the component phase of the set-up appends: what pass 1
// counted is what pass 2 wrote, every element is right-handed, nodes lie on
// the surfaces they belong to, and volumes approach their closed forms.
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "database/work_arrays.h"
#include "database/segment_resize.h"
#include "loads/cone_contact.h"
#include "model/model_fixture.h"
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"
#include "mesh_edit/component_runs.h"

namespace component_mesh {

using Vec = std::array<double, 3>;

struct Mesh {
  std::map<int32_t, Vec> nodes;
  std::vector<std::array<int32_t, 10>> hexahedra, prisms;
};

double jacobian(const std::array<Vec, 8>& x, double r, double s, double t) {
  return component_runs::cell_jacobian(x, r, s, t);
}

class ComponentMesh : public ModelDeckTest {
 protected:
  // Reads the deck and runs the set-up phases up to the component phase.
  Mesh generate(const std::string& text) {
    read(text);
    const int32_t nodes_before = command_count[1], solids_before = command_count[3],
                  prisms_before = command_count[34];
    setup_element_counts();
    setup_part_numbering();
    setup_transforms_and_coordinate_systems();
    setup_components();
    Mesh mesh;
    // Pass 2 wrote exactly the rows that pass 1 counted: the records hold
    // as many rows as the counts say.
    EXPECT_EQ(stored_entries("ip_ikey", 1, "i"), command_count[1]);
    EXPECT_EQ(stored_entries("ip_rkey", 1, "r"), 5 * int64_t{command_count[1]});
    EXPECT_EQ(stored_entries("ip_ikey", 3, "i"), 10 * int64_t{command_count[3]});
    EXPECT_EQ(stored_entries("ip_ikey", 34, "i"), 10 * int64_t{command_count[34]});
    EXPECT_EQ(n_nodes, command_count[1]);
    EXPECT_EQ(element_count[2], command_count[3]);
    EXPECT_EQ(element_count[7], command_count[34]);
    for (int32_t k = nodes_before + 1; k <= command_count[1]; ++k)
      mesh.nodes[entry_int(1, k, 1)] = {entry_real(1, k, 1), entry_real(1, k, 2), entry_real(1, k, 3)};
    EXPECT_EQ(mesh.nodes.size(), static_cast<size_t>(command_count[1] - nodes_before)) << "distinct node IDs";
    const auto rows = [](int32_t code, int32_t first, std::vector<std::array<int32_t, 10>>& into) {
      for (int32_t k = first + 1; k <= command_count[code]; ++k) {
        std::array<int32_t, 10> row{};
        for (int n = 0; n < 10; ++n) row[static_cast<size_t>(n)] = entry_int(code, k, n + 1);
        into.push_back(row);
      }
    };
    rows(3, solids_before, mesh.hexahedra);
    rows(34, prisms_before, mesh.prisms);
    return mesh;
  }

  static std::array<Vec, 8> corners(const Mesh& mesh, const std::array<int32_t, 10>& row) {
    std::array<Vec, 8> x{};
    for (int c = 0; c < 8; ++c) {
      const auto it = mesh.nodes.find(row[static_cast<size_t>(2 + c)]);
      EXPECT_NE(it, mesh.nodes.end()) << "element " << row[0] << " names node " << row[static_cast<size_t>(2 + c)];
      if (it != mesh.nodes.end()) x[static_cast<size_t>(c)] = it->second;
    }
    return x;
  }

  // Total volume by 2 x 2 x 2 Gauss points; every point's Jacobian must be
  // positive, and for hexahedra every corner's too.
  static double volume(const Mesh& mesh) {
    const double g = 1.0 / std::sqrt(3.0);
    double total = 0.0;
    int bad = 0;
    for (const auto* list : {&mesh.hexahedra, &mesh.prisms}) {
      for (const auto& row : *list) {
        const std::array<Vec, 8> x = corners(mesh, row);
        for (double r : {-g, g})
          for (double s : {-g, g})
            for (double t : {-g, g}) {
              const double j = jacobian(x, r, s, t);
              if (!(j > 0.0)) ++bad;
              total += j;
            }
        if (list == &mesh.hexahedra)
          for (double r : {-1.0, 1.0})
            for (double s : {-1.0, 1.0})
              for (double t : {-1.0, 1.0})
                if (!(jacobian(x, r, s, t) > 0.0)) ++bad;
      }
    }
    EXPECT_EQ(bad, 0) << "Jacobians that are not positive";
    return total;
  }
};

const char* const parts = R"(*PART
"A"
1, 1
*PART
"B"
2, 1
*MAT_ELASTIC
"M"
1, 1000.0, 2.1e11, 0.3
)";

TEST_F(ComponentMesh, BoxesNumberOnAndFillTheirVolume) {
  const Mesh mesh = generate(std::string(R"(*NODE
7, 0, 0, 0
*ELEMENT_SOLID
40, 1, 7, 7, 7, 7, 7, 7, 7, 7
*COMPONENT_BOX
"Box"
1, 1, 3, 2, 4, 0
2.0, 1.0, 1.0, 0.0, 0.0, 0.0
*COMPONENT_BOX_IRREGULAR
"Sheared"
2, 2, 2, 2, 2, 0
0,0,0, 1,0,0
1.5,1,0, 0.5,1,0
0,0,1, 1,0,1
1.5,1,1, 0.5,1,1
)") + parts);
  EXPECT_EQ(mesh.nodes.size(), 4u * 3 * 5 + 27);
  EXPECT_EQ(mesh.hexahedra.size(), 24u + 8);
  EXPECT_EQ(mesh.nodes.begin()->first, 8) << "node IDs above the deck's largest";
  EXPECT_EQ(mesh.hexahedra.front()[0], 41) << "element IDs above the deck's largest";
  EXPECT_EQ(mesh.hexahedra.back()[0], 41 + 31);
  EXPECT_NEAR(volume(mesh), 2.0 + 1.0, 1e-12) << "a 2 x 1 x 1 box and a unit parallelepiped";
}

TEST_F(ComponentMesh, CylinderLayersNodesOnTheConeAndVolume) {
  struct Case {
    int n2;
    size_t hexahedra_per_layer, nodes_per_layer;
  } cases[] = {{1, 5, 8}, {2, 20, 25}, {4, 80, 89}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n2);
    // Axis along (1, 1, 1) from (1, 2, 3), length sqrt(3) x 2; radii 0.5 and 0.25.
    const Mesh mesh = generate(std::string(R"(*COMPONENT_CYLINDER
"Cone"
1, 1, 3, )") + std::to_string(c.n2) + R"(
1.0, 2.0, 3.0, 3.0, 4.0, 5.0, 0.5, 0.25
)" + parts);
    EXPECT_EQ(mesh.hexahedra.size(), 3 * c.hexahedra_per_layer);
    EXPECT_EQ(mesh.nodes.size(), 4 * c.nodes_per_layer);
    const double length = 2.0 * std::sqrt(3.0);
    // Outer nodes (4 N2 per layer) lie on the cone r(z); none beyond it.
    int outer = 0;
    for (const auto& [id, x] : mesh.nodes) {
      const Vec d = {x[0] - 1.0, x[1] - 2.0, x[2] - 3.0};
      const double z = (d[0] + d[1] + d[2]) / std::sqrt(3.0);
      const double rho = std::sqrt(std::max(0.0, d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - z * z));
      const double r = 0.5 - 0.25 * z / length;
      EXPECT_LE(rho, r + 1e-12);
      if (std::fabs(rho - r) < 1e-12) ++outer;
    }
    EXPECT_EQ(outer, 4 * 4 * c.n2);
    TearDown();
    SetUp();
  }
}

// Both division counts 0: no mesh, one truncated-cone record with the end
// points turned about the coordinate-system origin and radius 2 defaulted.
TEST_F(ComponentMesh, CylinderWithoutDivisionsIsAConeRecordOnly) {
  const Mesh mesh = generate(std::string(R"(*COMPONENT_CYLINDER
"Cone"
1, 2, 0, 0
1.0, 2.0, 3.0, 1.0, 2.0, 5.0, 0.5
)") + parts);
  EXPECT_TRUE(mesh.nodes.empty());
  EXPECT_TRUE(mesh.hexahedra.empty());
  ASSERT_EQ(efc_record_count, 1);
  EXPECT_EQ(ia[ip_efc_idata], 5);
  EXPECT_EQ(ia[ip_efc_idata + 1], 2) << "the internal index of part 2";
  const double expected[8] = {1.0, 2.0, 3.0, 1.0, 2.0, 5.0, 0.5, 0.5};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(ra[ip_efc_rdata + k], expected[k]) << k;
  efc_record_count = 0;
}

// The cylinder's volume approaches the cone's from below as N2 grows.
TEST_F(ComponentMesh, CylinderVolumeApproachesTheCone) {
  const double pi = 3.141592653589793, exact = pi * 2.0 / 3.0 * (0.25 + 0.125 + 0.0625);
  double previous = 0.0;
  for (int n2 : {1, 2, 4, 8}) {
    SCOPED_TRACE(n2);
    const double v = volume(generate(std::string(R"(*COMPONENT_CYLINDER
"Cone"
1, 1, 2, )") + std::to_string(n2) + R"(
0.0, 0.0, 0.0, 0.0, 0.0, 2.0, 0.5, 0.25
)" + parts));
    EXPECT_LT(v, exact);
    EXPECT_GT(v, previous);
    previous = v;
    TearDown();
    SetUp();
  }
  EXPECT_GT(previous, 0.99 * exact);
}

// Pipes: full rings, open sectors and solid rods (prisms about the axis),
// straight and tapered, against the volumes of their polygon rings.
TEST_F(ComponentMesh, PipeRingsSectorsAndRods) {
  const double pi = 3.141592653589793;
  // Area of a ring of n chords over the angle phi between radii ri and ro.
  const auto polygon = [](double ri, double ro, int n, double phi) {
    return 0.5 * n * std::sin(phi / n) * (ro * ro - ri * ri);
  };
  struct Case {
    const char* card1;
    const char* card2;
    const char* card3;
    size_t nodes, hexahedra, prisms;
    double volume;
    const char* why;
  } cases[] = {
      {"1, 1, 2, 8, 2, 0, 0", "0,0,0, 0,0,3, 0.5, 1.0", "", 3 * 8 * 3, 2 * 8 * 2, 0,
       3.0 * polygon(0.5, 1.0, 8, 2 * pi), "a closed tube"},
      {"1, 1, 1, 3, 1, 0, 360", "0,0,0, 0,0,1, 1.0, 0.5", "", 2 * 3 * 2, 3, 0, polygon(0.5, 1.0, 3, 2 * pi),
       "angle 360 with three columns: a closed ring, radii in either order"},
      {"1, 1, 1, 4, 2, 0, 90", "0,0,0, 2,0,0, 0.5, 1.0", "", 2 * 5 * 3, 8, 0,
       2.0 * polygon(0.5, 1.0, 4, pi / 2), "a quarter sector: five columns"},
      {"1, 1, 2, 6, 3, 0, 0", "0,0,0, 0,1,0, 0.0, 1.0", "", 3 * (6 * 3 + 1), 2 * 6 * 2, 2 * 6,
       polygon(0.0, 1.0, 6, 2 * pi), "a solid rod: prisms about the axis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Mesh mesh = generate(std::string("*COMPONENT_PIPE\n\"Pipe\"\n") + c.card1 + "\n" + c.card2 + "\n" +
                               c.card3 + "\n" + parts);
    EXPECT_EQ(mesh.nodes.size(), c.nodes);
    EXPECT_EQ(mesh.hexahedra.size(), c.hexahedra);
    EXPECT_EQ(mesh.prisms.size(), c.prisms);
    EXPECT_NEAR(volume(mesh), c.volume, 1e-12);
    TearDown();
    SetUp();
  }
  // The quarter sector's last column lies at 90 degrees: for the axis
  // along x the first column is along e1 = (0, -1, 0) and 90 degrees on is
  // e2 = a x e1 = (0, 0, -1).
  const Mesh sector = generate(std::string("*COMPONENT_PIPE\n\"Pipe\"\n1, 1, 1, 4, 1, 0, 90\n0,0,0, 2,0,0, 0.5, 1.0\n") +
                               parts);
  int on_y = 0;
  for (const auto& [id, x] : sector.nodes)
    if (std::fabs(x[1]) < 1e-15 && x[2] < -0.49) ++on_y;
  EXPECT_EQ(on_y, 4) << "two radii at two layers";
  // A prism row lists its outer quadrilateral, then the axis edge twice.
  TearDown();
  SetUp();
  const Mesh rod = generate(std::string("*COMPONENT_PIPE\n\"Rod\"\n1, 1, 1, 4, 1, 0, 0\n0,0,0, 0,0,1, 0.0, 1.0\n") + parts);
  ASSERT_EQ(rod.prisms.size(), 4u);
  for (const auto& row : rod.prisms) {
    EXPECT_EQ(row[6], row[7]);
    EXPECT_EQ(row[8], row[9]);
    EXPECT_NEAR(std::hypot(rod.nodes.at(row[6])[0], rod.nodes.at(row[6])[1]), 0.0, 1e-15);
    EXPECT_NEAR(std::hypot(rod.nodes.at(row[2])[0], rod.nodes.at(row[2])[1]), 1.0, 1e-15);
  }
}

// Spheres: the element and node counts of the four patterns, prisms at a
// slice's axis, and volumes below and approaching the ball's.
TEST_F(ComponentMesh, SpherePatternsCountsAndVolumes) {
  const double pi = 3.141592653589793;
  struct Case {
    const char* card1;
    const char* card2;
    size_t hexahedra, prisms, nodes;
    double exact;
    const char* why;
  } cases[] = {
      {"1, 1, 1, 5, 0, 0", "0,0,0, 1.0", 7, 0, 16, 4.0 / 3 * pi, "N = 1: the core cube and its projections"},
      {"1, 1, 2, 5, 0, 0", "0,0,0, 1.0", 56, 0, 79, 4.0 / 3 * pi, "N = 2"},
      {"1, 1, 2, 0, 0, 0", "0,0,0, 0.8, 1.0", 24, 0, 52, 4.0 / 3 * pi * (1 - 0.512), "hollow: 6 N^2 and 12 N^2 + 4"},
      {"1, 1, 4, 3, 0, 90", "0,0,0, 1.0", 84, 36, 0, pi / 3, "a solid quarter slice, n = 2"},
      {"1, 1, 5, 3, 0, 90", "0,0,0, 1.0, 0.5", 18, 6, 0, pi / 3 * (1 - 0.125), "a hollow slice, N = 5 is n = 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Mesh mesh = generate(std::string("*COMPONENT_SPHERE\n\"Ball\"\n") + c.card1 + "\n" + c.card2 + "\n" + parts);
    EXPECT_EQ(mesh.hexahedra.size(), c.hexahedra);
    EXPECT_EQ(mesh.prisms.size(), c.prisms);
    if (c.nodes > 0) {
      EXPECT_EQ(mesh.nodes.size(), c.nodes);
    }
    const double v = volume(mesh);
    EXPECT_LT(v, c.exact);
    EXPECT_GT(v, 0.35 * c.exact) << "an N = 1 ball is the inscribed cube";
    // Prisms: the outer quadrilateral, then the axis edge with each end
    // twice; the axis of a slice is the y axis.
    for (const auto& row : mesh.prisms) {
      EXPECT_EQ(row[6], row[7]);
      EXPECT_EQ(row[8], row[9]);
      for (int end : {6, 8}) {
        EXPECT_EQ(mesh.nodes.at(row[static_cast<size_t>(end)])[0], 0.0);
        EXPECT_EQ(mesh.nodes.at(row[static_cast<size_t>(end)])[2], 0.0);
      }
      for (int q = 2; q < 6; ++q) EXPECT_GT(std::hypot(mesh.nodes.at(row[static_cast<size_t>(q)])[0],
                                                      mesh.nodes.at(row[static_cast<size_t>(q)])[2]),
                                            1e-3);
    }
    TearDown();
    SetUp();
  }
  // The ball's volume rises toward (4/3) pi R^3 as N grows.
  double previous = 0.0;
  for (int n : {1, 2, 4, 6}) {
    SCOPED_TRACE(n);
    const double v = volume(generate("*COMPONENT_SPHERE\n\"Ball\"\n1, 1, " + std::to_string(n) +
                                     ", 0, 0, 0\n1,2,3, 2.0\n" + parts));
    EXPECT_LT(v, 32.0 / 3 * pi);
    EXPECT_GT(v, previous);
    previous = v;
    TearDown();
    SetUp();
  }
  EXPECT_GT(previous, 0.97 * 32.0 / 3 * pi);
}

}  // namespace component_mesh
