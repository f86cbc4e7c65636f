$ Two unit cubes that share one edge (nodes 3 and 7) and nothing else: at
$ that edge the side faces of the two cubes face each other, so the corner
$ points of those faces next to it are sharp corners.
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
12, 2.0, 1.0, 0.0
13, 2.0, 2.0, 0.0
14, 1.0, 2.0, 0.0
16, 2.0, 1.0, 1.0
17, 2.0, 2.0, 1.0
18, 1.0, 2.0, 1.0
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 1, 3, 12, 13, 14, 7, 16, 17, 18
*PART
"Cubes"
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
