# The layer check of src/ (tools/layering/check-layers): every include runs
# down the layer order of tools/layering/layers.txt or is on the recorded
# list tools/layering/upward.txt. A second test runs the check on a small
# fixture tree, where an added upward include must fail it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME layer_check
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/layering/check-layers)
add_test(NAME layer_check_fixture
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_layers_test.py
          ${PROJECT_SOURCE_DIR}/tools/layering/check-layers)
