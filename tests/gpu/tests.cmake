# The stand-ins of the GPU management library: complete, and without one
# of the entries the binding needs.
kestova_test_plugin(gpu gpu_fake_management_library
  ${CMAKE_CURRENT_LIST_DIR}/plugin/fake_management_library.c FAKE_MANAGEMENT_LIBRARY)
kestova_test_plugin(gpu gpu_fake_management_library_partial
  ${CMAKE_CURRENT_LIST_DIR}/plugin/fake_management_library.c FAKE_MANAGEMENT_LIBRARY_PARTIAL)
target_compile_definitions(gpu_fake_management_library_partial PRIVATE FAKE_WITHOUT_LINK_WIDTH)
