# A plug-in library that calls the exported yield functions.
kestova_test_plugin(materials materials_yield_probe
  ${CMAKE_CURRENT_LIST_DIR}/plugin/yield_probe.c YIELD_PROBE_PLUGIN)

# The solver executable itself offers the exported material routines.
kestova_exported_symbols_test(materials_exported_symbols
  VONMISES_1 VONMISES_2 VONMISES_2_RATE TRESCA_1 TRESCA_2 TRESCA_2_RATE HOSFORD_1 HOSFORD_2
  MAT_USER_SET_NAME MAT_USER_SET_DAMAGE DAMAGE)

# The single-point material driver, as a library and as a program.
target_link_libraries(test_materials PRIVATE kestova_material_driver)
add_dependencies(test_materials material_driver)
target_compile_definitions(test_materials PRIVATE
  MATERIAL_DRIVER_BINARY="$<TARGET_FILE:material_driver>")

# A user-material library: the elastic law in slots 1 and 2, stiffness
# outputs and set-up counts in slot 3.
kestova_test_plugin(materials materials_user_elastic
  ${CMAKE_CURRENT_LIST_DIR}/plugin/user_elastic.c USER_ELASTIC_PLUGIN)

# Material library plug-ins: a whole one and one without
# matlib_get_unit_system (both are installed as libkesmat.so by the tests).
kestova_test_plugin(materials kesmat_whole ${CMAKE_CURRENT_LIST_DIR}/plugin/kesmat.c KESMAT_PLUGIN)
kestova_test_plugin(materials kesmat_partial ${CMAKE_CURRENT_LIST_DIR}/plugin/kesmat.c KESMAT_PARTIAL_PLUGIN)
target_compile_definitions(kesmat_partial PRIVATE KESMAT_PARTIAL)

# The script material's tests run when the build holds V8.
if(KESTOVA_V8_FOUND)
  target_compile_definitions(test_materials PRIVATE KESTOVA_V8)
endif()
