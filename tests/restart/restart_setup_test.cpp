// Run controls a restart deck may change: values it does not give stay as
// the dump restored them; the intervals default from the end time in force.
#include "restart/restart_setup.h"

#include <gtest/gtest.h>

#include "../input/deck_fixture.h"
#include "input/deck_pass2.h"
#include "model/run_controls.h"
#include "state/run_control.h"

namespace {

class RestartSetupTest : public DeckTest {
 protected:
  void SetUp() override {
    DeckTest::SetUp();
    // As a dump restored them.
    end_time = 0.01;
    time_step_scale = 0.6;
    min_time_step = 1e-9;
    result_output_interval = 1e-3;
    history_output_interval = 1e-5;
    dump_interval = 5e-3;
    springback_active = 1;
  }
  void parse(const std::string& text) {
    deck(text);
    pass2_restart_run = 1;
    deck_parse_cards();
    pass2_restart_run = 0;
  }
};

TEST_F(RestartSetupTest, WithoutTimeAndOutputTheRestoredValuesStay) {
  parse("*GPU\n0, 0, 0, 0, 0, 0, 0, 0");
  restart_run_setup();
  EXPECT_EQ(end_time, 0.01);
  EXPECT_EQ(time_step_scale, 0.6);
  EXPECT_EQ(min_time_step, 1e-9);
  EXPECT_EQ(result_output_interval, 1e-3);
  EXPECT_EQ(history_output_interval, 1e-5);
  EXPECT_EQ(dump_interval, 5e-3);
  EXPECT_EQ(springback_active, 0) << "a restart without *SPRINGBACK has none";
}

TEST_F(RestartSetupTest, TimeAndOutputSetTheControlsFromTheNewEndTime) {
  parse("*TIME\n0.02\n*OUTPUT\n0, 0, 0");
  restart_run_setup();
  EXPECT_EQ(end_time, 0.02);
  EXPECT_EQ(time_step_scale, 0.9) << "a scale of 0 is the default";
  EXPECT_EQ(min_time_step, 0.0);
  EXPECT_DOUBLE_EQ(result_output_interval, 0.0002);
  EXPECT_DOUBLE_EQ(history_output_interval, 0.00002);
  EXPECT_EQ(dump_interval, 1e20);
}

}  // namespace
