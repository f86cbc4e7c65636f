$ A block of four unit cubes along x (elements 1-4, part 1) raised to cubic
$ order, and one linear unit cube (element 5, part 2) beside it on the far
$ side, at x 3..4, y 3..4. Soft elastic material (rho 1000, E 1 GPa,
$ Poisson's ratio 0). Everything moves along z at 0.5 m/s and stretches in
$ y at 0.5 1/s, so no node moves along x. At 10 ms the trim line, the plane
$ x = 1.8 swept along z, cuts part 1 with the seed node 1 at the origin:
$ element 2 keeps its material and its far corners go onto the plane,
$ elements 3 and 4 are cut off; part 2 is not trimmed and stays. The step
$ is held at 0.4 ms (below the critical step before and after the cut), so
$ runs with and without the trim write their rows at the same times.
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 2.0, 0.0, 0.0
4, 3.0, 0.0, 0.0
5, 4.0, 0.0, 0.0
6, 0.0, 1.0, 0.0
7, 1.0, 1.0, 0.0
8, 2.0, 1.0, 0.0
9, 3.0, 1.0, 0.0
10, 4.0, 1.0, 0.0
11, 0.0, 0.0, 1.0
12, 1.0, 0.0, 1.0
13, 2.0, 0.0, 1.0
14, 3.0, 0.0, 1.0
15, 4.0, 0.0, 1.0
16, 0.0, 1.0, 1.0
17, 1.0, 1.0, 1.0
18, 2.0, 1.0, 1.0
19, 3.0, 1.0, 1.0
20, 4.0, 1.0, 1.0
101, 3.0, 3.0, 0.0
102, 4.0, 3.0, 0.0
103, 4.0, 4.0, 0.0
104, 3.0, 4.0, 0.0
105, 3.0, 3.0, 1.0
106, 4.0, 3.0, 1.0
107, 4.0, 4.0, 1.0
108, 3.0, 4.0, 1.0
*ELEMENT_SOLID
1, 1, 1, 2, 7, 6, 11, 12, 17, 16
2, 1, 2, 3, 8, 7, 12, 13, 18, 17
3, 1, 3, 4, 9, 8, 13, 14, 19, 18
4, 1, 4, 5, 10, 9, 14, 15, 20, 19
5, 2, 101, 102, 103, 104, 105, 106, 107, 108
*CHANGE_P-ORDER
6, 1, 3
*PART
"Trimmed block"
1, 1
*PART
"Linear cube"
2, 1
*MAT_ELASTIC
"Soft"
1, 1000.0, 1.0e9, 0.0
*INITIAL_VELOCITY
100, 0, 0.0, 0.0, 0.5, 0.0, 0.0, 0.0
0.0, 0.0, 0.0, 0.0, 0.5, 0.0
*TRIM
6, 1, 1, 0.01, 0.0, 0.0, 1.0
1.8, -1.0, 0.0
1.8, 2.0, 0.0
*TIME
0.02, 0.9, 0.0, 4.0e-4
*OUTPUT
1.0, 1.0e-3, 0.008
*OUTPUT_NODE
0, 1
*OUTPUT_NODE
0, 2
*OUTPUT_NODE
0, 3
*OUTPUT_NODE
0, 4
*OUTPUT_NODE
0, 5
*OUTPUT_NODE
0, 6
*OUTPUT_NODE
0, 7
*OUTPUT_NODE
0, 8
*OUTPUT_NODE
0, 9
*OUTPUT_NODE
0, 10
*OUTPUT_NODE
0, 11
*OUTPUT_NODE
0, 12
*OUTPUT_NODE
0, 13
*OUTPUT_NODE
0, 14
*OUTPUT_NODE
0, 15
*OUTPUT_NODE
0, 16
*OUTPUT_NODE
0, 17
*OUTPUT_NODE
0, 18
*OUTPUT_NODE
0, 19
*OUTPUT_NODE
0, 20
*OUTPUT_NODE
0, 101
*OUTPUT_NODE
0, 102
*OUTPUT_NODE
0, 103
*OUTPUT_NODE
0, 104
*OUTPUT_NODE
0, 105
*OUTPUT_NODE
0, 106
*OUTPUT_NODE
0, 107
*OUTPUT_NODE
0, 108
*END
