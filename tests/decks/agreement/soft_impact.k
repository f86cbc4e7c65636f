# Anisotropic, rubber, foam and soft impact, host and device agreement,
# without equations of state: one cube of each type with a device unit
# (foam, Mooney-Rivlin, Hybrix, fabric, cable, viscous foam; the
# Bergstrom-Boyce rubber has a deck of its own) hits the fixed plane z = 0
# at 10 m/s, on the host and, with *GPU in front, on an emulated device;
# tests/gpu/family_impact_agreement_run_test.cpp compares their histories.
*INCLUDE
soft_cubes_mesh.inc
*INCLUDE
soft_materials.inc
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
    1, 1
*PART
"Mooney-Rivlin"
    2, 2
*PART
"Hybrix"
    4, 4
*PART
"fabric"
    5, 5
*PART
"cable"
    6, 6
*PART
"viscous foam"
    7, 7
*END
