$ One linear hexahedron of 1 x 1 x 2 (z): two square faces and four
$ 1:2 faces, every part against every part. The analysis type comes with
$ the run (ballistic, 902, sizes the points of a face by its sides).
*UNIT_SYSTEM
SI
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 2.0
6, 1.0, 0.0, 2.0
7, 1.0, 1.0, 2.0
8, 0.0, 1.0, 2.0
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*PART
"Brick"
1, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*TIME
1.0e-3
*INCLUDE
analysis_type.inc
*CONTACT
1
100, 0, 100, 0, 0.0, 1.0e9, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0
0, 0, 0, 0.0, 0, 0
*END
