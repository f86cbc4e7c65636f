# A still basin in the water entry lab: the basin of water_entry.k (1.0 x
# 0.5 x 0.3 m, about 1000 particles, walls at the x faces and the floor,
# absorbing layers at the y faces) under gravity 9.81 along -z, the hull
# block hanging 0.5 m above the surface. Pressure sensors 1 to 4 over the
# lattice's layers at z = -0.3, -0.225, -0.15 and -0.075 in the middle of
# the basin; a water-level sensor over the centre. 0.1 s: twenty acoustic
# periods 4 H / c (c = 250 m/s). History every 2 ms.
*UNIT_SYSTEM
SI
*NODE
    1, -0.1, -0.1, 0.5
    2,  0.1, -0.1, 0.5
    3,  0.1,  0.1, 0.5
    4, -0.1,  0.1, 0.5
    5, -0.1, -0.1, 0.6
    6,  0.1, -0.1, 0.6
    7,  0.1,  0.1, 0.6
    8, -0.1,  0.1, 0.6
*ELEMENT_SOLID
    1, 2, 1, 2, 3, 4, 5, 6, 7, 8
*PART
"Hull"
    2, 2
*MAT_ELASTIC
"light"
    2, 1.0, 1.0e4, 0.3
*SPH_WATER_ENTRY_LAB
    6, 2, 1.0, 0.5, 0.3, 1000.0, 0.0
    0, 0, 1, 1, 0, 0
, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
*GEOMETRY_BOX
"z = -0.3"
    2, 0
    -0.2, -0.15, -0.33, 0.2, 0.15, -0.26, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"z = -0.225"
    3, 0
    -0.2, -0.15, -0.26, 0.2, 0.15, -0.19, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"z = -0.15"
    4, 0
    -0.2, -0.15, -0.19, 0.2, 0.15, -0.11, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"z = -0.075"
    5, 0
    -0.2, -0.15, -0.11, 0.2, 0.15, -0.04, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"centre column"
    6, 0
    -0.1, -0.1, -0.5, 0.1, 0.1, 0.5, 0.0, 0.0
    0.0
*SPH_SENSOR_WATER_LEVEL
    1, 6
*SPH_SENSOR_PRESSURE
    1, 2
    2, 3
    3, 4
    4, 5
*CURVE
"Earth"
    5
    0.0, 9.81
    1.0, 9.81
*LOAD_GRAVITY
"Gravity"
    3, 5, 0, 0
*TIME
    0.1
*OUTPUT
    1.0, 2.0e-3, 1.0
*END
