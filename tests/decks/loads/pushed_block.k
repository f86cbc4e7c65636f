# A free steel cube of 10 mm (mass 7.85 g) pushed along x by 100 N spread
# over its eight nodes by nodal mass, with 7.85 g added over all parts by
# nodal mass: the cube moves as one body with the acceleration
# F / (m + dm) = 100 / 0.0157 = 6369.43 m/s^2. Node 7's history and the
# force rows are written every microsecond.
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
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*SET_NODE
"All nodes"
    1
    1, 2, 3, 4, 5, 6, 7, 8
*CURVE
"Constant"
    5
    0.0, 1.0
    1.0, 1.0
# node set 1, force along x, curve 5, scale 100
*LOAD_FORCE
"Push"
    1,    1,    1,    5,  100.0
# command 3: all parts, 7.85 g spread by nodal mass
*ADD_MASS
"Ballast"
    3,  100,    0,  0.00785,    0
*TIME
   5.0e-5
*OUTPUT
   1.0e-5, 1.0e-6, 1.0
*OUTPUT_NODE
    0,    7
*END
