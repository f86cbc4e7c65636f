# A free steel cube of 10 mm under a centrifugal load about the global x
# axis at 100 rad/s. Each node carries an eighth of the element mass and
# gets an eighth of the element's load, so node 7 at (10, 10, 10) mm
# starts with the acceleration omega^2 r = 100 m/s^2 along y and along z.
*NODE
    1,   0.00,   0.00,   0.00
    2,   0.01,   0.00,   0.00
    3,   0.01,   0.01,   0.00
    4,   0.00,   0.01,   0.00
    5,   0.00,   0.00,   0.01
    6,   0.01,   0.00,   0.01
    7,   0.01,   0.01,   0.01
    8,   0.00,   0.01,   0.01
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
*PART
"Cube"
    1,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*CURVE
"Spin"
    5
    0.0, 100.0
    1.0, 100.0
*COORDINATE_SYSTEM_FIXED
"Axis"
 4, 0.0, 0.0, 0.0, 0, 0
 1.0, 0.0, 0.0, 0.0, 1.0, 0.0
# part 1, curve 5, system 4, from time 0 without end
*LOAD_CENTRIFUGAL
"Spin"
    6,    1,    5,    4,  0.0,  0.0,    0
*TIME
   1.0e-5
*OUTPUT
   1.0e-5, 1.0e-6, 1.0
*OUTPUT_NODE
    0,    7
*END
