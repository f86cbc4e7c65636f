# A water entry lab: a basin 1.0 m long, 0.5 m wide, 0.3 m deep, about
# 1000 particles, still water, gravity 9.81 along -z; a hull block (one
# hexahedron, 0.2 x 0.2 x 0.1 m) hangs above the surface and is the
# structure the water meets (part 2).
*UNIT_SYSTEM
SI
*NODE
    1, -0.1, -0.1, 0.1
    2,  0.1, -0.1, 0.1
    3,  0.1,  0.1, 0.1
    4, -0.1,  0.1, 0.1
    5, -0.1, -0.1, 0.2
    6,  0.1, -0.1, 0.2
    7,  0.1,  0.1, 0.2
    8, -0.1,  0.1, 0.2
*ELEMENT_SOLID
    1, 2, 1, 2, 3, 4, 5, 6, 7, 8
*PART
"Hull"
    2, 2
*MAT_ELASTIC
"light"
    2, 1.0, 1.0e4, 0.3
*SPH_WATER_ENTRY_LAB
# entity type, ID, length, width, depth, particles, vmax
    6, 2, 1.0, 0.5, 0.3, 1000.0, 0.0
# faces x min, x max, y min, y max, z min, z max
    0, 0, 1, 1, 0, 0
# wave type, H or function IDs
, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
*CURVE
"Earth"
    5
    0.0, 9.81
    1.0, 9.81
*LOAD_GRAVITY
"Gravity"
    3, 5, 0, 0
*TIME
    0.01
*END
