# A free steel cube of 10 mm (mass 7.85 g) under gravity 9.81 along -z,
# with 7.85 g of *ADD_MASS over all parts. Gravity is asked to load the
# added mass too: the cube falls at 9.81.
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
*CURVE
"Earth"
    5
    0.0, 9.81
    1.0, 9.81
# direction z, curve 5, gravity also on added mass, global axes
*LOAD_GRAVITY
"Gravity"
    3,    5,    0,    0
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
