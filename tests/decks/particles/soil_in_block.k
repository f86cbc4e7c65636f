# Soil placed inside the elements of a block of 2 x 2 x 2 hexahedra (part
# 1, the sub-domain's geometry is the part, inside switch 1) in a box of
# air; the block is also the contact part. Tied to the block's elements,
# the soil particles stay in the domain: only the air inside leaves.
*UNIT_SYSTEM
SI
*COMPONENT_BOX
"Block"
1, 1, 2, 2, 2, 0
0.03, 0.03, 0.03, 0.07, 0.07, 0.07
*PART
"Block"
    1,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*TIME
   1.0e-5
*PARTICLE_DOMAIN
    6,    1, 4000
  0.0, 0.0, 0.0, 0.1, 0.1, 0.1
    0,    0,    0,    0,    0,    0
*PARTICLE_AIR
    1
AIR
*PARTICLE_SOIL
    2
DRY, 5, 0.0, 0.0, 0.0, 1.0
*GEOMETRY_PART
    5
    1
*END
