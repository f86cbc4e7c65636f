// exit_program ends the process with exactly the code it is given, unless
// a test harness has set its hook.
#include <gtest/gtest.h>

#include "state/run_control.h"

TEST(ExitProgram, EndsWithTheGivenCode) {
  for (int code : {0, 1, 3}) {
    EXPECT_EXIT(exit_program(code), testing::ExitedWithCode(code), "") << "code " << code;
  }
}

TEST(ExitProgram, HookSetByAHarnessUnwindsInsteadOfExiting) {
  struct Stop {
    int32_t code;
  };
  exit_program_hook = [](int32_t code) { throw Stop{code}; };
  int32_t caught = -1;
  try {
    exit_program(3);
  } catch (const Stop& stop) {
    caught = stop.code;
  }
  exit_program_hook = nullptr;
  EXPECT_EQ(caught, 3) << "the hook receives the code and the process goes on";
  EXPECT_EXIT(exit_program(2), testing::ExitedWithCode(2), "") << "without the hook it exits again";
}
