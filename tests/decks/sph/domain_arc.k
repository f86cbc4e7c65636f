# The water cube of free_fall.k thrown up at 1 m/s under gravity 10 along
# -z, with the y symmetry plane (each particle has a ghost), in the domain
# box -0.01 <= z <= 0.13: the layer at z = 0.1 leaves the box at
# t = 0.038 s and comes back at t = 0.162 s. Sensors over the ghosts'
# side of the plane only (y < 0): pressure 4, water level 5.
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
    0, 0, 1, 0.0, 2, 0.0, 0
    1, 1, 0.05, 0.0, 0.0, 0.0, 0.0, 0.0
*GEOMETRY_BOX
"domain"
    2, 0
    -1.0, -1.0, -0.01, 1.0, 1.0, 0.13, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"ghost side"
    3, 0
    -1.0, -1.0, -1.0, 1.0, -0.001, 1.0, 0.0, 0.0
    0.0
*SPH_SENSOR_PRESSURE
    4, 3
*SPH_SENSOR_WATER_LEVEL
    5, 3
*INITIAL_VELOCITY
    6, 1, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0
    0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0
*BC_SYMMETRY
    2, 0, 0, 0, 0.0
*CURVE
"Pull"
    5
    0.0, 10.0
    1.0, 10.0
*LOAD_GRAVITY
"Gravity"
    3, 5, 0, 0
*TIME
    0.19
*OUTPUT
    1.0, 2.0e-3, 1.0
*END
