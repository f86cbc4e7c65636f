// The thirteen damage models of DAMAGE on loading paths to failure, the cap
// for failure codes 0 and 1, and the guarded cases.
#include "materials/damage_models.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "state/run_control.h"

namespace damage_models_test {

struct Path {
  int32_t type;
  std::vector<double> parameters;  // model parameters 1..9
  bool strain_driven;              // the strain grows along (e, -e/2, -e/2) each step
  const char* why;
};

// Uniaxial tension: deviatoric (200, -100, -100), pressure -100, so the
// largest total principal stress is 300 along x.
struct State {
  // Nothing recomputes these values, so a test that changes s sets eq and p itself. Here eq is the
  // von Mises stress of s, sqrt(1.5 * (200^2 + 100^2 + 100^2)) = 300, and the total stress s - p
  // is 300 along x and 0 across.
  double s[6] = {200, -100, -100, 0, 0, 0};
  double p = -100.0, eq = 300.0;
  double strain[6] = {0, 0, 0, 0, 0, 0};
  double ep = 0.0, dep = 0.01, rate = 0.0, t = 0.0, ev = 0.0;
  double dirs[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double d = 0.0, r = 0.0;
};

// Advances the path by one increment. The history lives in st, whose d and r go in by address and
// carry over to the next call, while prm and fields start from zero each time: parameters left out
// of a path's list count as 0.
void step(const Path& path, int32_t code, State& st) {
  double prm[9] = {}, fields[9] = {};
  for (size_t i = 0; i < path.parameters.size(); ++i) prm[i] = path.parameters[i];
  if (path.strain_driven) {
    st.strain[0] += 0.001;
    st.strain[1] -= 0.0005;
    st.strain[2] -= 0.0005;
  }
  // Raised before the call, so the model sees the plastic strain at the end of the increment, 0.01
  // on the first step.
  st.ep += st.dep;
  DAMAGE(&path.type, &code, fields, prm, &st.d, &st.r, st.s, &st.eq, &st.p, st.strain, &st.ep,
         &st.dep, &st.rate, &st.t, &st.ev, st.dirs);
}

// The path of type n has to stand at index n - 1, because tests below pick their models by that
// index.
const std::vector<Path>& paths() {
  static const std::vector<Path> all = {
      {1, {0.5, 0, 0, 0, 0, 1.0, 0, 1000}, false, "Johnson-Cook: failure strain 0.5"},
      {2, {100, 0, 0, 0, 0, 0, 0}, false, "Cockcroft-Latham: work 300 dep / 100"},
      {3, {1, 0, 100}, false, "isotropic work"},
      {4, {1, 0, 0, 100}, false, "anisotropic work without shear strain"},
      {5, {0.1}, true, "geometric strain limit 0.1"},
      {6, {100, 0, 0}, false, "principal stress work"},
      {7, {0.1, 0, 0, 0}, false, "MTSB: failure strain 0.1"},
      {8, {100, 0, 0, 0, 0}, false, "brittle: 300 over a strength of 100"},
      {9, {100, 100, 100, 0}, false, "anisotropic Cockcroft-Latham"},
      {10, {100, 100, 100}, false, "Cockcroft-Latham 0/45/90"},
      {11, {10, 0, 0, 0, 1e6, 1.0}, false, "adiabatic shear band"},
      {12, {1, 0.5, 0, 1, 0, 0, 0, 0, 0}, false, "Hosford-Coulomb"},
      {13, {0.5, 0, 0.5, 0, 1}, false, "Xue-Wierzbicki: failure strain 0.5"},
  };
  return all;
}

class DamageTest : public testing::Test {
 protected:
  // step_clock is global; TearDown() replaces the 1e-6 so that it does not leak into other tests
  // of the program.
  void SetUp() override { step_clock.step = 1e-6; }
  void TearDown() override { step_clock.step = 1e-20; }
};

TEST_F(DamageTest, EveryModelReachesFailureAndCodesZeroAndOneCapAtOne) {
  for (const Path& path : paths()) {
    for (int32_t code : {0, 1}) {
      State st;
      int n = 0;
      // Cockcroft-Latham gains 300 * 0.01 / 100 = 0.03 a step and passes 1 on step 34, at 1.02 if
      // it were not capped. The bound of 1000 steps ends the loop for a model that never fails,
      // which the next check then reports.
      while (st.d < 1.0 && n < 1000) {
        step(path, code, st);
        ++n;
      }
      EXPECT_EQ(st.d, 1.0) << path.why << ", code " << code << " after " << n << " steps";
      ASSERT_GT(n, 0);
      step(path, code, st);
      EXPECT_EQ(st.d, 1.0) << path.why << ": stays capped";
    }
  }
}

TEST_F(DamageTest, AccumulatingModelsGoPastOneWithNodeSplitting) {
  for (int32_t type : {1, 2, 7, 13}) {
    const Path& path = paths()[static_cast<size_t>(type - 1)];
    State st;
    // 200 steps add up to a plastic strain of 2, four times the failure strain 0.5 of types 1 and
    // 13.
    for (int n = 0; n < 200; ++n) step(path, 2, st);
    EXPECT_GT(st.d, 1.0) << path.why;
  }
}

TEST_F(DamageTest, AnisotropicWorkWithAShearStrainStopsTheRun) {
  // The statement runs in a child process, whose standard error alone is matched against the
  // message. dup2 sends standard output there too, so the text is found on either stream.
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        State st;
        st.strain[3] = 1e-3;
        step(paths()[3], 1, st);
      },
      testing::ExitedWithCode(1), "Error: kestova damage not finished");
}

TEST_F(DamageTest, UndefinedInvariantsLeaveTheDamageFinite) {
  struct Case {
    Path path;
    double s[6], p, eq, dep;
    const char* why;
  };
  const Case cases[] = {
      {{2, {100, 0, 0, 0, 0, 0, 0.5}, false, ""}, {0, 0, 0, 0, 0, 0}, -100.0, 0.0, 0.01,
       "Cockcroft-Latham with a Lode weight at zero equivalent stress: no weighting"},
      {{13, {0.5, 0, 0.5, 0, 2}, false, ""}, {0, 0, 0, 0, 0, 0}, 0.0, 0.0, 0.0,
       "Xue-Wierzbicki without an increment at zero stress: unchanged"},
      {{13, {0.5, 1, 0.4, 1, 2}, false, ""}, {-200, 100, 100, 0, 0, 0}, 100.0, 200.0, 0.01,
       "Xue-Wierzbicki with a negative Lode parameter: root of its magnitude"},
  };
  for (const Case& c : cases) {
    State st;
    for (int i = 0; i < 6; ++i) st.s[i] = c.s[i];
    st.p = c.p;
    st.eq = c.eq;
    st.dep = c.dep;
    // Starting above 0 lets the checks below notice a damage that falls or is reset.
    st.d = 0.2;
    step(c.path, 1, st);
    // Needed beside the comparison, which an infinite damage would pass.
    EXPECT_TRUE(std::isfinite(st.d)) << c.why;
    EXPECT_GE(st.d, 0.2) << c.why;
  }
}

// Published constants of some metals (Armco iron: D1 = -2.2, D2 = 5.43,
// D3 = -0.47) give a negative failure strain at high triaxiality: there the
// metal has no ductility left and fails at once; D never falls.
TEST_F(DamageTest, JohnsonCookFailureStrainNeverTurnsNegative) {
  // At a triaxiality of 2.5 the formula gives 5.43 e^-1.175 - 2.2 = -0.52. Without a floor, D
  // would change by 0.01 / -0.52 = -0.019 and fall from 0.2 to 0.181.
  const Path iron{1, {-2.2, 5.43, -0.47, 0, 0, 1.0, 0, 1000}, false, ""};
  struct Case {
    double p;  // pressure at an equivalent stress of 100
    int32_t code;
    bool fails;
    const char* why;
  };
  const Case cases[] = {
      {100.0, 0, false, "compression: failure strain 5.4 e^0.47 - 2.2 = 6.5, D grows by dep / 6.5"},
      {-250.0, 0, true, "triaxiality 2.5: -0.52 floored, failed and capped"},
      {-250.0, 2, true, "the same with node splitting: past 1, finite"},
  };
  for (const Case& c : cases) {
    State st;
    st.s[0] = 200.0 / 3.0;
    st.s[1] = st.s[2] = -100.0 / 3.0;
    st.eq = 100.0;
    st.p = c.p;
    st.d = 0.2;
    step(iron, c.code, st);
    EXPECT_TRUE(std::isfinite(st.d)) << c.why;
    if (c.fails) {
      EXPECT_GE(st.d, 1.0) << c.why;
      if (c.code < 2) {
        EXPECT_EQ(st.d, 1.0) << c.why;
      }
    } else {
      EXPECT_NEAR(st.d, 0.2 + 0.01 / (-2.2 + 5.43 * std::exp(0.47)), 1e-12) << c.why;
    }
  }
}

}  // namespace damage_models_test
