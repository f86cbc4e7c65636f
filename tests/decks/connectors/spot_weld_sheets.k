# Two steel sheets of 10 x 10 x 1 mm (0.785 g each, one hexahedron each),
# 0.2 mm apart along z, joined by one spot weld at their centre. The weld
# (h 1.5 mm, tol 0: 0.3 mm) joins a point of each facing face (face
# coupling) with rest length 0.2 mm: stiffness 1e7 N/m, mass 0.01 g,
# failure forces 20 N and energies 0.1 mJ, so it softens from 20 N at an
# opening of 2 um to 0 at 2 W / F = 10 um. The sheets fly apart at 1 m/s
# each (0.785 mJ): the weld breaks, having dissipated 0.1 mJ.
*NODE
    1,  0.00, 0.00, 0.0000
    2,  0.01, 0.00, 0.0000
    3,  0.01, 0.01, 0.0000
    4,  0.00, 0.01, 0.0000
    5,  0.00, 0.00, 0.0010
    6,  0.01, 0.00, 0.0010
    7,  0.01, 0.01, 0.0010
    8,  0.00, 0.01, 0.0010
    9,  0.00, 0.00, 0.0012
   10,  0.01, 0.00, 0.0012
   11,  0.01, 0.01, 0.0012
   12,  0.00, 0.01, 0.0012
   13,  0.00, 0.00, 0.0022
   14,  0.01, 0.00, 0.0022
   15,  0.01, 0.01, 0.0022
   16,  0.00, 0.01, 0.0022
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
    2,    2,  9,10,11,12,13,14,15,16
*PART
"Lower sheet"
    1,    1
*PART
"Upper sheet"
    2,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*SET_NODE
# the nodes of both sheets
    3
    1, 2, 3, 4, 5, 6, 7, 8
    9, 10, 11, 12, 13, 14, 15, 16
*TABLE
# weld ID, x, y, z
    4,    4,    0
    11, 0.005, 0.005, 0.0011
*CONNECTOR_SPOT_WELD
"centre weld"
    5
    1,    3,    4,  0.0,  0.0,  0.0
  0.002, 0.0015, 1.0e-5, 1.0e7, 20.0, 20.0, 1.0e-4, 1.0e-4
*INITIAL_VELOCITY
# part 1 down, part 2 up
    6,    1,   0.0, 0.0, -1.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  0.0, 0.0, 0.0
*INITIAL_VELOCITY
    6,    2,   0.0, 0.0, 1.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  0.0, 0.0, 0.0
*TIME
   2.0e-5
*OUTPUT
   1.0e-5, 5.0e-7, 1.0
*END
