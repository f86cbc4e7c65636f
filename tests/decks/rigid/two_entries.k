# The rigid cube of free_spinner.k at rest, driven by four *BC_MOTION
# velocity entries on its part: along x 2 m/s from 5.5 us to 5.5 us (an
# entry whose start and end are equal acts for one step size: the step at
# 6 us) and 3 m/s from 0 to 1 (translations of one axis add: 5 m/s in that
# step, 3 m/s in the others); about z
# 100 rad/s and, in a later command, 200 rad/s over the whole run (of two
# rotations of one axis the entry read last, the earlier command, sets
# the spin: 100 rad/s).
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
*MAT_RIGID
"Steel"
    1, 7850.0, 2.1e11, 0.3
*CURVE
   10, 0.0, 0.0, 0, 0
                0.0                 1.0
                1.0                 1.0
*BC_MOTION
    6,    1,    0,    0,    0,    0,  5.5e-6,  5.5e-6
    1,    1,   10,  2.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    6,    1,    0,    0,    0,    0,  0.0,  1.0
    1,    1,   10,  3.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    6,    1,    0,    0,    0,    0,  0.0,  1.0
    1,    6,   10,  100.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    6,    1,    0,    0,    0,    0,  0.0,  1.0
    1,    6,   10,  200.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*TIME
 2.0e-5, 0.0, 0.0, 1.0e-6
*OUTPUT
   1.0e-4, 1.0e-6, 1.0
*END
