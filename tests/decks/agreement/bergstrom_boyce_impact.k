# Bergstrom-Boyce rubber impact, host and device: the rubber cube of the
# soft deck alone (soft_materials.inc, material 3) hits the fixed plane
# z = 0 at 10 m/s. Its device run parts from the host's from 12 us on;
# see docs/host-device-agreement.md, "Open".
*INCLUDE
rubber_cube_mesh.inc
*INCLUDE
soft_materials.inc
*INCLUDE
soft_controls.inc
*OUTPUT_ELEMENT
    4, 31
*PART
"Bergstrom-Boyce"
    3, 3
*END
