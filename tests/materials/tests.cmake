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
