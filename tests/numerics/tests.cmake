# A plug-in library that calls the solver's exported user-material interface
# without linking it: the symbol must come from the program that loads it.
add_library(numerics_inv_probe MODULE ${CMAKE_CURRENT_LIST_DIR}/plugin/inv_probe.c)
set_target_properties(numerics_inv_probe PROPERTIES PREFIX "")
add_dependencies(test_numerics numerics_inv_probe)
target_compile_definitions(test_numerics PRIVATE
  INV_PROBE_PLUGIN="$<TARGET_FILE:numerics_inv_probe>")

# The solver executable itself offers the exported tensor routines.
add_test(NAME numerics_exported_tensor_symbols
  COMMAND sh -c "symbols=$(nm -D --defined-only '$<TARGET_FILE:kestova>') || exit 1; \
for name in INV_3X3 EIGVAL_3X3_SYMM EIGVEC_3X3_SYMM POLAR_DECOMPOSITION; do \
echo \"$symbols\" | grep -qw \"$name\" || { echo \"missing $name\"; exit 1; }; done")
