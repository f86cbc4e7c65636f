# The rigid cube of free_spinner.k sits with its bottom face on the
# symmetry plane z = 0 and starts with the velocity (1, 2, 3) m/s and the
# spin (100, 200, 300) rad/s: on one plane it slides in the plane and turns
# about its normal only, so its velocity becomes (1, 2, 0) and its spin
# (0, 0, 300) in the first step and stay so.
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
  100,    0,   1.0, 2.0, 3.0,  100.0, 200.0, 300.0
    0.005, 0.005, 0.005,  0.0, 0.0, 0.0
*BC_SYMMETRY
    3
*TIME
 1.0e-4, 0.0, 0.0, 1.0e-6
*OUTPUT
   1.0e-4, 1.0e-5, 1.0
*END
