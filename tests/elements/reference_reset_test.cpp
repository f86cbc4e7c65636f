// Reference reset of activated elements and re-geometry of trimmed cubic
// elements.
#include "elements/reference_reset.h"

#include <cmath>

#include "database/integration_point_state.h"
#include "element_fixture.h"
#include "maths/tensor_algebra.h"

namespace {

using element_kernels::PhaseSegments;
using namespace element_test;

class ReferenceReset : public ElementTest {};

TEST_F(ReferenceReset, UndeformedElementGivesIdentityInEveryFamily) {
  for (int f = 1; f <= 9; ++f) {
    SCOPED_TRACE(family_names[f]);
    // The framework has already called SetUp once and calls TearDown once more after the loop, so
    // both must bear being called twice in a row. The pair inside the loop gives every family a
    // fresh model.
    SetUp();
    build_single(f);
    set_up_reference();
    for (int k = 1; k <= points_per_element[f]; ++k) {
      double fm[9];
      reset_element_reference(1, f, k, fm, 0);
      // Entries 0, 4 and 8 are the diagonal of the 3 x 3 matrix.
      for (int i = 0; i < 9; ++i) EXPECT_NEAR(fm[i], i % 4 == 0 ? 1.0 : 0.0, 1e-12);
    }
    TearDown();
  }
}

// Halving the height gives F = diag(1, 1, 0.5). Its inverse, diag(1, 1, 2), is stored as the
// initial gradient, so the next kinematics multiplies the two to the identity and the squashed
// shape carries no strain.
TEST_F(ReferenceReset, HalfHeightHexahedronStartsStressFreeAfterActivation) {
  build_single(2);
  set_up_reference();
  deform([](const double* x) { return std::array<double, 3>{x[0], x[1], 0.5 * x[2]}; });
  for (int k = 1; k <= 8; ++k) {
    double fm[9], inverse[9], det;
    reset_element_reference(1, 2, k, fm, 0);
    EXPECT_NEAR(fm[8], 0.5, 1e-12);
    EXPECT_NEAR(*at(2, &PhaseSegments::inivol, 1, 1, k), 0.5, 1e-12) << "compressed volume";
    INV_3X3(fm, inverse, &det);
    // Every point needs its inverse stored before the kinematics below, which forms F for the
    // whole element.
    element_initial_f_set(1, 2, k, inverse);
  }
  element_kinematics_cpu();
  for (int k = 1; k <= 8; ++k)
    for (int i = 0; i < 9; ++i)
      EXPECT_NEAR(at(2, &PhaseSegments::fmat, 9, 1, k)[i], i % 4 == 0 ? 1.0 : 0.0, 1e-12);
}

TEST_F(ReferenceReset, ApplyFlagReturnsFTimesF0) {
  // The element is undeformed, so F is the identity and the product is f0 itself. The single
  // off-diagonal 0.2 at entry 7 would turn up at entry 5 if the result were transposed.
  const double f0[9] = {1.1, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.2, 1.0};
  for (int f : {1, 2, 7, 9}) {
    SCOPED_TRACE(family_names[f]);
    SetUp();
    build_single(f);
    set_up_reference();
    element_initial_f_set(1, f, 1, f0);
    // The last argument decides whether the stored initial gradient is multiplied in (1) or left
    // out (0).
    double with[9], without[9];
    reset_element_reference(1, f, 1, with, 1);
    reset_element_reference(1, f, 1, without, 0);
    for (int i = 0; i < 9; ++i) {
      EXPECT_NEAR(with[i], f0[i], 1e-12);
      EXPECT_NEAR(without[i], i % 4 == 0 ? 1.0 : 0.0, 1e-12);
    }
    TearDown();
  }
}

TEST_F(ReferenceReset, RegeometryOfUnmovedCubicElementsKeepsTheirState) {
  for (int f : {6, 9}) {
    SCOPED_TRACE(family_names[f]);
    SetUp();
    build_single(f);
    set_up_reference();
    // The map is linear, so F is the same at every point, and its shear terms make it unsymmetric.
    deform([](const double* x) {
      return std::array<double, 3>{1.1 * x[0] + 0.05 * x[1], 0.95 * x[1], x[2] + 0.02 * x[0]};
    });
    element_kinematics_cpu();
    const int p = points_per_element[f];
    // Copies, because the reset and the second kinematics work on the same arrays and the old
    // values are needed for comparison.
    std::vector<double> fmat(at(f, &PhaseSegments::fmat, 9, 1, 1), at(f, &PhaseSegments::fmat, 9, 1, 1) + 9 * p);
    std::vector<double> volume(at(f, &PhaseSegments::volume, 1, 1, 1), at(f, &PhaseSegments::volume, 1, 1, 1) + p);
    double ratio = 0.0;
    if (f == 6) {
      EXPECT_NEAR(hexc_volume_ratio(1), 1.0, 1e-12);
      hexc_reset_geometry(1, ratio);
      EXPECT_GT(ra[ip_hexc_esize], 0.0);
    } else {
      pric_reset_geometry(1, ratio);
    }
    // The nodes have not moved since the kinematics, so the volume before and after the
    // re-geometry is the same.
    EXPECT_NEAR(ratio, 1.0, 1e-12);
    for (int k = 0; k < p; ++k) EXPECT_NEAR(at(f, &PhaseSegments::volume, 1, 1, 1)[k], volume[k], 1e-14);
    // Raised by hand before the second kinematics, which must then give back the F saved above
    // rather than the identity of a fresh reference.
    ia[*element_kernels::phase_segments[f].inifmat_flg] = 1;
    element_kinematics_cpu();
    for (int i = 0; i < 9 * p; ++i) EXPECT_NEAR(at(f, &PhaseSegments::fmat, 9, 1, 1)[i], fmat[i], 1e-12);
    TearDown();
  }
}

TEST_F(ReferenceReset, FailedCubicElementIsLeftAlone) {
  build_single(6);
  set_up_reference();
  ia[ip_hexc_fail] = 1;
  // No volume ratio is negative, so finding -7 afterwards shows that the routine returned without
  // writing its result.
  double ratio = -7.0;
  hexc_reset_geometry(1, ratio);
  EXPECT_EQ(ratio, -7.0);
}

TEST_F(ReferenceReset, CubicHexahedronSizeFromTheUnscaledGradients) {
  build_single(6);
  set_up_reference();
  double ratio = 0.0;
  // The ratio is only a required output here; the size under test is written to the work array.
  hexc_reset_geometry(1, ratio);
  // Unit gradients (the cube [-1, 1]^3 maps onto itself): 1.8 / sqrt(1).
  EXPECT_NEAR(ra[ip_hexc_esize], 1.8, 1e-12);
}

}  // namespace
