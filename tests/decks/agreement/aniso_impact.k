# Anisotropic impact, host and device agreement, without failure: one cube
# of each anisotropic type with a device unit (orthotropic, multilayer
# orthotropic, dispersed tissue, sheet forming with R-values), its axes
# turned about a skew axis, hits the fixed plane z = 0 at 10 m/s, on the
# host and, with *GPU in front, on an emulated device;
# tests/gpu/family_impact_agreement_run_test.cpp compares their histories.
*INCLUDE
aniso_cubes_mesh.inc
*INCLUDE
aniso_materials.inc
*INCLUDE
soft_controls.inc
*OUTPUT_ELEMENT
# the bottom corner element of each cube
    4, 11
    4, 21
    4, 31
    4, 41
*PART
"orthotropic"
    1, 1
*PART
"multilayer"
    2, 2
*PART
"tissue"
    3, 3
*PART
"sheet"
    4, 4
*END
