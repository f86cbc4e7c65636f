# Ceramic impact, host and device: the ceramic cube of the geomaterials
# deck (geo_materials.inc, material 5) on a mesh without a mirror between
# x and y (ceramic_mesh.inc) hits the fixed plane z = 0 at 100 m/s. Its
# points are fully damaged within the first microsecond and their nodes
# split: a node whose split record stopped a round-off unit short of its
# point's damage of 1 kept its copies tied on one path and let them go on
# the other (the split records now take their point's damage itself).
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
