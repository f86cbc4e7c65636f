# The layer check of src/ (tools/layering/check-layers): every include runs
# down the layer order of tools/layering/layers.txt or is on the recorded
# list tools/layering/upward.txt. A second test runs the check on a small
# fixture tree, where an added upward include or call must fail it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME layer_check
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/layering/check-layers)
add_test(NAME layer_check_fixture
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_layers_test.py
          ${PROJECT_SOURCE_DIR}/tools/layering/check-layers ${CMAKE_CXX_COMPILER})
# The same order at link level: the object files of every library of src/,
# read with nm; a call into a higher layer fails as an upward include does
# (tools/layering/upward-links.txt lists those that still run upward).
set(layer_check_objects)
foreach(library IN LISTS KESTOVA_LIBRARIES)
  list(APPEND layer_check_objects "$<TARGET_OBJECTS:${library}>")
endforeach()
add_test(NAME layer_link_check
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/layering/check-layers
          --objects ${layer_check_objects})
