// The main program of the test binaries: it installs the services of the
// layers and the material layer's tables as the solver's main program does,
// then runs the tests.
#include <gtest/gtest.h>

#include "materials/material_tables_install.h"
#include "run/layer_services.h"

int main(int argc, char** argv) {
  install_layer_services();
  install_material_tables();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
