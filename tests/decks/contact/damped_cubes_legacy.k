$ Two unit steel cubes 0.1 apart along z, one hexahedron each: the lower
$ cube rests, the upper one moves down at 20 m/s and meets it after 5 ms.
$ One *CONTACT_LEGACY interface (upper cube slave) with a damping of 0.3 pushes them apart in
$ some fifteen steps. An energy row every step, a restart dump at 5.2 ms,
$ while the cubes are in contact.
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
*CONTACT_LEGACY
"Cubes"
1
6, 2, 6, 1, 0.0, 0.0, 0.0, 0.0
0, 0.3, 0, 0, 0.0, 0.0, 0.0, 0
0, 0, 0
*TIME
7.0e-3
*OUTPUT
$ result states every ms, history rows every step, a dump at 5.2 ms
1.0e-3, 1.0e-6, 5.2e-3
*END
