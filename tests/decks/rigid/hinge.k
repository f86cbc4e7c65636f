# A hinge about z between two rigid steel cubes: cube 1 is held by
# *BC_MOTION, cube 2 starts turning at 1000 rad/s about the vertical line
# through the joint point. Translations held, rotations about x and y
# locked, z free and without limits: cube 2 turns freely (no moment, its
# spin kept), and the joint angle follows the turn continuously past pi
# (4 rad at the end). The hinge starts with its two free axes aligned.
*NODE
    1,   0.000,  0.00,  0.00
    2,   0.010,  0.00,  0.00
    3,   0.010,  0.01,  0.00
    4,   0.000,  0.01,  0.00
    5,   0.000,  0.00,  0.01
    6,   0.010,  0.00,  0.01
    7,   0.010,  0.01,  0.01
    8,   0.000,  0.01,  0.01
   11,   0.011,  0.00,  0.00
   12,   0.021,  0.00,  0.00
   13,   0.021,  0.01,  0.00
   14,   0.011,  0.01,  0.00
   15,   0.011,  0.00,  0.01
   16,   0.021,  0.00,  0.01
   17,   0.021,  0.01,  0.01
   18,   0.011,  0.01,  0.01
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
    2,    2, 11, 12, 13, 14, 15, 16, 17, 18
*PART
"Cube 1"
    1,    1
*PART
"Cube 2"
    2,    1
*MAT_RIGID
"Steel"
    1, 7850.0, 2.1e11, 0.3
*INITIAL_VELOCITY
    6,    2,   0.0, 0.0, 0.0,  0.0, 0.0, 1000.0
    0.0105, 0.005, 0.005,  0.0, 0.0, 0.0
*BC_MOTION
    6,    1,    7,    7,    0,    0,  0.0,  0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*COORDINATE_SYSTEM_FIXED
"Joint"
    1, 0.0105, 0.005, 0.005, 0, 0
    1.0, 0.0, 0.0, 0.0, 1.0, 0.0
*RIGID_BODY_JOINT
"Hinge"
    6
    6,    1,    6,    2,    7,    4,    1,    0
    0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
    0,    0,    0,  0.0,  0.0,  0.0,    0,    0,    0
*TIME
 4.0e-3, 0.0, 0.0, 1.0e-6
*OUTPUT
   4.0e-3, 4.0e-5, 1.0
*END
