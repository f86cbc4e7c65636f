# Anisotropic impact, host and device agreement, with the failure settings
# on (aniso_failure_materials.inc, and every part erodes at a geometric
# strain of 0.05): the cubes of aniso_impact.k hit the fixed plane z = 0
# at 10 m/s, on the host and, with *GPU in front, on an emulated device;
# tests/gpu/family_impact_agreement_run_test.cpp compares their histories.
*INCLUDE
aniso_cubes_mesh.inc
*INCLUDE
aniso_failure_materials.inc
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
    1, 1, 0, 0.0, 0.0, 0.0, 0.05
*PART
"multilayer"
    2, 2, 0, 0.0, 0.0, 0.0, 0.05
*PART
"tissue"
    3, 3, 0, 0.0, 0.0, 0.0, 0.05
*PART
"sheet"
    4, 4, 0, 0.0, 0.0, 0.0, 0.05
*END
