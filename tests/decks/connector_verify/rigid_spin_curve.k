$ Two rigid steel bricks of 20 x 10 x 5 mm driven by one spin curve about
$ z through *BC_MOTION (a velocity curve: 0 at t = 0, 1000 rad/s at 1 ms,
$ 400 rad/s at 2 ms), 2000 steps of 1 us. Part 1 turns about its own
$ centre; part 2, centred at (0.1, 0, 0), turns about the z axis of
$ coordinate system 2 through (0.05, 0, 0), so its centre runs on the
$ circle of radius 0.05 about that axis. Nothing else acts on them: every
$ other degree of freedom stays at rest. Rows every 10 us; nodes 1 and 7
$ (part 1) and 11 and 17 (part 2) in "node.out".
*NODE
    1, -0.010, -0.005, -0.0025
    2,  0.010, -0.005, -0.0025
    3,  0.010,  0.005, -0.0025
    4, -0.010,  0.005, -0.0025
    5, -0.010, -0.005,  0.0025
    6,  0.010, -0.005,  0.0025
    7,  0.010,  0.005,  0.0025
    8, -0.010,  0.005,  0.0025
   11,  0.090, -0.005, -0.0025
   12,  0.110, -0.005, -0.0025
   13,  0.110,  0.005, -0.0025
   14,  0.090,  0.005, -0.0025
   15,  0.090, -0.005,  0.0025
   16,  0.110, -0.005,  0.0025
   17,  0.110,  0.005,  0.0025
   18,  0.090,  0.005,  0.0025
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
    2,    2, 11, 12, 13, 14, 15, 16, 17, 18
*PART
"About its centre"
    1,    1
*PART
"About an offset axis"
    2,    1
*MAT_RIGID
"Steel"
    1, 7850.0, 2.1e11, 0.3
*CURVE
"Spin"
    7
    0.0, 0.0
    1.0e-3, 1000.0
    2.0e-3, 400.0
$ part 1: spin about z (what 1 = velocity, direction 6 = about z, curve 7)
*BC_MOTION
    6,    1,    0,    0,    0,    0,  0.0,  0.0
    1,    6,    7,  1.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
$ origin (0.05, 0, 0), axes x and y of the global frame
*COORDINATE_SYSTEM_FIXED
"Axis"
    2, 0.05, 0.0, 0.0, 0, 0
    1.0, 0.0, 0.0, 0.0, 1.0, 0.0
$ part 2: the same spin about the z axis of coordinate system 2
*BC_MOTION
    6,    2,    0,    0,    0,    2,  0.0,  0.0
    1,    6,    7,  1.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*TIME
 2.0e-3, 0.0, 0.0, 1.0e-6
*OUTPUT
 2.0e-3, 1.0e-5, 1.0
*OUTPUT_NODE
    0,    1
*OUTPUT_NODE
    0,    7
*OUTPUT_NODE
    0,   11
*OUTPUT_NODE
    0,   17
*END
