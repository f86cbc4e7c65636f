// The main program of the test binaries: it installs the material layer's
// tables as the solver's main program does, then runs the tests.
#include <gtest/gtest.h>

#include "materials/material_tables_install.h"

int main(int argc, char** argv) {
  install_material_tables();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
