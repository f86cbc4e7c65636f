// The decision of element activation for one record in one pass, as a
// table of states: times, curve values, xi, the record's state and the
// element's failure flag give the switch.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "splitting/element_activation.h"

namespace {

struct DecisionCase {
  const char* name;
  double ta, td;
  std::optional<double> on_curve, off_curve;  // value of the curve, when the record has one
  double xi, t;
  int32_t state, held, failed;
  ActivationSwitch expected;
};

void PrintTo(const DecisionCase& c, std::ostream* out) { *out << c.name; }

class ActivationDecision : public testing::TestWithParam<DecisionCase> {};

TEST_P(ActivationDecision, GivesTheSwitchOfTheStateTable) {
  const DecisionCase& c = GetParam();
  int calls = 0;
  const ActivationRecordState s{c.failed, c.state, c.held};
  const ActivationSwitch got = activation_decision(
      c.t, c.ta, c.td, c.xi, c.on_curve.has_value(), c.off_curve.has_value(), s,
      [&] { ++calls; return *c.on_curve; }, [&] { ++calls; return *c.off_curve; });
  EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.expected));
  if (!c.on_curve && !c.off_curve) {
    EXPECT_EQ(calls, 0);
  }
}

using enum ActivationSwitch;
constexpr double never = 1e20;

const DecisionCase cases[] = {
    // plain mode (xi = 0): off is the failure flag
    {"LaterActivationSwitchesOffAtTimeZero", 1e-3, never, {}, {}, 0.0, 0.0, 0, 0, 0, off},
    {"NoActivationTimeStaysOn", 0.0, never, {}, {}, 0.0, 0.0, 0, 0, 0, none},
    {"WaitsBeforeItsTime", 1e-3, never, {}, {}, 0.0, 0.5e-3, 0, 1, 1, none},
    {"SwitchesOnAtItsTime", 1e-3, never, {}, {}, 0.0, 1e-3, 0, 1, 1, on},
    {"ActivationAndDeactivationTogetherSwitchNothing", 1e-3, 1e-3, {}, {}, 0.0, 2e-3, 0, 1, 1, none},
    {"DeactivatesAtItsTime", 0.0, 2e-3, {}, {}, 0.0, 2e-3, 1, 0, 0, off},
    {"OnFromTheStartDeactivates", 0.0, 2e-3, {}, {}, 0.0, 3e-3, 0, 0, 0, off},
    {"DeactivationAtTimeZero", 0.0, 0.0, {}, {}, 0.0, 0.0, 0, 0, 0, off},
    {"SwitchedOffAfterTimeZeroNeverReturns", 1e-3, 2e-3, {}, {}, 0.0, 5e-3, 2, 1, 1, none},
    {"SwitchedOnThenFailedStaysOff", 1e-3, never, {}, {}, 0.0, 5e-3, 1, 0, 1, none},
    // an element its time-zero pass left on that failed by another cause
    // (material failure): this command did not switch it off
    {"FailedByMaterialIsNotRevived", 0.0, never, {}, {}, 0.0, 5e-3, 0, 0, 1, none},
    {"FailedByMaterialIsNotRevivedByACurve", 0.0, never, 1.0, {}, 0.0, 5e-3, 0, 0, 1, none},
    // curves: negative activation curve keeps it off, positive deactivation switches off
    {"NegativeActivationCurveSwitchesOffAtTimeZero", 0.0, never, -1.0, {}, 0.0, 0.0, 0, 0, 0, off},
    {"ZeroActivationCurveSwitchesOn", 0.0, never, 0.0, {}, 0.0, 1e-3, 0, 1, 1, on},
    {"NegativeActivationCurveWaits", 0.0, never, -0.5, {}, 0.0, 1e-3, 0, 1, 1, none},
    {"PositiveDeactivationCurveSwitchesOff", 0.0, never, {}, 0.5, 0.0, 1e-3, 0, 0, 0, off},
    {"ZeroDeactivationCurveKeepsOn", 0.0, never, {}, 0.0, 0.0, 1e-3, 0, 0, 0, none},
    // reduced stiffness (xi not 0): off is the held word; the failure flag stays 0
    {"ReducedSwitchesOffAtTimeZero", 1e-3, never, {}, {}, 0.01, 0.0, 0, 0, 0, off},
    {"ReducedWaits", 1e-3, never, {}, {}, 0.01, 0.5e-3, 0, 1, 0, none},
    {"ReducedSwitchesOn", 1e-3, never, {}, {}, 0.01, 1e-3, 0, 1, 0, on},
    {"ReducedDeactivates", 0.0, 1e-3, {}, {}, 0.01, 1e-3, 1, 0, 0, off},
    {"ReducedFailedByMaterialStaysOff", 1e-3, never, {}, {}, 0.01, 1e-3, 0, 1, 1, none},
};

INSTANTIATE_TEST_SUITE_P(States, ActivationDecision, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<DecisionCase>& info) { return info.param.name; });

}  // namespace
