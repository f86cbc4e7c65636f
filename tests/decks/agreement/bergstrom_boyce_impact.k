# Bergstrom-Boyce rubber impact, host and device agreement: the rubber
# cube of the soft deck (soft_materials.inc, material 3) hits the fixed
# plane z = 0 at 10 m/s, on the host and, with *GPU in front, on an
# emulated device; tests/gpu/family_impact_agreement_run_test.cpp compares
# their histories. The run ends at 10 us: from 12 us on the host run
# itself parts from a run struck 1e-14 of the speed faster (the cube's
# ringing grows every difference, round-off too), and the device run
# parts there likewise; see docs/host-device-agreement.md.
*INCLUDE
rubber_cube_mesh.inc
*INCLUDE
soft_materials.inc
*CURVE
# the curves the other materials of soft_materials.inc name
    7
    0.0, 1.0e6
    1.0, 3.0e6
*CURVE
    71
    0.0, 1e6
    1.0, 3e6
*CURVE
    72
    0.0, 0.0
    1000.0, 1e5
*INITIAL_VELOCITY
# every node at 10 m/s towards the plane
  100, 0, 0.0, 0.0, -10.0, 0.0, 0.0, 0.0
    0.0, 0.0, 0.0, 0.0, 0.0, 0.0
*BC_SYMMETRY
# the plane z = 0 holds the bottom face
    3, 0, 0, 0, 1.0e-9
*TIME
    1.0e-5, 0.9
*OUTPUT
    1.0, 2.0e-7, 1.0
*OUTPUT_ELEMENT
    4, 31
*PART
"Bergstrom-Boyce"
    3, 3
*END
