# Half of a steel bar stretched along x (x from 0 to 10 mm) on the symmetry
# plane x = 0; the initial velocity is 1000/s times x. The step is held at
# 0.5 us so that the half and the whole bar (full_bar.k) step alike.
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
"Bar"
    1,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*INITIAL_VELOCITY
  100,    0,   0.0, 0.0, 0.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  1000.0, 0.0, 0.0
*BC_SYMMETRY
    1, 0, 0, 0, 0.0
*TIME
   5.0e-5, 0.9, 0.0, 5.0e-7
*OUTPUT
   1.0e-5, 1.0e-6, 1.0
*OUTPUT_NODE
    0,    7
*END
