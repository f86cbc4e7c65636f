$ The cubes of two_blocks_meet.k under a minimum time step of 0.1 ms,
$ above the critical step of the contact, so the contact adds mass to the
$ nodes it pushes while the cubes touch.
$ Two unit steel cubes 0.1 apart along z, one hexahedron each: the lower
$ cube rests, the upper one moves down at 20 m/s. They meet after 5 ms,
$ one *CONTACT of all parts with all parts (automatic stiffness, no
$ friction) pushes them apart, and the upper cube never passes into the
$ lower one: their centres stay about 1 apart or more.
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
*TIME
1.0e-2, 0.0, 1.0e-4
*OUTPUT
$ default result and history intervals; no restart dump
0, 0, 1.0
*END
