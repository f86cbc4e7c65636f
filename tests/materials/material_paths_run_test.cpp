// The material paths through the whole program against the single-point
// driver: the deck material_paths.k strains one cube per material and path
// homogeneously (uniaxial strain along x, simple shear in x-y; the foam in
// uniaxial strain only, since its principal caps under turning principal
// axes depend on the step size, which the driver does not share), and the
// stresses of "element.out" (in the element's corotational frame) turned by
// the stretch's rotation R equal the driver's global stresses along the same
// F(t) for the same card, read from the same deck, to output precision. This
// checks the card fields against the parameter slots as well.
#include "material_paths.h"

namespace material_paths_run_test {

using material_paths::Cube;
using material_paths::MaterialPaths;

TEST_F(MaterialPaths, MaterialPathsEqualTheDriver) {
  compare_with_driver("material_paths.k", {{1, 1, false, 0.5}, {2, 1, true, 1.0}, {3, 2, false, 0.5},
                                                  {4, 2, true, 1.0}, {5, 3, false, 15.0}, {6, 3, true, 25.0},
                                                  {7, 4, false, -5.0}});
}

// The rate-dependent and further isotropic family at constant rates with
// the rate filters off and the deck's fixed step (the plastic normal
// stresses under shear and the viscous rubber depend on the step size): visco-plastic, HSS and Zerilli-Armstrong metals,
// a viscous elastic solid, a viscous fluid and Bergstrom-Boyce rubber.
TEST_F(MaterialPaths, ViscousMaterialPathsEqualTheDriver) {
  std::vector<Cube> cubes;
  for (int k = 0; k < 6; ++k) {
    const bool rubber = k == 5;  // strained further
    cubes.push_back({2 * k + 1, k + 1, false, rubber ? 15.0 : 0.5, 4e-8});
    cubes.push_back({2 * k + 2, k + 1, true, rubber ? 25.0 : 1.0, 4e-8});
  }
  compare_with_driver("viscous_material_paths.k", cubes);
}

// Further isotropic metals at the deck's fixed step: tabulated hardening,
// forming with texture weights, field Johnson-Cook with constant
// parameters, creep.
TEST_F(MaterialPaths, MetalPathsEqualTheDriver) {
  std::vector<Cube> cubes;
  for (int k = 0; k < 4; ++k) {
    cubes.push_back({2 * k + 1, k + 1, false, 0.5, 2e-7});
    cubes.push_back({2 * k + 2, k + 1, true, 1.0, 2e-7});
  }
  compare_with_driver("metal_paths.k", cubes);
}

}  // namespace material_paths_run_test
