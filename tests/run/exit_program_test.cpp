// exit_program ends the process with exactly the code it is given.
#include <gtest/gtest.h>

#include "run/run_control.h"

TEST(ExitProgram, EndsWithTheGivenCode) {
  for (int code : {0, 1, 3}) {
    EXPECT_EXIT(exit_program(code), testing::ExitedWithCode(code), "") << "code " << code;
  }
}
