$ A block of two splitting steel hexahedra stacked along z (part 1 below,
$ part 3 above; strength far above any stress, so their copies of the
$ shared nodes at z = 1 mm stay glued and never split) moving at 10 m/s
$ along x, tied by *MERGE at x = 1 mm to a resting elastic block (part 2).
$ The tie takes part 1's nodes on that face; part 3's copies of the nodes
$ at (1 mm, y, 1 mm) are untied and move with them through the copy tie.
$ Nothing acts from outside: after the first step, in which the tie takes
$ up the block's velocity as in the same mesh without splitting, the
$ momentum and the energy balance stay as they are.
*NODE
1, 0, 0, 0
2, 0, 0, 0.001
3, 0, 0, 0.002
4, 0, 0.001, 0
5, 0, 0.001, 0.001
6, 0, 0.001, 0.002
7, 0.001, 0, 0
8, 0.001, 0, 0.001
9, 0.001, 0, 0.002
10, 0.001, 0.001, 0
11, 0.001, 0.001, 0.001
12, 0.001, 0.001, 0.002
13, 0.001, 0, 0
14, 0.001, 0, 0.001
15, 0.001, 0, 0.002
16, 0.001, 0.001, 0
17, 0.001, 0.001, 0.001
18, 0.001, 0.001, 0.002
19, 0.002, 0, 0
20, 0.002, 0, 0.001
21, 0.002, 0, 0.002
22, 0.002, 0.001, 0
23, 0.002, 0.001, 0.001
24, 0.002, 0.001, 0.002
*ELEMENT_SOLID
1, 1, 1, 7, 10, 4, 2, 8, 11, 5
2, 3, 2, 8, 11, 5, 3, 9, 12, 6
3, 2, 13, 19, 22, 16, 14, 20, 23, 17
4, 2, 14, 20, 23, 17, 15, 21, 24, 18
*PART
1, 5
2, 6
3, 5
*MAT_JC
"steel"
    5, 7850.0, 2.0e11, 0.3, 5, 0, 0, 0
    3e8, 0, 1, 0, 0, 300, 1800, 1
*MAT_ELASTIC
"steel"
    6, 7850.0, 2.0e11, 0.3
*PROP_DAMAGE_CL_ANISOTROPIC
"strong, splitting by strain"
    5, 2, 0, 0, 0
    1e17, 1e17, 1e17, 0
*MERGE
    6,    1,    6,    2,  0.0,    0,    0,    0
*INITIAL_VELOCITY
    6,    1, 10.0, 0.0, 0.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  0.0, 0.0, 0.0
*INITIAL_VELOCITY
    6,    3, 10.0, 0.0, 0.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  0.0, 0.0, 0.0
*TIME
2.0e-6
*OUTPUT
1.0, 1.0e-7, 1.0
*END
