# A plug-in library that calls the exported tensor routines.
kestova_test_plugin(maths maths_inv_probe
  ${CMAKE_CURRENT_LIST_DIR}/plugin/inv_probe.c INV_PROBE_PLUGIN)

# The solver executable itself offers the exported tensor routines.
kestova_exported_symbols_test(maths_exported_tensor_symbols
  INV_3X3 EIGVAL_3X3_SYMM EIGVEC_3X3_SYMM POLAR_DECOMPOSITION)
