$ One unit hexahedron raised to cubic order (64 nodes): six bicubic faces
$ of 18 contact faces each, every part against every part.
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
*CHANGE_P-ORDER
6, 1, 3
*PART
"Cube"
1, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*TIME
1.0e-3
*CONTACT
1
100, 0, 100, 0, 0.0, 1.0e9, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0
0, 0, 0, 0.0, 0, 0
*END
