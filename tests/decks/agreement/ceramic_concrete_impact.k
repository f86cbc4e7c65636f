# Ceramic and concrete impact, host and device: the ceramic and concrete
# cubes of the geomaterials deck (geo_materials.inc, materials 5 and 6) hit
# the fixed plane z = 0 at 100 m/s. The ceramic cube is that of
# ceramic_impact.k, its middle plane across x moved by 0.1 mm: on a
# mirror-symmetric cube the corner element cracks across x or across y at
# 2 us as round-off picks, and the host alone picks the other direction
# when the strike speed moves by 2e-14 of itself (the same run on one and
# on two threads agrees). Without the mirror the crack direction is the
# deck's, the same on every path and under such a change.
*INCLUDE
ceramic_mesh.inc
*INCLUDE
concrete_cube_mesh.inc
*INCLUDE
geo_materials.inc
*INCLUDE
impact_controls.inc
*OUTPUT_ELEMENT
    4, 51
    4, 61
*PART
"ceramic"
    5, 5
*PART
"concrete"
    6, 6
*END
