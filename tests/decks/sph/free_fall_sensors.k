# A 0.1 m water cube of SPH particles (0.05 m lattice) falls freely under
# gravity 9.81 along -z; a light elastic block (one hexahedron, 1 kg/m^3,
# soft enough for a step of about 0.8 ms) falls beside it. Whatever the
# module does with the particles, gravity's work on them belongs in
# energy.out's balance. History every 2 ms. Sensors: pressure 7 over
# the whole cube, water level 8 over everything, flow 3 through a disc at
# z = 0.06 (radius 1, normal +z).
*UNIT_SYSTEM
SI
*NODE
    1, 1.0, 0.0, 0.0
    2, 1.1, 0.0, 0.0
    3, 1.1, 0.1, 0.0
    4, 1.0, 0.1, 0.0
    5, 1.0, 0.0, 0.1
    6, 1.1, 0.0, 0.1
    7, 1.1, 0.1, 0.1
    8, 1.0, 0.1, 0.1
*ELEMENT_SOLID
    1, 2, 1, 2, 3, 4, 5, 6, 7, 8
*PART
"Water"
    1, 1
*MAT_FLUID
    1, 1000.0, 2.25e9, 0.0, 0.0
*PART
"Light block"
    2, 2
*MAT_ELASTIC
"light"
    2, 1.0, 1.0e4, 0.3
*GEOMETRY_BOX
"column"
    1, 0
    0.0, 0.0, 0.0, 0.1, 0.1, 0.1, 0.0, 0.0
    0.0
*SPH_FLUID
    0, 0, 1, 0.0, 0, 0.0, 0
    1, 1, 0.05, 0.0, 0.0, 0.0, 0.0, 0.0
*GEOMETRY_BOX
"everything"
    3, 0
    -5.0, -5.0, -5.0, 5.0, 5.0, 5.0, 0.0, 0.0
    0.0
*SPH_SENSOR_PRESSURE
    7, 3
*SPH_SENSOR_WATER_LEVEL
    8, 3
*SPH_SENSOR_FLOW
"disc"
    3, 0.05, 0.05, 0.06, 1.0, 0.0, 0.0, 1.0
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
