# A 1 m cube of steel (one linear hexahedron) held at z = 0 along z and
# pressed on its top face by 1 MPa (*LOAD_PRESSURE on face set 1, its
# curve rising from 0 to 1 over the first 1 ms): a load of 1e6 N along -z
# from then on. The model has no contact, so the "Surface pressure" field
# of the result states comes from the face load alone: the nodes of the
# top face carry it, the others read 0. Steps of at most 10 us.
*UNIT_SYSTEM
SI
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 1.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*PART
"Cube"
1, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*SET_NODE
"bottom"
1
1, 2, 3, 4
*SET_FACE
"top"
1
5, 6, 7, 8
*CURVE
"Held"
6
0.0, 0.0
1.0, 0.0
*CURVE
"Ramp"
5
0.0, 0.0
1.0e-3, 1.0
1.0, 1.0
*BC_MOTION
"Bottom"
1, 1, 0, 0, 0, 0, 0.0, 0.0
1, 3, 6, 1.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
*LOAD_PRESSURE
"Press"
3, 1, 5, 1.0e6, 0.0, 0.0, 0
0, 0.0
*OUTPUT
1.0e-3, 1.0e-4
*TIME
2.0e-3, 0.9, 0, 1.0e-5
*END
