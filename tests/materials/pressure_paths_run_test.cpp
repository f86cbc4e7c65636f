// The pressure-dependent, reactive and further metal materials through the
// whole program against the single-point driver: the deck
// pressure_paths.k strains two cubes per material homogeneously at the
// deck's fixed step, and the stresses of "element.out" (in the element's
// corotational frame) turned by the stretch's rotation R equal the driver's
// global stresses along the same F(t) for the same card, read from the same
// deck, to output precision. This checks the card fields against the
// parameter slots as well. The shears of the concretes, the rock and the
// clay are confined (a compression of the z faces growing with the shear):
// at the zero pressure of a volume-keeping shear the concretes' damage and
// dilatancy hang on the round-off sign of the pressure, the clay has no
// strength, and the rock's dilation angle goes to 90 degrees.
#include "material_paths.h"

namespace pressure_paths_run_test {

using material_paths::Cube;
using material_paths::MaterialPaths;

constexpr double step = 5e-7;  // the deck's fixed step

// Uniaxial compression (into the cap) and confined shear of the concrete
// and the 2018 concrete: rate-dependent overstress, viscous stress, bulk
// viscosity, damage and dilatancy.
TEST_F(MaterialPaths, ConcretePathsEqualTheDriver) {
  compare_with_driver("pressure_paths.k", {{1, 1, false, -0.4, step},
                                           {2, 1, true, 0.4, step, true},
                                           {9, 5, false, -0.4, step},
                                           {10, 5, true, 0.4, step, true}});
}

// Hoek-Brown rock and modified Cam clay: uniaxial compression and confined
// shear.
TEST_F(MaterialPaths, RockAndClayPathsEqualTheDriver) {
  compare_with_driver("pressure_paths.k", {{3, 2, false, -0.4, step},
                                           {4, 2, true, 0.4, step, true},
                                           {7, 4, false, -1.0, step},
                                           {8, 4, true, 1.0, step, true}});
}

// The reactive explosive compressed past its ignition compression (the
// burn and the pressure equilibrium of the two phases), and in shear.
TEST_F(MaterialPaths, ExplosivePathsEqualTheDriver) {
  compare_with_driver("pressure_paths.k", {{5, 3, false, -8.0, step}, {6, 3, true, 1.0, step}});
}

// TRIP steel and the dislocation-density aluminium (at 700 K from its
// thermal property): uniaxial tension and simple shear.
TEST_F(MaterialPaths, TripAndDislocationDensityPathsEqualTheDriver) {
  compare_with_driver("pressure_paths.k", {{11, 6, false, 0.6, step},
                                           {12, 6, true, 1.0, step},
                                           {13, 7, false, 0.6, step},
                                           {14, 7, true, 1.0, step}});
}

}  // namespace pressure_paths_run_test
