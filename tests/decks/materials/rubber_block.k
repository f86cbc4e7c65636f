# A Mooney-Rivlin rubber cube of 10 mm (C1 0.4 MPa, C2 0.1 MPa, bulk modulus
# 100 MPa) stretched slowly along x: the faces x = 0, y = 0 and z = 0 are
# held normal to themselves (an eighth of a larger block), the face x = 10 mm
# is pulled at 0.5 m/s after a ramp of 0.2 ms. At 2.2 ms the stretch is
# about 1.105 and the block is in uniaxial tension.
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
"Block"
    1,    1
*MAT_MOONEY_RIVLIN
"Rubber"
# id, density, bulk modulus, then C1, C2 on the second line
    1, 1000.0, 1.0e8
    0.4e6, 0.1e6
*CURVE
# pull velocity [m/s] over time [s]
    5
    0.0,    0.0
    2.0e-4, 0.5
    1.0,    0.5
*SET_NODE
# the faces x = 0, y = 0, z = 0 and x = 10 mm
   10
    1, 4, 5, 8
*SET_NODE
   20
    1, 2, 5, 6
*SET_NODE
   30
    1, 2, 3, 4
*SET_NODE
   40
    2, 3, 6, 7
*BC_MOTION
    1,   10,    1,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   20,    2,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   30,    3,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   40,    0,    0,    0,    0,   0.0,   0.0
    1,    1,    5,  1.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*TIME
   2.2e-3
*OUTPUT
   1.0e-3, 1.0e-4, 1.0
# the free corner node 7 and element 1
*OUTPUT_NODE
    0,    7
*OUTPUT_ELEMENT
    4,    1
*END
