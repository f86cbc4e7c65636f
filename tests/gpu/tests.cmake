# The stand-ins of the GPU management library: complete, and without one
# of the entries the binding needs.
kestova_test_plugin(gpu gpu_fake_management_library
  ${CMAKE_CURRENT_LIST_DIR}/plugin/fake_management_library.c FAKE_MANAGEMENT_LIBRARY)
kestova_test_plugin(gpu gpu_fake_management_library_partial
  ${CMAKE_CURRENT_LIST_DIR}/plugin/fake_management_library.c FAKE_MANAGEMENT_LIBRARY_PARTIAL)
target_compile_definitions(gpu_fake_management_library_partial PRIVATE FAKE_WITHOUT_LINK_WIDTH)

# The comparison tool of host and device runs (tools/host-device-compare)
# on small run folders: every fault named, no difference passed, no stopped
# run compared.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME host_device_compare_tool
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/host_device_compare_test.py
          ${PROJECT_SOURCE_DIR}/tools/host-device-compare $<TARGET_FILE:kestova> ${CMAKE_CURRENT_LIST_DIR}/../decks)
# The deck tests of host and device agreement run the same tool.
target_compile_definitions(test_gpu PRIVATE PYTHON3="${Python3_EXECUTABLE}"
  HOST_DEVICE_COMPARE="${PROJECT_SOURCE_DIR}/tools/host-device-compare")
# The contact verification decks on the device read the result states.
target_sources(test_gpu PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/output/result_database_reader.cpp)
