# Restart of a run with *REGULARIZE: a steel bar of two hexahedra (20 x 10 x
# 10 mm) hits a wall at x = 0 at 200 m/s and yields in compression; one
# regularization entry marks the elements of part 1. Restart dumps every
# 20 us of the 60 us run.
*NODE
    1,   0.00,   0.00,   0.00,  7
    2,   0.01,   0.00,   0.00
    3,   0.01,   0.01,   0.00
    4,   0.00,   0.01,   0.00,  7
    5,   0.00,   0.00,   0.01,  7
    6,   0.01,   0.00,   0.01
    7,   0.01,   0.01,   0.01
    8,   0.00,   0.01,   0.01,  7
    9,   0.02,   0.00,   0.00
   10,   0.02,   0.01,   0.00
   11,   0.02,   0.00,   0.01
   12,   0.02,   0.01,   0.01
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
    2,    1,  2, 9,10, 3, 6,11,12, 7
*PART
"Bar"
    1,    1
*MAT_METAL
"Steel"
# id, density, Young's modulus, Poisson's ratio; yield curve 9
    1, 7850.0, 2.1e11, 0.3, 0, 0, 0, 0
    9, 0.5, 0.4
*CURVE
# yield stress [Pa] over plastic strain
    9
    0.0, 2.0e8
    1.0, 6.0e8
*INITIAL_VELOCITY
    6,    1, -200.0, 0.0, 0.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  0.0, 0.0, 0.0
*REGULARIZE
# part 1, six parameters
    6,    1, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6
*TIME
# end time, step scale 0.7 (thin mesh)
   6.0e-5, 0.7
*OUTPUT
# result states, history rows, restart dumps
   1.0e-5, 1.0e-6, 2.0e-5
*OUTPUT_NODE
    0,    9
*END
