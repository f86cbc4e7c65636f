# One linear hexahedron of metal at rest (1 mm cube, material 1, yield
# stress 1 GPa), its element history written at every step; a state output
# of all parts at the end.
*NODE
1, 0.0, 0.0, 0.0
2, 0.001, 0.0, 0.0
3, 0.001, 0.001, 0.0
4, 0.0, 0.001, 0.0
5, 0.0, 0.0, 0.001
6, 0.001, 0.0, 0.001
7, 0.001, 0.001, 0.001
8, 0.0, 0.001, 0.001
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*PART
"Cube"
1, 1
*MAT_METAL
"Steel"
1, 7850.0, 2.1e11, 0.3, 0, 0, 0, 0
9, 0.0, 0.0
*CURVE
9
0.0, 1.0e9
1.0, 1.0e9
*TIME
1.0e-7
*OUTPUT_ELEMENT
4, 1
*OUTPUT
1.0e-7, 1.0e-7, 0
0, 0, 100
