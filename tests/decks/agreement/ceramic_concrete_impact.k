# Ceramic and concrete impact, host and device: the ceramic and concrete
# cubes of the geomaterials deck (geo_materials.inc, materials 5 and 6) hit
# the fixed plane z = 0 at 100 m/s. At 2 us the ceramic's corner element
# cracks across x on one path and across y on the other (its XX and YY
# stresses trade places: a mirror-symmetric cube whose crack direction
# round-off picks); alone, or beside any other type, both paths pick the
# same. See docs/host-device-agreement.md, "Open".
*INCLUDE
ceramic_concrete_mesh.inc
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
