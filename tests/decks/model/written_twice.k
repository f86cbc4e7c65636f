$ The two blocks of placed_twice.k written out by hand at their places:
$ nodes 1-12 at x + 1, nodes 101-112 at (-y, x + 1, z), and the velocity
$ field of the include placed with each block: the second block's
$ translation, origin and stretch axis turned by 90 degrees about z.
*NODE
1, 1, 0, 0
2, 1.25, 0, 0
3, 1.5, 0, 0
4, 1, 0.25, 0
5, 1.25, 0.25, 0
6, 1.5, 0.25, 0
7, 1, 0, 0.25
8, 1.25, 0, 0.25
9, 1.5, 0, 0.25
10, 1, 0.25, 0.25
11, 1.25, 0.25, 0.25
12, 1.5, 0.25, 0.25
101, 0, 1, 0
102, 0, 1.25, 0
103, 0, 1.5, 0
104, -0.25, 1, 0
105, -0.25, 1.25, 0
106, -0.25, 1.5, 0
107, 0, 1, 0.25
108, 0, 1.25, 0.25
109, 0, 1.5, 0.25
110, -0.25, 1, 0.25
111, -0.25, 1.25, 0.25
112, -0.25, 1.5, 0.25
*ELEMENT_SOLID
1, 1, 1, 2, 5, 4, 7, 8, 11, 10
2, 1, 2, 3, 6, 5, 8, 9, 12, 11
101, 2, 101, 102, 105, 104, 107, 108, 111, 110
102, 2, 102, 103, 106, 105, 108, 109, 112, 111
*INITIAL_VELOCITY
6, 1, 1.0, 2.0, 0.0, 0.0, 0.0, 50.0
1.25, 0.125, 0.125, 10.0, 0.0, 0.0
*INITIAL_VELOCITY
6, 2, -2.0, 1.0, 0.0, 0.0, 0.0, 50.0
-0.125, 1.25, 0.125, 0.0, 10.0, 0.0
*PART
"Right"
1, 1
*PART
"Upper"
2, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*INITIAL_VELOCITY
$ all parts spin at 100 rad/s about the z-axis through the origin
100, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 100.0
0.0, 0.0, 0.0, 0.0, 0.0, 0.0
*TIME
1.0e-3
*OUTPUT
1.0e-3, 1.0e-4, 1.0
*OUTPUT_NODE
0, 12
*OUTPUT_NODE
0, 112
*END
