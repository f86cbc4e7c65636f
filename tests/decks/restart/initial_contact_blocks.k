$ Restart of a *CONTACT run seeded by *INITIAL_CONTACT: two unit steel
$ cubes 0.1 apart along z, the upper one moving down at 20 m/s, meet after
$ 5 ms under one *CONTACT of all parts with all parts. The contact points
$ of the cubes' facing sides are seeded from a state deck of the same run
$ (written at 5.3 ms). Restart dumps every 3 ms (before and during the
$ contact); node 15 (upper cube, top corner) in the history rows.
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
11, 0.0, 0.0, 1.1
12, 1.0, 0.0, 1.1
13, 1.0, 1.0, 1.1
14, 0.0, 1.0, 1.1
15, 0.0, 0.0, 2.1
16, 1.0, 0.0, 2.1
17, 1.0, 1.0, 2.1
18, 0.0, 1.0, 2.1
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
*CONTACT
"Cubes"
1
100, 0, 100, 0, 0.0, 0.0, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0
0, 0, 0, 0.0, 0, 0
$ point, face (3 nodes), touched face (3 nodes), penetration, force
*INITIAL_CONTACT
   1       6       7       5      12      11      13  0.1778E-02  0.0000E+00  0.0000E+00  0.0000E+00
   2       6       7       5      12      11      13  0.1778E-02  0.0000E+00  0.0000E+00  0.0000E+00
   3       6       7       5      12      11      13  0.1778E-02  0.0000E+00  0.0000E+00  0.0000E+00
   4       6       7       5      12      11      13  0.1778E-02  0.0000E+00  0.0000E+00  0.0000E+00
   5       6       7       5      12      11      13  0.1778E-02  0.0000E+00  0.0000E+00  0.0000E+00
   6       6       7       5      12      11      13  0.1778E-02  0.0000E+00  0.0000E+00  0.0000E+00
   1       8       5       7      14      13      11  0.1778E-02  0.0000E+00  0.0000E+00  0.0000E+00
   2       8       5       7      14      13      11  0.1778E-02  0.0000E+00  0.0000E+00  0.0000E+00
   3       8       5       7      14      13      11  0.1778E-02  0.0000E+00  0.0000E+00  0.0000E+00
   1      14      13      11       8       5       7  0.1778E-02  0.0000E+00  0.0000E+00  0.0000E+00
   2      14      13      11       8       5       7  0.1778E-02  0.0000E+00  0.0000E+00  0.0000E+00
   3      14      13      11       8       5       7  0.1778E-02  0.0000E+00  0.0000E+00  0.0000E+00
   4      14      13      11       8       5       7  0.1778E-02  0.0000E+00  0.0000E+00  0.0000E+00
   5      14      13      11       8       5       7  0.1778E-02  0.0000E+00  0.0000E+00  0.0000E+00
   6      14      13      11       8       5       7  0.1778E-02  0.0000E+00  0.0000E+00  0.0000E+00
   1      12      11      13       6       7       5  0.1778E-02  0.0000E+00  0.0000E+00  0.0000E+00
   2      12      11      13       6       7       5  0.1778E-02  0.0000E+00  0.0000E+00  0.0000E+00
   3      12      11      13       6       7       5  0.1778E-02  0.0000E+00  0.0000E+00  0.0000E+00
*TIME
1.0e-2
*OUTPUT
$ result states every ms, history rows every 0.1 ms, restart dumps every 3 ms
1.0e-3, 1.0e-4, 3.0e-3
*OUTPUT_NODE
0, 15
*END
