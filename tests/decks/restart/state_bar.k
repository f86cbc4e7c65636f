# A steel bar of two hexahedra (20 x 10 x 10 mm) that hits a wall at x = 0
# at 200 m/s: the nodes on the wall are held, the bar yields in
# compression. A state output (part 1) at the restart dump at 10 us and at
# the end of the 20 us run; a history row every step.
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
*TIME
   2.0e-5, 0.7
*OUTPUT
# result states, history rows, dumps; the state files hold part 1
   1.0e-5, 1.0e-8, 1.0e-5
   0, 0, 6, 1
*OUTPUT_NODE
    0,    9
*OUTPUT_ELEMENT
    4,    2
*END
