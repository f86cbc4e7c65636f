# A water cube of 10 mm held laterally and on its base, its top pressed down
# at 0.1 m/s for 1 ms: a uniaxial compression of 1 %. The fluid's pressure
# -K (e11 + e22 + e33) carries the whole load; the reaction of the pressed
# face is that pressure times its area, 2.2e9 x 0.01 x 1e-4 = 2200 N at the
# end.
*NODE
#  id      x       y       z    fixed directions (7: x, y and z; 4: x and y)
    1,   0.00,   0.00,   0.00,  7
    2,   0.01,   0.00,   0.00,  7
    3,   0.01,   0.01,   0.00,  7
    4,   0.00,   0.01,   0.00,  7
    5,   0.00,   0.00,   0.01,  4
    6,   0.01,   0.00,   0.01,  4
    7,   0.01,   0.01,   0.01,  4
    8,   0.00,   0.01,   0.01,  4
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
*PART
"Water"
    1,    1
*MAT_FLUID
# material id, density, bulk modulus, viscosity, pressure cut-off
    1, 1000.0, 2.2e9, 0.0, 0.0
*SET_NODE
# the top face
   10
    5, 6, 7, 8
*CURVE
# velocity 0.1 m/s throughout
    5
    0.0, 0.1
    1.0, 0.1
*BC_MOTION
# node set 10, no fixed directions; velocity along z from curve 5, scale -1
    1,   10,    0,    0,    0,    0,  0.0,  0.0
    1,    3,    5, -1.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*TIME
   1.0e-3
*OUTPUT
   1.0e-4, 1.0e-5, 1.0
*END
