$ Restart of a *CONTACT_LEGACY run seeded by *INITIAL_CONTACT_LEGACY: two
$ unit steel cubes, the upper one 0.002 into the lower one and moving down
$ at 20 m/s; one interface (upper cube slave, lower cube master, friction
$ 0.5, absolute penalty). The upper cube's bottom nodes start on the lower
$ cube's top face with a sticking displacement of 1e-4 along x, which
$ pushes them sideways. Restart dumps every 3 ms; node 15 (upper cube, top
$ corner) in the history rows.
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
11, 0.0, 0.0, 0.998
12, 1.0, 0.0, 0.998
13, 1.0, 1.0, 0.998
14, 0.0, 1.0, 0.998
15, 0.0, 0.0, 1.998
16, 1.0, 0.0, 1.998
17, 1.0, 1.0, 1.998
18, 0.0, 1.0, 1.998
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
"Cubes"
1
6, 2, 6, 1, 0.5, -1.0e9, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0, 0
0, 0, 0
$ slave node, master face corners, gap, sticking displacement
*INITIAL_CONTACT_LEGACY
11, 5, 6, 7, 8, -0.002, 1.0e-4, 0.0, 0.0
12, 5, 6, 7, 8, -0.002, 1.0e-4, 0.0, 0.0
13, 5, 6, 7, 8, -0.002, 1.0e-4, 0.0, 0.0
14, 5, 6, 7, 8, -0.002, 1.0e-4, 0.0, 0.0
*TIME
1.0e-2
*OUTPUT
$ result states every ms, history rows every 0.1 ms, restart dumps every 3 ms
1.0e-3, 1.0e-4, 3.0e-3
*OUTPUT_NODE
0, 15
*END
