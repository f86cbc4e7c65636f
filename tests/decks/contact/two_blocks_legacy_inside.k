$ Two unit steel cubes at rest, one hexahedron each, the upper one started
$ 0.1 mm inside the lower (its bottom face at z = 0.9999): one
$ *CONTACT_LEGACY interface, upper cube slave, lower cube master (relative
$ penalty, default damping, no friction) pushes them apart. The spring that
$ comes on already compressed gives out energy it never took in; nothing
$ else acts on the cubes.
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
11, 0.0, 0.0, 0.9999
12, 1.0, 0.0, 0.9999
13, 1.0, 1.0, 0.9999
14, 0.0, 1.0, 0.9999
15, 0.0, 0.0, 1.9999
16, 1.0, 0.0, 1.9999
17, 1.0, 1.0, 1.9999
18, 0.0, 1.0, 1.9999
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
*CONTACT_LEGACY
"Cubes"
1
6, 2, 6, 1, 0.0, 0.0, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0, 0
0, 0, 0
*TIME
2.0e-3
*OUTPUT
$ a history row every step; no restart dump
2.0e-3, 1.0e-12, 1.0
*END
