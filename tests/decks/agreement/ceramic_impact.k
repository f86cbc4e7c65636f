# Ceramic impact, host and device: the ceramic cube of the geomaterials
# deck (geo_materials.inc, material 5) on a mesh without a mirror between
# x and y (ceramic_mesh.inc) hits the fixed plane z = 0 at 100 m/s. The
# device run parts from the host's in the 12th step (element 54, its
# points fully damaged); see docs/host-device-agreement.md, "Open".
*INCLUDE
ceramic_mesh.inc
*INCLUDE
geo_materials.inc
*INCLUDE
impact_controls.inc
*OUTPUT_ELEMENT
# the bottom corner element
    4, 51
*PART
"ceramic"
    5, 5
*END
