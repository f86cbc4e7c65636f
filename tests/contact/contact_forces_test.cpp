// Contact forces of a whole step (update, then the search thread's body) on
// two unit squares: square 1 at z = 0 facing up, square 2 facing down and
// pushed g into it, with one definition between their parts.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "contact/contact_search_thread.h"
#include "contact_step_fixture.h"
#include "numerics/curves/curve_table.h"
#include "state/expression_state.h"
#include "numerics/expression/function_slots.h"

namespace {

constexpr double k = 1e6;
constexpr double g = 0.01;

class ContactForces : public ContactStepTest {
 protected:
  // One-way: only the points of square 1 search the faces of square 2.
  void two_squares(double mu) {
    build({square_at(0.0, true), square_at(-g, false)}, k);
    ia[ip_csup_p2p_cid + 1 * n_parts + 0] = 1;  // part 1 meets part 2
    contact_rdat(1, contact_rword::friction) = mu;
    contact_rdat(1, contact_rword::max_initial_penetration) = 2 * g;  // the initial allowance admits the overlap
    step_clock.step = 1e-4;
  }
  static void step() {
    contact_step_cpu();
    contact_search_thread();
  }
};

}  // namespace

TEST_F(ContactForces, AFlatOverlapGivesThePenaltyForceAndNodalForcesBalance) {
  two_squares(0.0);
  step();
  // Every point of square 1 carries F_N = w_f * g_e * A_p * k with
  // A_p = (half the square) * q_p; the weights of the square sum to 1.
  const double expected = 1.0 * g * 0.5 * k;
  EXPECT_NEAR(square_force(2, 2), expected, 1e-3 * expected) << "square 2 pushed up, out of square 1";
  EXPECT_NEAR(square_force(1, 2), -expected, 1e-3 * expected) << "square 1 pushed down";
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(square_force(1, c) + square_force(2, c), 0.0, 1e-6 * expected) << "nodal forces sum to 0";
  EXPECT_NEAR(contact_rdat(1, contact_rword::force + 2), expected, 1e-3 * expected) << "the definition's z force sum";
  EXPECT_NEAR(contact_rdat(1, contact_rword::max_penetration), g, 1e-7) << "largest penetration";
  EXPECT_EQ(contact_idat(1, contact_iword::deepest_node), 101 + 1)
      << "user ID of the first corner of the deepest point's face";
  for (int32_t p = 1; p <= 9; ++p) {
    EXPECT_NEAR(sa[ip_csup_pene + p - 1], g, 1e-7) << "point " << p;
    EXPECT_GT(ia[ip_csup_master + p - 1], 2) << "point " << p << " has a face of square 2 as master";
  }
  for (int32_t p = 10; p <= 18; ++p) EXPECT_EQ(ia[ip_csup_master + p - 1], 0) << "one-way: square 2 does not search";
  EXPECT_EQ(ra[ip_part_rdata + 59], 1.0) << "part 1 in contact";
  EXPECT_EQ(ra[ip_part_rdata + 100 + 59], 1.0) << "part 2 in contact";
  EXPECT_LT(contact_rdat(1, contact_rword::time_step), 1e20) << "a critical contact step";
}

TEST_F(ContactForces, FrictionOfASlidingSquareIsCappedAtMuTimesTheNormalForce) {
  const double mu = 0.1, dx = 0.05;
  two_squares(mu);
  step();
  next_step(1e-4);
  for (int32_t node = 5; node <= 8; ++node) move_node(node, {dx, 0.0, 0.0});
  step();
  const double normal = 1.0 * g * 0.5 * k;
  // The trial spring dx * 0.1 k per unit area is 50 times mu * g * k: the
  // friction force is capped and drags the resting square along +x.
  EXPECT_NEAR(square_force(1, 2), -normal, 1e-3 * normal);
  EXPECT_NEAR(square_force(1, 0), mu * normal, 1e-3 * mu * normal) << "friction = mu F_N on square 1";
  EXPECT_NEAR(square_force(2, 0), -mu * normal, 1e-3 * mu * normal) << "and opposite on square 2";
  for (int32_t p = 1; p <= 9; ++p) {
    const float* spring = &sa[ip_csup_fvec + 3 * (p - 1)];
    // The spring shrinks to the capped length mu F_N / (A_p k_t) = 10 mu g.
    EXPECT_NEAR(std::hypot(spring[0], spring[1], spring[2]), 10 * mu * g, 1e-6) << "point " << p;
    EXPECT_LT(spring[0], 0.0f) << "along the relative sliding of the point";
  }
  // Friction work of the step: (1 - rho) of the capped force over the
  // trial spring length, rho = mu F_N / trial force.
  const double rho = mu * g / (0.1 * dx);
  const double expected_work = (1.0 - rho) * mu * normal * dx;
  EXPECT_NEAR(contact_rdat(1, contact_rword::friction_work), expected_work, 1e-3 * expected_work);
}

namespace {

// Function record 1: mu = 1e-5 * pres, compiled as set-up compiles it.
int32_t friction_of_pressure() {
  n_curve_records = n_functions = 1;
  curve_phase = 0;
  std::vector<int32_t> ints(lc_record_width, 0);
  ints[lc_user_id - 1] = 1;
  ints[lc_kind - 1] = kind_on_demand;
  db_reserve_ia("ip_lc_idat", 1, ints.data(), lc_record_width);
  const std::vector<double> reals(lc_record_width, 0.0);
  db_reserve_ra("ip_lc_rdat", 1, reals.data(), lc_record_width);
  reserve_function_slots(1);
  std::string text = "1e-5*pres";
  int32_t level = 0, special = 0;
  compile_function_slot(1, text, 1, static_cast<int32_t>(text.size()), level, special, 0, 0, 0);
  return 1;
}

void forget_functions() {
  n_curve_records = n_functions = 0;
  curve_phase = -1;
}

}  // namespace

TEST_F(ContactForces, AFrictionFunctionOfPressureSeesItsOwnPressureBesideTheMainThread) {
  // Two identical runs of two steps (rest, then square 2 slides 0.05): the
  // search thread alone, and the search thread while the main thread keeps
  // evaluating the same function with pres = 5e4 (mu would be 0.5).
  const double dx = 0.05;
  std::vector<float> alone, beside;
  for (int run = 0; run < 2; ++run) {
    two_squares(0.0);
    contact_idat(1, contact_iword::friction_function) = friction_of_pressure();
    step();
    next_step(1e-4);
    for (int32_t node = 5; node <= 8; ++node) move_node(node, {dx, 0.0, 0.0});
    if (run == 0) {
      step();
    } else {
      contact_step_cpu();
      std::atomic<bool> done{false};
      std::thread search([&] {
        contact_search_thread();
        done = true;
      });
      int64_t evaluations = 0;
      double mu = 0.0;
      while (!done || evaluations < 1000) {
        shared_evaluation_context.cell[cell_p] = 5e4;
        load_curve(1, 0.0, mu);
        ++evaluations;
      }
      search.join();
      EXPECT_DOUBLE_EQ(mu, 0.5) << "the main thread sees its own pressure";
    }
    std::vector<float>& result = run == 0 ? alone : beside;
    result.assign(&sa[ip_csup_force], &sa[ip_csup_force] + 3 * n_nodes);
    result.insert(result.end(), &sa[ip_csup_fvec], &sa[ip_csup_fvec] + 3 * n_contact_points);
    const double normal = g * 0.5 * k;
    EXPECT_NEAR(square_force(1, 0), 0.1 * normal, 1e-3 * 0.1 * normal) << "mu = 1e-5 * (k g) = 0.1";
    forget_functions();
    TearDown();
    SetUp();
  }
  EXPECT_EQ(alone, beside) << "the same answers as the thread alone";
}
