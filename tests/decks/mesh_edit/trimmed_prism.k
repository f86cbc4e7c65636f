$ A cubic prism (triangles 1-2-5 at z = 0 and 4-3-6 at z = 1, quadrilateral
$ face 1-2-3-4 at x = 0, ridge 5-6 at x = 1) beside a cubic hexahedron
$ (x -1..0) that holds the seed node 7, all in part 1, moving along z at
$ 0.5 m/s. At 10 ms the plane x = 0.8 swept along z cuts the prism: its
$ four quadrilateral corners are on the seed side, so it keeps its material
$ and its ridge moves onto the plane; the volume goes from 1.5 to 1.4.
*NODE
1, 0.0, 0.0, 0.0
2, 0.0, 1.0, 0.0
3, 0.0, 1.0, 1.0
4, 0.0, 0.0, 1.0
5, 1.0, 0.5, 0.0
6, 1.0, 0.5, 1.0
7, -1.0, 0.0, 0.0
8, -1.0, 1.0, 0.0
9, -1.0, 0.0, 1.0
10, -1.0, 1.0, 1.0
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 5, 6, 6
2, 1, 7, 1, 2, 8, 9, 4, 3, 10
*CHANGE_P-ORDER
6, 1, 3
*PART
"Hexahedron and prism"
1, 1
*MAT_ELASTIC
"Soft"
1, 1000.0, 1.0e9, 0.0
*INITIAL_VELOCITY
100, 0, 0.0, 0.0, 0.5, 0.0, 0.0, 0.0
0.0, 0.0, 0.0, 0.0, 0.0, 0.0
*TRIM
6, 1, 7, 0.01, 0.0, 0.0, 1.0
0.8, -1.0, 0.0
0.8, 2.0, 0.0
*TIME
0.02, 0.9, 0.0, 4.0e-4
*OUTPUT
1.0, 1.0e-3, 0.008
*OUTPUT_NODE
0, 5
*OUTPUT_NODE
0, 6
*OUTPUT_NODE
0, 1
*END
