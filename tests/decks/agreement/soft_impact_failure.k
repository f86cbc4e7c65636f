# Anisotropic, rubber, foam and soft impact, host and device agreement,
# with the failure settings on (soft_failure_materials.inc, and every part
# erodes at a geometric strain of 0.05): one cube of each type with a
# device unit (foam, Mooney-Rivlin, Hybrix, fabric, cable, viscous foam;
# the Bergstrom-Boyce rubber has a deck of its own) hits the fixed plane
# z = 0 at 10 m/s, on the host and, with *GPU in front, on an emulated
# device; tests/gpu/family_impact_agreement_run_test.cpp compares their
# histories.
*INCLUDE
soft_cubes_mesh.inc
*INCLUDE
soft_failure_materials.inc
*INCLUDE
soft_controls.inc
*OUTPUT_ELEMENT
# the bottom corner element of each cube
    4, 11
    4, 21
    4, 41
    4, 51
    4, 61
    4, 71
*PART
"foam"
    1, 1, 0, 0.0, 0.0, 0.0, 0.05
*PART
"Mooney-Rivlin"
    2, 2, 0, 0.0, 0.0, 0.0, 0.05
*PART
"Hybrix"
    4, 4, 0, 0.0, 0.0, 0.0, 0.05
*PART
"fabric"
    5, 5, 0, 0.0, 0.0, 0.0, 0.05
*PART
"cable"
    6, 6, 0, 0.0, 0.0, 0.0, 0.05
*PART
"viscous foam"
    7, 7, 0, 0.0, 0.0, 0.0, 0.05
*END
