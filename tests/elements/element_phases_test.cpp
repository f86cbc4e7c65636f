// The element phases on one element of each family: kinematics, strains and
// rotations, internal forces. Every test runs the same case over the nine
// families.
#include "elements/element_phases.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "database/element_queries.h"
#include "database/integration_point_state.h"
#include "element_fixture.h"
#include "elements/ip_tables.h"
#include "state/setup_counts.h"
#include "maths/tensor_algebra.h"
#include "state/step_state.h"
#include "state/timers.h"

namespace {

using element_kernels::PhaseSegments;
using namespace element_test;

// Reference volume of the fixture's element of each family.
constexpr double element_volume[10] = {0, 1.0 / 6.0, 8.0, 1.0 / 6.0, 8.0, 1.0 / 6.0, 8.0,
                                       1.0,  1.0,       1.0};

// A rotation of 30 degrees about (1, 2, 3), column order.
void rotation(double r[9]) {
  // The axis (1, 2, 3) has length sqrt(1 + 4 + 9) = sqrt(14). It is scaled to unit length because
  // the formula below gives an orthogonal matrix only for a unit axis.
  const double n[3] = {1 / std::sqrt(14.0), 2 / std::sqrt(14.0), 3 / std::sqrt(14.0)};
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Rodrigues' formula entry by entry: (1 - cos) n n^T everywhere, cos added on the diagonal
      // and the sine term off it.
      double v = (1 - c) * n[i] * n[j] + (i == j ? c : 0.0);
      // Off the diagonal the indices 0, 1 and 2 add up to 3, so k is the one left over. On the
      // diagonal k can leave the range (i = j = 0 gives 3), so n[k] may only be read under the
      // test i != j.
      const int k = 3 - i - j;
      // Minus where j follows i cyclically: entry (0, 1) gets -s n[2] and entry (1, 0) gets +s
      // n[2], a right-handed turn about n.
      if (i != j) v += ((j == (i + 1) % 3) ? -1.0 : 1.0) * s * n[k];
      r[i + 3 * j] = v;
    }
}

class ElementPhases : public ElementTest {
 protected:
  // Adds up the stored point volumes of element 1 as set-up or the last kinematics left them, so
  // the result carries the error of the integration rule.
  static double point_volume_sum(int f) {
    double sum = 0.0;
    for (int k = 1; k <= points_per_element[f]; ++k) sum += *at(f, &PhaseSegments::volume, 1, 1, k);
    return sum;
  }
};

TEST_F(ElementPhases, UndeformedElementHasIdentityFAndNoForces) {
  // gtest already brackets the whole body with SetUp and TearDown; the loop calls them again so
  // that each family is built and dropped within its own pair.
  for (int f = 1; f <= 9; ++f) {
    SCOPED_TRACE(family_names[f]);
    SetUp();
    build_single(f);
    set_up_reference();
    // The four-digit rules integrate the volume to about 1e-4.
    EXPECT_NEAR(point_volume_sum(f), element_volume[f], 2e-4 * element_volume[f]);
    step_kinematics();
    // The law adds to the stored stress whatever deps gives, so with no increment the stresses,
    // and with them the nodal forces, have to stay zero.
    elastic_stress_update(1.0, 1.0);
    internal_forces();
    for (int k = 1; k <= points_per_element[f]; ++k) {
      const double* fm = at(f, &PhaseSegments::fmat, 9, 1, k);
      const double* d = at(f, &PhaseSegments::deps, 6, 1, k);
      // Entries 0, 4 and 8 of the nine are the diagonal of F.
      for (int i = 0; i < 9; ++i) EXPECT_NEAR(fm[i], i % 4 == 0 ? 1.0 : 0.0, 1e-12);
      for (int i = 0; i < 6; ++i) EXPECT_NEAR(d[i], 0.0, 1e-12);
    }
    for (int n = 1; n <= n_nodes; ++n)
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(node_force(n)[i], 0.0, 1e-11);
    TearDown();
  }
}

TEST_F(ElementPhases, RigidRotationGivesNoStrainIncrement) {
  double r[9];
  rotation(r);
  for (int f = 1; f <= 9; ++f) {
    SCOPED_TRACE(family_names[f]);
    SetUp();
    build_single(f);
    set_up_reference();
    // The shifts 5 and -1 must drop out of the gradient, which leaves F = R. The polar split then
    // has to return R itself and a unit stretch, stored as three diagonal terms followed by the
    // off-diagonal ones.
    deform([&](const double* x) {
      return std::array<double, 3>{r[0] * x[0] + r[3] * x[1] + r[6] * x[2] + 5.0,
                                   r[1] * x[0] + r[4] * x[1] + r[7] * x[2],
                                   r[2] * x[0] + r[5] * x[1] + r[8] * x[2] - 1.0};
    });
    step_kinematics();
    for (int k = 1; k <= points_per_element[f]; ++k) {
      const double* rm = at(f, &PhaseSegments::rmat, 9, 1, k);
      const double* u = at(f, &PhaseSegments::umat, 6, 1, k);
      const double* d = at(f, &PhaseSegments::deps, 6, 1, k);
      for (int i = 0; i < 9; ++i) EXPECT_NEAR(rm[i], r[i], 1e-10);
      for (int i = 0; i < 6; ++i) EXPECT_NEAR(u[i], i < 3 ? 1.0 : 0.0, 1e-10);
      for (int i = 0; i < 6; ++i) EXPECT_NEAR(d[i], 0.0, 1e-10);
    }
    TearDown();
  }
}

TEST_F(ElementPhases, UniaxialStretchGivesTheMidpointIncrement) {
  const double lambda = 1.1;
  // The stretch change times the mean of the inverse stretches at both ends of the step: 0.1 * (1
  // + 0.90909) / 2 = 0.0954545, close to but not equal to ln(1.1) = 0.0953102.
  const double a = (lambda - 1.0) * (1.0 + 1.0 / lambda) / 2.0;
  for (int f = 1; f <= 9; ++f) {
    SCOPED_TRACE(family_names[f]);
    SetUp();
    build_single(f);
    set_up_reference();
    deform([&](const double* x) { return std::array<double, 3>{lambda * x[0], x[1], x[2]}; });
    step_kinematics();
    // The mean-dilatation families then set the volumetric strain to ln(lambda).
    const bool dilatation = f == 2 || f == 7;
    // The correction is spread evenly over the three normal strains, so that their sum a + 3c
    // becomes ln(lambda). Here c is about -4.8e-5, far above the 1e-9 tolerance, so the two kinds
    // of family are told apart.
    const double c = dilatation ? (std::log(lambda) - a) / 3.0 : 0.0;
    for (int k = 1; k <= points_per_element[f]; ++k) {
      const double* d = at(f, &PhaseSegments::deps, 6, 1, k);
      EXPECT_NEAR(d[0], a + c, 1e-9) << "point " << k;
      EXPECT_NEAR(d[1], c, 1e-9);
      EXPECT_NEAR(d[2], c, 1e-9);
      for (int i = 3; i < 6; ++i) EXPECT_NEAR(d[i], 0.0, 1e-9);
    }
    TearDown();
  }
}

// Stored stress s everywhere (unrotated frame); the element forces.
void set_stress(int f, const double s[6]) {
  // Writes the stress directly in place of a stress update, so the forces that follow depend on
  // this stress and the stored geometry, not on a material law.
  for (int k = 1; k <= points_per_element[f]; ++k) {
    double* st = ElementTest::at(f, &PhaseSegments::stress, 6, 1, k);
    for (int i = 0; i < 6; ++i) st[i] = s[i];
  }
}

TEST_F(ElementPhases, ForcesSumToZeroAndDoTheVirtualWorkOfTheStress) {
  const double sigma[6] = {3.0, -1.0, 2.0, 0.5, -0.7, 1.1};
  // A velocity field v = A x: the forces' work is V sigma : A.
  const double a[3][3] = {{0.3, -0.2, 0.5}, {0.1, 0.4, -0.6}, {0.7, 0.2, -0.1}};
  // The component order is 11, 22, 33, 12, 23, 13, and each shear stress works on the sum of the
  // two matching entries of A. With these numbers the work is 1.85 per unit volume, so about 14.8
  // for the cube of volume 8.
  const double work = sigma[0] * a[0][0] + sigma[1] * a[1][1] + sigma[2] * a[2][2] +
                      sigma[3] * (a[0][1] + a[1][0]) + sigma[4] * (a[1][2] + a[2][1]) +
                      sigma[5] * (a[0][2] + a[2][0]);
  for (int f = 1; f <= 9; ++f) {
    SCOPED_TRACE(family_names[f]);
    SetUp();
    build_single(f);
    set_up_reference();
    step_kinematics();
    set_stress(f, sigma);
    internal_forces();
    double sum[3] = {0, 0, 0}, power = 0.0;
    for (int n = 1; n <= n_nodes; ++n) {
      const double* x = ra + ip_node_coord + 3 * (n - 1);
      for (int i = 0; i < 3; ++i) {
        sum[i] += node_force(n)[i];
        const double v = a[i][0] * x[0] + a[i][1] * x[1] + a[i][2] * x[2];
        // The nodal forces are stored with the sign that opposes the stress, so their power is
        // subtracted to compare it with V sigma : A.
        power -= node_force(n)[i] * v;
      }
    }
    for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-11);
    // The volume is the sum over the points and not the exact one: the forces are integrated with
    // the same weights, so the two sides agree to 1e-10 although the rule itself may be off by
    // 1e-4.
    EXPECT_NEAR(power, point_volume_sum(f) * work, 1e-10);
    // Now distorted and turned: the sum still vanishes.
    double r[9];
    rotation(r);
    // The quadratic terms make F vary inside the element and the turn makes the stored rotations
    // matter. The forces still cancel because the shape functions add up to one, so their
    // gradients add up to zero at each point.
    deform([&](const double* x) {
      return std::array<double, 3>{r[0] * x[0] + r[3] * x[1] + r[6] * x[2] + 0.05 * x[1] * x[1],
                                   r[1] * x[0] + r[4] * x[1] + r[7] * x[2] - 0.03 * x[0] * x[2],
                                   1.2 * (r[2] * x[0] + r[5] * x[1] + r[8] * x[2])};
    });
    step_kinematics();
    set_stress(f, sigma);
    internal_forces();
    for (int i = 0; i < 3; ++i) {
      double s = 0.0;
      for (int n = 1; n <= n_nodes; ++n) s += node_force(n)[i];
      EXPECT_NEAR(s, 0.0, 1e-10);
    }
    TearDown();
  }
}

// Point volumes scaled for the masses add up to the element's volume to
// round-off in every family, on the fixture's undistorted element and on
// the same element sheared and stretched (an affine map of determinant
// 1.5): the stored rules alone are four digits off (hexq -1.25e-5, tetc
// -1.0e-4, hexc -1.0e-4, pric -1.5e-6).
TEST_F(ElementPhases, ScaledPointVolumesGiveTheElementVolumeToRoundOff) {
  for (int f = 1; f <= 9; ++f) {
    for (double det : {1.0, 1.5}) {
      SCOPED_TRACE(std::string(family_names[f]) + (det == 1.0 ? " undistorted" : " sheared"));
      SetUp();
      build_single(f);
      // The initial coordinates are changed, not the current ones, and before the reference
      // set-up, since the reference volumes are formed from them.
      for (int32_t n = 0; n < n_nodes; ++n) {
        double* x = ra + ip_node_ini_coord + 3 * n;
        if (det != 1.0) {
          // x[0] takes the old x[1], so this line comes before the scaling. The map is triangular
          // with diagonal 1, 1.5, 1, which gives the determinant 1.5 whatever the shear terms are.
          x[0] += 0.3 * x[1] - 0.2 * x[2];
          x[1] *= 1.5;
        }
      }
      set_up_reference();
      double sum = 0.0;
      for (int k = 1; k <= points_per_element[f]; ++k)
        sum += ra[*family_segments[f].volume + k - 1] * ip_exact_volume_scale(f, k);
      EXPECT_NEAR(sum, det * element_volume[f], 1e-14 * element_volume[f]);
      TearDown();
    }
  }
}

// The stiffness damping stresses bracket the force kernels outside the
// internal-force timer (they are timed with the external forces), so their
// time is not counted twice.
TEST_F(ElementPhases, StiffnessDampingIsTimedApartFromTheInternalForces) {
  build_single(2);
  set_up_reference();
  room("ip_hexl_damp_data", "s", 2);
  // Six stress components for each of the eight points of the one hexahedron, in the
  // single-precision array.
  room("ip_hexl_damp_stress", "s", 6 * 8);
  sa[ip_hexl_damp_data] = 0.01f;
  stiffness_damping_on = 1;
  step_clock.step = 1e-5;
  step_clock.time = 1e-5;
  step_kinematics();
  internal_forces();
  // The switch and the step are put back before the expectations, so damping is off again whatever
  // they find.
  stiffness_damping_on = 0;
  step_clock.step = 1e-20;
  const TimerSlot& forces = timer_slots[timer_internal_forces];
  const TimerSlot& damping = timer_slots[timer_external_forces];
  // Equality is allowed because two clock readings in a row can return the same value.
  EXPECT_GE(damping.start, forces.stop)
      << "the damping stress is taken out after the timed kernels";
  EXPECT_GE(damping.stop, damping.start);
}

TEST_F(ElementPhases, LinearTetrahedronUnderUniaxialStress) {
  build_single(1);
  set_up_reference();
  step_kinematics();
  const double s = 7.0;
  const double sigma[6] = {s, 0, 0, 0, 0, 0};
  set_stress(1, sigma);
  internal_forces();
  const double v = *at(1, &PhaseSegments::volume, 1, 1, 1);
  // The twelve values are grouped by direction, so grad[a - 1] is the x derivative for node a.
  const double* grad = at(1, &PhaseSegments::dxi_dx, 12, 1, 1);  // dN_a/dx first
  EXPECT_NEAR(v, 1.0 / 6.0, 1e-15);
  for (int a = 1; a <= 4; ++a) {
    // V s = 7/6 here, so a node whose shape function is x, with gradient 1, takes the force -7/6
    // along x.
    EXPECT_NEAR(node_force(a)[0], -v * s * grad[a - 1], 1e-14) << "node " << a;
    // Exact zeros are asked for: on the undeformed element not even round-off may leak from the x
    // stress into y or z.
    EXPECT_EQ(node_force(a)[1], 0.0);
    EXPECT_EQ(node_force(a)[2], 0.0);
  }
}

TEST_F(ElementPhases, HydrostaticStressIsIndependentOfTheRotations) {
  const double p[6] = {-4.0, -4.0, -4.0, 0, 0, 0};
  double r[9];
  rotation(r);
  for (int f = 1; f <= 9; ++f) {
    SCOPED_TRACE(family_names[f]);
    SetUp();
    build_single(f);
    set_up_reference();
    deform([](const double* x) {
      return std::array<double, 3>{x[0] + 0.1 * x[1], 0.9 * x[1], x[2] + 0.05 * x[0]};
    });
    step_kinematics();
    set_stress(f, p);
    internal_forces();
    // A copy is needed because the second force run writes to the same segment. The comparison
    // also shows that the phase starts from zero forces, as summing onto the old ones would double
    // them.
    std::vector<double> before(ra + ip_node_force, ra + ip_node_force + 3 * n_nodes);
    for (int k = 1; k <= points_per_element[f]; ++k)
      for (int i = 0; i < 9; ++i) at(f, &PhaseSegments::rmat, 9, 1, k)[i] = r[i];
    internal_forces();
    for (int i = 0; i < 3 * n_nodes; ++i) EXPECT_NEAR(ra[ip_node_force + i], before[i], 1e-12);
    TearDown();
  }
}

TEST_F(ElementPhases, MeanDilatationSetsTheVolumetricStrainToTheLogOfTheVolumeRatio) {
  for (int f : {2, 7}) {
    SCOPED_TRACE(family_names[f]);
    SetUp();
    build_single(f);
    set_up_reference();
    // The products of coordinates make the volume ratio differ from point to point, while the
    // strain trace must equal the logarithm of the ratio of the summed volumes at each of them.
    deform([](const double* x) {
      return std::array<double, 3>{1.05 * x[0] + 0.02 * x[1] * x[2], 0.97 * x[1] + 0.03 * x[0],
                                   1.02 * x[2] - 0.01 * x[0] * x[1]};
    });
    for (int step = 0; step < 2; ++step) {
      // Saved before the kinematics overwrite the strains in place; deps is checked below against
      // new minus old.
      std::vector<double> old_strain(at(f, &PhaseSegments::strain, 6, 1, 1),
                                     at(f, &PhaseSegments::strain, 6, 1, 1) +
                                         6 * points_per_element[f]);
      step_kinematics();
      double v = 0.0, v0 = 0.0;
      for (int k = 1; k <= points_per_element[f]; ++k) {
        v += *at(f, &PhaseSegments::volume, 1, 1, k);
        v0 += *at(f, &PhaseSegments::inivol, 1, 1, k);
      }
      for (int k = 1; k <= points_per_element[f]; ++k) {
        const double* e = at(f, &PhaseSegments::strain, 6, 1, k);
        const double* d = at(f, &PhaseSegments::deps, 6, 1, k);
        EXPECT_NEAR(e[0] + e[1] + e[2], std::log(v / v0), 1e-13);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[i], e[i] - old_strain[6 * (k - 1) + i], 1e-15);
      }
      // The second step is a further stretch.
      deform([](const double* x) {
        // The map acts on the initial coordinates, so 1.08 is the total stretch and not one on top
        // of the earlier 1.05.
        return std::array<double, 3>{1.08 * x[0] + 0.02 * x[1] * x[2], 0.95 * x[1] + 0.03 * x[0],
                                     1.02 * x[2] - 0.01 * x[0] * x[1]};
      });
    }
    TearDown();
  }
}

TEST_F(ElementPhases, InitialDeformationGradientAppliesInEveryFamily) {
  // Tetrahedra included: a pre-deformed tetrahedron starts from F0 as a
  // hexahedron does.
  const double f0[9] = {1.1, 0.02, 0.0, -0.03, 0.95, 0.01, 0.0, 0.04, 1.02};
  for (int f = 1; f <= 9; ++f) {
    SCOPED_TRACE(family_names[f]);
    SetUp();
    build_single(f);
    set_up_reference();
    for (int k = 1; k <= points_per_element[f]; ++k)
      for (int i = 0; i < 9; ++i) at(f, &PhaseSegments::ini_fmat, 9, 1, k)[i] = f0[i];
    // Element 1 has the first entry of the flag segment. With the nodes unmoved their own gradient
    // is the identity, so the stored F has to be F0 itself.
    ia[*element_kernels::phase_segments[f].inifmat_flg] = 1;
    element_kinematics_cpu();
    for (int k = 1; k <= points_per_element[f]; ++k)
      for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(at(f, &PhaseSegments::fmat, 9, 1, k)[i], f0[i], 1e-12);
    TearDown();
  }
}

// The reference set-up leaves F of an ordinary element to its first reader,
// which writes it as the kernel forms it on the initial configuration, bit
// for bit; an element with an initial F gets its F at once. The element is
// skewed so that F is the identity only to round-off.
TEST_F(ElementPhases, ReferenceFIsWrittenByItsFirstReaderAsTheKernelFormsIt) {
  const double f0[9] = {1.1, 0.02, 0.0, -0.03, 0.95, 0.01, 0.0, 0.04, 1.02};
  for (const bool initial_f : {false, true}) {
    for (int f = 1; f <= 9; ++f) {
      SCOPED_TRACE(std::string(family_names[f]) + (initial_f ? " with F0" : ""));
      SetUp();
      build_single(f);
      deform([](const double* x) {
        return std::array<double, 3>{x[0] + 0.1 * x[1] + 0.03 * x[2], 0.9 * x[1] + 0.05 * x[2],
                                     x[2] + 0.02 * x[0]};
      });
      // Makes the skewed shape the reference one: deform moves only the current coordinates, and
      // the set-up below must find both sets equal.
      for (int64_t i = 0; i < 3 * int64_t{n_nodes}; ++i) ra[ip_node_ini_coord + i] = ra[ip_node_coord + i];
      if (initial_f) {
        // Unlike in the test above, F0 and its flag are in place before the set-up, which is what
        // lets the set-up store F for this element at once.
        for (int k = 1; k <= points_per_element[f]; ++k)
          for (int i = 0; i < 9; ++i) at(f, &PhaseSegments::ini_fmat, 9, 1, k)[i] = f0[i];
        ia[*element_kernels::phase_segments[f].inifmat_flg] = 1;
      }
      set_up_reference();
      const int points = points_per_element[f];
      bool written = false;
      // A segment that nobody has written still holds zeros, whereas a written F has nonzero
      // entries.
      for (int k = 1; k <= points; ++k)
        for (int i = 0; i < 9; ++i) written |= at(f, &PhaseSegments::fmat, 9, 1, k)[i] != 0.0;
      EXPECT_EQ(written, initial_f) << "F of an element without F0 waits for its reader";
      std::vector<double> first_read(9 * static_cast<size_t>(points));
      // The first query fills in the pending F and the later ones read it, so the pending flag has
      // to be down after the loop.
      for (int k = 1; k <= points; ++k) element_ip_deformation_gradient(1, f, k, &first_read[9 * (k - 1)]);
      EXPECT_FALSE(reference_f_pending);
      // The step's kinematics on the unmoved nodes form F the same way.
      element_kinematics_cpu();
      for (int k = 1; k <= points; ++k)
        for (int i = 0; i < 9; ++i)
          ASSERT_EQ(first_read[9 * (k - 1) + i], at(f, &PhaseSegments::fmat, 9, 1, k)[i])
              << "point " << k << " entry " << i;
      TearDown();
    }
  }
}

TEST_F(ElementPhases, RigidElementsAreComputedAtTimeZeroOnly) {
  for (int f : {1, 2, 4, 6}) {
    SCOPED_TRACE(family_names[f]);
    SetUp();
    build_single(f, 4);
    set_up_reference();
    EXPECT_GT(*at(f, &PhaseSegments::volume, 1, 1, 1), 0.0) << "set-up at time 0";
    // Past time zero a rigid element is left alone. Had it been computed, the doubled x
    // coordinates would give F11 = 2 and a nonzero increment.
    step_clock.time = 1e-3;
    deform([](const double* x) { return std::array<double, 3>{2.0 * x[0], x[1], x[2]}; });
    step_kinematics();
    EXPECT_NEAR(at(f, &PhaseSegments::fmat, 9, 1, 1)[0], 1.0, 1e-12) << "F kept";
    EXPECT_EQ(at(f, &PhaseSegments::deps, 6, 1, 1)[0], 0.0);
    TearDown();
  }
}

TEST_F(ElementPhases, IntegrationPointCoordinatesAnswerOnceTheTablesAreFilled) {
  // The exported point query reads the shape-value tables that the set-up
  // fills: point 1 of the hexahedron over [-1, 1]^3 sits at (-g, -g, -g).
  build_single(2);
  // Has to come before the query, because it fills the tables the query reads.
  set_up_reference();
  const int32_t element = 1, family = 2, point = 1;
  double xyz[3];
  IP_COORD(&element, &family, &point, xyz);
  // The tables hold the coordinate to five digits. The full 1/sqrt(3) = 0.5773503 differs by about
  // 3e-7 and would fail at this tolerance.
  for (double c : xyz) EXPECT_NEAR(c, -0.57735, 1e-12);
}

TEST_F(ElementPhases, SkipRulesOfTheForceKernels) {
  // Which failed or rigid elements still add forces: failed linear
  // tetrahedra and prisms do, rigid elements only outside tetl and the
  // hexahedra.
  struct Case {
    // Each case sets exactly one of failed and rigid, so the trace label and the material type (4
    // for rigid) follow from a single flag.
    int family;
    bool failed, rigid, adds;
  } cases[] = {
      {1, true, false, true},  {1, false, true, false}, {7, true, false, true},
      {7, false, true, true},  {3, true, false, false}, {3, false, true, true},
      {2, true, false, false}, {2, false, true, false}, {6, false, true, false},
      {9, true, false, false}, {8, false, true, true},
  };
  const double sigma[6] = {1.0, 2.0, 3.0, 0.0, 0.0, 0.0};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(family_names[c.family]) + (c.failed ? " failed" : " rigid"));
    SetUp();
    build_single(c.family, c.rigid ? 4 : 1);
    set_up_reference();
    step_kinematics();
    set_stress(c.family, sigma);
    // The fail flag is raised only after kinematics and stress, so volumes, gradients and stresses
    // are in place and a zero force can come only from the skip in the force phase.
    ia[*element_kernels::phase_segments[c.family].fail] = c.failed ? 1 : 0;
    internal_forces();
    double largest = 0.0;
    for (int i = 0; i < 3 * n_nodes; ++i) largest = std::fmax(largest, std::fabs(ra[ip_node_force + i]));
    EXPECT_EQ(largest > 0.0, c.adds);
    TearDown();
  }
}

TEST_F(ElementPhases, GpuElementProcessingWithoutASolverIsRefused) {
  build_single(2);
  set_up_reference();
  // The switch is set after the set-up has run, so the stop comes from the kinematics call.
  EXPECT_DB_STOP(
      {
        gpu_element_processing = 1;
        element_kinematics_cpu();
      },
      "element processing on the GPU was asked for, but the run has no GPU solver");
}

}  // namespace
