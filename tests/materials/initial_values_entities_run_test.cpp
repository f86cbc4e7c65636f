// Initial damage and initial yield-stress factors on every entity their
// commands accept, through the whole program: a part set, a geometry set
// and a geometry that hold part 2 of the deck select exactly the elements
// that the part itself does, and an entity that does not exist is an input
// error at its field.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace initial_values_entities_run {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

class InitialValuesEntities : public kestova_run::SingleThreadRun {
 protected:
  // Runs the deck with the command and returns "element.out".
  void SetUp() override {
    SingleThreadRun::SetUp();
    copy_deck("two_parts_initial_values.k", "materials");
  }
  std::string run_with(const std::string& command) {
    write("entity_command.k", command);
    const RunResult r = run({"i=two_parts_initial_values.k"});
    EXPECT_EQ(r.exit_code, 0) << command << r.output;
    return read(folder_ / "element.out");
  }
};

// The damage (column 17) of every point at time 0, by element.
std::map<int, std::vector<double>> damage_at_start(const std::string& element_out) {
  std::map<int, std::vector<double>> damage;
  for (const std::vector<double>& row : kestova_run::number_rows(element_out))
    if (row.size() > 17 && row[0] == 0.0) damage[static_cast<int>(row[1])].push_back(row[17]);
  return damage;
}

TEST_F(InitialValuesEntities, DamageFunctionOnEveryEntityKindHitsTheElementsOfPartTwo) {
  const struct {
    const char* entity;
    const char* why;
  } rows[] = {
      {"6, 2", "the part"},
      {"7, 5", "part set 5 = {2}"},
      {"9, 3", "the box around part 2"},
      {"8, 4", "geometry set 4 = {box 3}"},
  };
  for (const auto& row : rows) {
    const auto damage = damage_at_start(run_with(std::string("*INITIAL_DAMAGE_FUNCTION\n") + row.entity + ", 7\n"));
    ASSERT_EQ(damage.size(), 4u) << row.why;
    for (const auto& [element, points] : damage) {
      ASSERT_EQ(points.size(), 8u) << row.why;
      for (const double d : points) EXPECT_EQ(d, element >= 3 ? 0.25 : 0.0) << row.why << ", element " << element;
    }
  }
}

// The random draws follow the elements in order from the same seed, so a
// set naming the part gives the same rows as the part.
TEST_F(InitialValuesEntities, RandomDamageAndYieldStressOnSetsEqualThoseOnThePart) {
  const struct {
    std::string on_part, on_set;
    const char* why;
  } rows[] = {
      {"*INITIAL_DAMAGE_RANDOM\n6, 2, 1.0e9, 1.0, 0.5, 0.0\n", "*INITIAL_DAMAGE_RANDOM\n7, 5, 1.0e9, 1.0, 0.5, 0.0\n",
       "random damage on a part set"},
      {"*INITIAL_DAMAGE_RANDOM\n6, 2, 1.0e9, 1.0, 0.5, 0.0\n", "*INITIAL_DAMAGE_RANDOM\n8, 4, 1.0e9, 1.0, 0.5, 0.0\n",
       "random damage on a geometry set"},
      {"*INITIAL_YIELD_STRESS_RANDOM\n6, 2, 1.0, 2.0, 0.5, 1.5, 0.0\n",
       "*INITIAL_YIELD_STRESS_RANDOM\n7, 5, 1.0, 2.0, 0.5, 1.5, 0.0\n", "yield-stress factors on a part set"},
  };
  for (const auto& row : rows) {
    const std::string on_part = run_with(row.on_part);
    EXPECT_EQ(run_with(row.on_set), on_part) << row.why;
  }
  // The yield-stress factors act: part 2 yields where it stretches.
  EXPECT_NE(run_with(""), run_with(rows[2].on_set));
  // The damage drawn on part 2 is there, and only there.
  const auto damage = damage_at_start(run_with(rows[0].on_set));
  for (const auto& [element, points] : damage)
    for (const double d : points) {
      if (element <= 2) {
        EXPECT_EQ(d, 0.0) << element;
      } else {
        EXPECT_GT(d, 0.0) << element;
      }
    }
}

TEST_F(InitialValuesEntities, AnEntityThatDoesNotExistIsAnInputErrorAtItsField) {
  const struct {
    const char* command;
    const char* record;
  } rows[] = {
      {"*INITIAL_DAMAGE_FUNCTION\n7, 9, 7\n", "#E#INITIAL_DAMAGE_FUNCTION#entity_command.k#2,2#Invalid part set ID#"},
      {"*INITIAL_DAMAGE_FUNCTION\n8, 9, 7\n",
       "#E#INITIAL_DAMAGE_FUNCTION#entity_command.k#2,2#Invalid geometry set ID#"},
      {"*INITIAL_DAMAGE_RANDOM\n9, 9, 1.0e9, 1.0, 0.5, 0.0\n",
       "#E#INITIAL_DAMAGE_RANDOM#entity_command.k#2,2#Invalid geometry ID#"},
      {"*INITIAL_YIELD_STRESS_RANDOM\n7, 9, 1.0, 2.0, 0.5, 1.5, 0.0\n",
       "#E#INITIAL_YIELD_STRESS_RANDOM#entity_command.k#2,2#Invalid part set ID#"},
  };
  for (const auto& row : rows) {
    write("entity_command.k", row.command);
    const RunResult r = run({"i=two_parts_initial_values.k"});
    EXPECT_EQ(r.exit_code, 1) << row.command << r.output;
    const std::string errors = read(folder_ / "kestova.err");
    EXPECT_NE(errors.find(row.record), std::string::npos) << row.command << errors;
  }
}

}  // namespace initial_values_entities_run
