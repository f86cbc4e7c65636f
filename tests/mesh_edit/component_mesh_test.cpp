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
#include "mesh_edit/components/bolt_reference_meshes.h"
#include "model/model_fixture.h"
#include "model/setup/setup_phases.h"
#include "model/setup_support.h"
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
    setup_table_storage();
    setup_components();
    Mesh mesh;
    // Pass 2 wrote exactly the rows that pass 1 counted: the records hold
    // as many rows as the counts say.
    EXPECT_EQ(stored_entries("ip_ikey", 1, "i"), command_count[1]);
    EXPECT_EQ(stored_entries("ip_rkey", 1, "r"), 5 * int64_t{command_count[1]});
    EXPECT_EQ(stored_entries("ip_ikey", 3, "i"), 10 * int64_t{command_count[3]});
    EXPECT_EQ(stored_entries("ip_ikey", 34, "i"), 10 * int64_t{command_count[34]});
    EXPECT_EQ(n_nodes, command_count[1]);
    EXPECT_EQ(element_count[family_hexl], command_count[3]);
    EXPECT_EQ(element_count[family_pril], command_count[34]);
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

// The reference meshes of the bolt: their counts and levels, every element
// right-handed.
TEST_F(ComponentMesh, BoltReferenceMeshes) {
  struct Case {
    const ReferenceMesh& mesh;
    size_t nodes, elements;
    double top, bottom;
  } cases[] = {{bolt_reference_mesh(), 161, 87, 6.25, -27.253},
               {nut_reference_mesh(), 60, 15, -19.7999, -26.05},
               {washer_reference_mesh(), 48, 12, -0.07722000159323215, -1.95322000159323215}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.mesh.nodes.size(), c.nodes);
    EXPECT_EQ(c.mesh.elements.size(), c.elements);
    double top = -1e9, bottom = 1e9;
    for (const auto& x : c.mesh.nodes) {
      top = std::max(top, x[1]);
      bottom = std::min(bottom, x[1]);
    }
    EXPECT_DOUBLE_EQ(top, c.top);
    EXPECT_DOUBLE_EQ(bottom, c.bottom);
    int bad = 0;
    for (const auto& element : c.mesh.elements) {
      std::array<Vec, 8> x{};
      for (size_t k = 0; k < 8; ++k) x[k] = c.mesh.nodes[static_cast<size_t>(element[k] - 1)];
      for (double r : {-1.0, 1.0})
        for (double s : {-1.0, 1.0})
          for (double t : {-1.0, 1.0})
            if (!(jacobian(x, r, s, t) > 0.0)) ++bad;
    }
    EXPECT_EQ(bad, 0) << c.nodes;
  }
}

// Bolts placed by a table: per-piece counts, three joints numbered one
// after the other, the shank ending at the bolt length below the head's
// seat, washers between their two diameters.
TEST_F(ComponentMesh, BoltJointsFromATable) {
  const double d = 10.0, length = 40.0, plate = 20.0, tw = 2.0;
  const Mesh mesh = generate(std::string(R"(*TABLE
"Bolt positions"
5, 6, 0
0, 0, 0, 0, 0, -1
100, 0, 0, 0, 0, -1
0, 100, 0, 0, 0, -1
*PART
"Nut"
3, 1
*PART
"Washers"
4, 1
*COMPONENT_BOLT
"Joints"
1, 1, 3, 4, 4, 0, 5
10.0, 40.0, 20.0, 2.0, 24.0, 11.0
)") + parts);
  EXPECT_EQ(mesh.nodes.size(), 3u * (161 + 60 + 48 + 48));
  EXPECT_EQ(mesh.hexahedra.size(), 3u * (87 + 15 + 12 + 12));
  for (size_t k = 1; k < mesh.hexahedra.size(); ++k)
    EXPECT_EQ(mesh.hexahedra[k][0], mesh.hexahedra[k - 1][0] + 1) << "element IDs continue";
  volume(mesh);
  // The first joint: the shank along -z, its head resting on washer 1.
  const double seat = 1e-4 * plate + tw;
  double shank_end = 1e9, head_top = -1e9, washer_in = 1e9, washer_out = 0.0;
  for (size_t e = 0; e < 126; ++e) {
    const auto& row = mesh.hexahedra[e];
    for (int c = 2; c < 10; ++c) {
      const Vec& x = mesh.nodes.at(row[static_cast<size_t>(c)]);
      if (row[1] == 1) {
        shank_end = std::min(shank_end, x[2]);
        head_top = std::max(head_top, x[2]);
      } else if (row[1] == 4) {
        const double r = std::hypot(x[0], x[1]);
        washer_in = std::min(washer_in, r);
        washer_out = std::max(washer_out, r);
      }
    }
  }
  EXPECT_NEAR(shank_end, seat - length, 1e-12);
  EXPECT_NEAR(head_top, seat + 6.25 * d / 12, 1e-12) << "the head scales with the diameter";
  EXPECT_NEAR(washer_in, 11.0 / 2, 1e-12);
  EXPECT_NEAR(washer_out, 24.0 / 2, 1e-12);
  // The third joint sits at its row's position.
  double y_mean = 0.0;
  for (size_t k = mesh.nodes.size() - 317; k < mesh.nodes.size(); ++k) y_mean += std::next(mesh.nodes.begin(), static_cast<long>(k))->second[1];
  EXPECT_NEAR(y_mean / 317, 100.0, 1e-9);
}

TEST_F(ComponentMesh, OnlyANutAtTheNutOffset) {
  const Mesh mesh = generate(std::string(R"(*COMPONENT_BOLT
"Nut"
1, 0, 1, 0, 0, 0, 0
12.0, 30.0, 10.0
)") + parts);
  EXPECT_EQ(mesh.nodes.size(), 60u);
  EXPECT_EQ(mesh.hexahedra.size(), 15u);
  double top = -1e9;
  for (const auto& [id, x] : mesh.nodes) top = std::max(top, x[1]);
  EXPECT_NEAR(top, -1.0002 * 10.0, 1e-12);
  volume(mesh);
}

}  // namespace component_mesh
