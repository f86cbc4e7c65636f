# Two cubes of 10 mm of a soft elastic solid (E 210 MPa, nu 0.3, density
# 7850), cube 1 of the user-material library's slot 1, cube 2 of its slot
# 2, both of which implement the small-strain elastic law; slot 2 reads c16
# as a curve ID. Each cube is stretched slowly along x: its faces x = 0,
# y = 0 and z = 0 are held normal to themselves, its face x + 10 mm is
# pulled at 0.5 m/s after a ramp of 0.2 ms, so that it is in uniaxial
# tension. Replacing both material keywords by *MAT_ELASTIC gives the
# built-in law.
*NODE
    1,   0.00,   0.00,   0.00
    2,   0.01,   0.00,   0.00
    3,   0.01,   0.01,   0.00
    4,   0.00,   0.01,   0.00
    5,   0.00,   0.00,   0.01
    6,   0.01,   0.00,   0.01
    7,   0.01,   0.01,   0.01
    8,   0.00,   0.01,   0.01
   11,   0.05,   0.00,   0.00
   12,   0.06,   0.00,   0.00
   13,   0.06,   0.01,   0.00
   14,   0.05,   0.01,   0.00
   15,   0.05,   0.00,   0.01
   16,   0.06,   0.00,   0.01
   17,   0.06,   0.01,   0.01
   18,   0.05,   0.01,   0.01
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
    2,    2, 11,12,13,14,15,16,17,18
*PART
"Slot one"
    1,    1
*PART
"Slot two"
    2,    2
*MAT_USER_1
"Elastic one"
    1, 7850.0, 2.1e8, 0.3
# c1 to c8, then c9 to c16: c16 is the curve that the library's slot 2
# asks for
*MAT_USER_2
"Elastic two"
    2, 7850.0, 2.1e8, 0.3
    0.0,  0.0,  0.0,  0.0,  0.0,  0.0,  0.0,  0.0
    0.0,  0.0,  0.0,  0.0,  0.0,  0.0,  0.0,    6
*CURVE
"Unused by the law"
    6
    0.0, 1.0
    1.0, 1.0
*CURVE
# pull velocity [m/s] over time [s]
    5
    0.0,    0.0
    2.0e-4, 0.5
    1.0,    0.5
*SET_NODE
# the faces x = 0, y = 0, z = 0 and x = 10 mm of each cube (x + 50 mm for
# cube 2)
   10
    1, 4, 5, 8, 11, 14, 15, 18
*SET_NODE
   20
    1, 2, 5, 6, 11, 12, 15, 16
*SET_NODE
   30
    1, 2, 3, 4, 11, 12, 13, 14
*SET_NODE
   40
    2, 3, 6, 7, 12, 13, 16, 17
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
*OUTPUT_ELEMENT
    4,    1
    4,    2
*END
