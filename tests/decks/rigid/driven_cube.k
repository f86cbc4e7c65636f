# The rigid cube of free_spinner.k (m = 7.85e-3 kg) starts spinning at
# 1000 rad/s about z. *BC_MOTION holds its x translation and its z rotation
# (curve 0: the spin about z becomes exactly 0 in the first step); a force
# of 10 N along x and one of 4 N along y act on the part. Along y the body
# is free: a = F/m. Along x the force is the reaction in "prescribed.out".
# Node 7 is in "node.out": the spin stopped before the first step leaves
# no acceleration of 1e20 behind.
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
*INITIAL_VELOCITY
  100,    0,   0.0, 0.0, 0.0,  0.0, 0.0, 1000.0
    0.005, 0.005, 0.005,  0.0, 0.0, 0.0
*CURVE
   10, 0.0, 0.0, 0, 0
                0.0                 1.0
                1.0                 1.0
*BC_MOTION
    6,    1,    1,    3,    0,    0,  0.0,  0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*LOAD_FORCE
    6,    1,    1,   10,  10.0,    0,  0.0,  0.0,    0
*LOAD_FORCE
    6,    1,    2,   10,   4.0,    0,  0.0,  0.0,    0
*TIME
 2.0e-4, 0.0, 0.0, 1.0e-6
*OUTPUT
   1.0e-4, 1.0e-5, 1.0
*OUTPUT_NODE
    0,    7
*END
