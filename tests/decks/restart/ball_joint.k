# Two rigid steel cubes (10 mm, 1 mm apart along x) joined by a ball joint
# at the middle of the gap: translations held in x, y and z, rotations free,
# automatic stiffness. The pair starts turning as one at 200 rad/s about z
# through the joint: the joint holds the cubes together against their
# centrifugal pull, its points stay together, the momentum of the pair
# stays 0, each cube keeps its spin and the energy balance stays flat.
# A restart dump at half time.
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
  100,    0,   0.0, 0.0, 0.0,  0.0, 0.0, 200.0
    0.0105, 0.005, 0.005,  0.0, 0.0, 0.0
*COORDINATE_SYSTEM_FIXED
"Joint"
    1, 0.0105, 0.005, 0.005, 0, 0
    1.0, 0.0, 0.0, 0.0, 1.0, 0.0
*RIGID_BODY_JOINT
"Ball"
    5
    6,    1,    6,    2,    7,    0,    1,    0
    0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
    0,    0,    0,  0.0,  0.0,  0.0,    0,    0,    0
*TIME
 1.0e-3, 0.0, 0.0, 1.0e-6
*OUTPUT
   1.0e-4, 1.0e-5, 5.0e-4
*END
