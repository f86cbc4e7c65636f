$ Two unit steel cubes turned 45 degrees so that each shows a sharp ridge
$ to the other: the lower cube's ridge runs along y at its top, the upper
$ cube's along x at its bottom, 0.1 above. The upper cube moves down at
$ 20 m/s; the ridges cross after 5 ms with no node touching a face, so only
$ the edge-to-edge contact of the interface (edge-angle threshold 10
$ degrees) stops them: their centres stay about 1.414 apart.
*UNIT_SYSTEM
SI
*NODE
1, -0.707107, -0.500000, -0.000000
2, 0.000000, -0.500000, -0.707107
3, 0.000000, 0.500000, -0.707107
4, -0.707107, 0.500000, -0.000000
5, -0.000000, -0.500000, 0.707107
6, 0.707107, -0.500000, 0.000000
7, 0.707107, 0.500000, 0.000000
8, -0.000000, 0.500000, 0.707107
11, -0.500000, -0.000000, 0.807107
12, 0.500000, -0.000000, 0.807107
13, 0.500000, 0.707107, 1.514214
14, -0.500000, 0.707107, 1.514214
15, -0.500000, -0.707107, 1.514214
16, 0.500000, -0.707107, 1.514214
17, 0.500000, 0.000000, 2.221320
18, -0.500000, 0.000000, 2.221320
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 2, 11, 12, 13, 14, 15, 16, 17, 18
*PART
"Lower cube"
1, 1
*PART
"Upper cube"
2, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
$ part 2 moves down
*INITIAL_VELOCITY
6, 2, 0.0, 0.0, -20.0, 0, 0, 0
0, 0, 0, 0, 0, 0
*CONTACT_LEGACY
"Ridges"
1
6, 2, 6, 1, 0.0, 0.0, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 10.0, 0
0, 0, 0
*TIME
1.0e-2
*OUTPUT
$ default result and history intervals; no restart dump
0, 0, 1.0
*END
