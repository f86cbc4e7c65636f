# The whole steel bar of half_bar.k (x from -10 to 10 mm), stretched along x
# with the initial velocity 1000/s times x, the step held at 0.5 us.
*NODE
    1,   0.00,   0.00,   0.00
    2,   0.01,   0.00,   0.00
    3,   0.01,   0.01,   0.00
    4,   0.00,   0.01,   0.00
    5,   0.00,   0.00,   0.01
    6,   0.01,   0.00,   0.01
    7,   0.01,   0.01,   0.01
    8,   0.00,   0.01,   0.01
   11,  -0.01,   0.00,   0.00
   14,  -0.01,   0.01,   0.00
   15,  -0.01,   0.00,   0.01
   18,  -0.01,   0.01,   0.01
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
    2,    1, 11, 1, 4,14,15, 5, 8,18
*PART
"Bar"
    1,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*INITIAL_VELOCITY
  100,    0,   0.0, 0.0, 0.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  1000.0, 0.0, 0.0
*TIME
   5.0e-5, 0.9, 0.0, 5.0e-7
*OUTPUT
   1.0e-5, 1.0e-6, 1.0
*OUTPUT_NODE
    0,    7
*END
