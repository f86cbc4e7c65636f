// The anisotropic, composite, fabric, laminate and tissue materials through
// the whole program against the single-point driver: the deck
// aniso_paths.k strains two hexahedra per material homogeneously (uniaxial
// strain along x, simple shear in x-y) at the deck's fixed step, with skew
// material axes (from *INITIAL_MATERIAL_DIRECTION_VECTOR on the part, or
// for the composite damage and fibre-reinforced solids from the element's
// bottom face and a direction in it). The stresses of "element.out" (in
// the element's corotational frame, the axes turning with it) turned by
// the stretch's rotation R equal the driver's global stresses along the
// same F(t) for the same card and axes, read from the same deck, to output
// precision. This checks the run's set-up (its axes, parameter slots and
// history) and update of each card against the driver's.
#include "material_paths.h"

namespace aniso_paths_run_test {

using material_paths::Cube;
using material_paths::MaterialPaths;

constexpr double step = 2e-7;  // the deck's fixed step

// Elements 2k - 1 (uniaxial strain) and 2k (shear) of material k.
std::vector<Cube> cubes_of(std::initializer_list<int> materials, double uniaxial_speed = 0.5,
                           double shear_speed = 1.0) {
  std::vector<Cube> cubes;
  for (int k : materials) {
    cubes.push_back({2 * k - 1, k, false, uniaxial_speed, step});
    cubes.push_back({2 * k, k, true, shear_speed, step});
  }
  return cubes;
}

// Orthotropic solids in skew axes: the transversely isotropic elastic
// solid, the multilayer laminate (two plies, its ply damage growing) and the
// glued sheet stack (its glue across the skew stacking direction, its
// tensile damage in shear).
TEST_F(MaterialPaths, OrthotropicAndLaminatePathsEqualTheDriver) {
  std::vector<Cube> cubes = cubes_of({1, 4, 9});
  cubes[4].speed = -0.5;  // the sheet stack compressed: its glue acts
  compare_with_driver("aniso_paths.k", cubes);
}

// Composites whose damage grows on both paths: the composite damage solid
// (axes from the element's face and a direction), the rate-dependent
// unidirectional and woven composites.
TEST_F(MaterialPaths, CompositePathsEqualTheDriver) {
  compare_with_driver("aniso_paths.k", cubes_of({2, 7, 8}, 1.0, 2.5));
}

// Fibres in a matrix: the fibre-reinforced solid with a yielding matrix
// (axes from the element's face and a direction) and the fabric with its
// viscous stress; the Lankford sheet flows in its skew axes.
TEST_F(MaterialPaths, FibreAndSheetPathsEqualTheDriver) {
  compare_with_driver("aniso_paths.k", cubes_of({3, 10, 6}));
}

// The orthotropic card of the deck (E1 140 GPa, E2 10 GPa, G12 5 GPa,
// pr12 0.3, pr23 0.4) in its skew axes: the driver's stress turned into the
// material axes satisfies the transversely isotropic compliance, giving the
// uniaxial strain along x turned into those axes. This checks the card's
// fields and the axes of the direction command without the solver's own
// stiffness routine.
TEST_F(MaterialPaths, OrthotropicCardGivesItsComplianceInTheSkewAxes) {
  copy_deck("aniso_paths.k", "materials");
  const std::vector<std::vector<double>> rows =
      material_paths::driver_rows(folder_.string(), "--deck aniso_paths.k 1 uniaxial_strain 0.006 10 2e-7");
  ASSERT_EQ(rows.size(), 10u);
  const double e1 = 140e9, e2 = 10e9, g12 = 5e9, pr12 = 0.3, pr23 = 0.4;
  const double q[3][3] = {{0.8, 0.6, 0.0}, {-0.36, 0.48, 0.8}, {0.48, -0.64, 0.6}};  // axes a, b, c
  for (const std::vector<double>& row : rows) {
    const double e = row[1];
    const double s[3][3] = {{row[7], row[10], row[12]}, {row[10], row[8], row[11]}, {row[12], row[11], row[9]}};
    double m[3][3];  // the stress in material axes: m_ij = q_i . s q_j
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        m[i][j] = 0.0;
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l) m[i][j] += q[i][k] * s[k][l] * q[j][l];
      }
    // Strain e along x in material axes: e q_i,x q_j,x (tensor components).
    const double strain[6] = {m[0][0] / e1 - pr12 / e1 * (m[1][1] + m[2][2]),
                              -pr12 / e1 * m[0][0] + (m[1][1] - pr23 * m[2][2]) / e2,
                              -pr12 / e1 * m[0][0] + (m[2][2] - pr23 * m[1][1]) / e2,
                              m[0][1] / (2.0 * g12), m[1][2] * (1.0 + pr23) / e2, m[0][2] / (2.0 * g12)};
    const int pairs[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {1, 2}, {0, 2}};
    for (int k = 0; k < 6; ++k)
      EXPECT_NEAR(strain[k], e * q[pairs[k][0]][0] * q[pairs[k][1]][0], 1e-8 * e) << "t " << row[0] << " strain " << k;
  }
  EXPECT_GT(std::fabs(rows.back()[10]), 0.1 * rows.back()[7]) << "shear stress of the skew axes";
}

// The driver gives the point of a material with material axes the frame
// that *INITIAL_MATERIAL_DIRECTION_VECTOR gives its part in a run: axis 1
// along a, axis 3 along a x b, axis 2 completing them; any other form of
// the command for that part stops the driver with a message.
TEST_F(MaterialPaths, DriverTakesTheDirectionsOfTheMaterialsPart) {
  const std::string card =
      "*PART\n\"ortho\"\n    3,    7\n*MAT_ORTHOTROPIC\n\"ortho\"\n"
      "    7, 1600.0, 140e9, 10e9, 5e9, 0.3, 0.4, 0\n";
  const std::string vector = "*INITIAL_MATERIAL_DIRECTION_VECTOR\n    1, 6, 3, 0, 0, 0, 0, 2\n";
  write("vector.k", card + vector + "    2, 2, 0, 0, 0, 5, 0, 0\n*END\n");
  const std::vector<std::vector<double>> rows =
      material_paths::driver_rows(folder_.string(), "--deck vector.k 7 uniaxial_strain 1e-3 2 1e-6");
  ASSERT_EQ(rows.size(), 2u);
  const double r = std::sqrt(0.5);
  const double axes[9] = {r, r, 0, 0, 0, 1, r, -r, 0};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(rows[1][static_cast<size_t>(32 + k)], axes[k], 1e-9) << "h" << 11 + k;
  EXPECT_GT(std::fabs(rows[1][10]), 1e-3 * rows[1][7]) << "the skew axes couple shear to the axial strain";

  struct Refused {
    const char* name;
    std::string deck;
  };
  const std::vector<Refused> refused = {
      {"wrap", card + "*INITIAL_MATERIAL_DIRECTION_WRAP\n    1, 6, 3, 0, 0, 0, 0, 1\n    0, 0, 0, 1, 0, 0, 0, 0\n"},
      {"no b", card + vector + "    1, 1, 0, 0, 0, 0, 0, 0\n"},
      {"parallel", card + vector + "    1, 1, 0, 2, 2, 0, 0, 0\n"},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.name);
    write("refused.k", c.deck + "*END\n");
    const std::string command = "cd '" + folder_.string() + "' && " + MATERIAL_DRIVER_BINARY +
                                " --deck refused.k 7 shear 0.01 2 1e-6 > out.txt 2> err.txt";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
    EXPECT_NE(read(folder_ / "err.txt").find("refused.k: the driver takes material directions from constant, "
                                             "non-parallel vectors a and b"),
              std::string::npos)
        << read(folder_ / "err.txt");
  }
}

// The dispersed-fibre tissue, strained further (10 % and a shear of 0.2).
TEST_F(MaterialPaths, TissuePathsEqualTheDriver) {
  compare_with_driver("aniso_paths.k", cubes_of({5}, 10.0, 20.0));
}

}  // namespace aniso_paths_run_test
