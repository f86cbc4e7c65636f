$ Three families in one model: a block of two linear hexahedra (part 1), a
$ linear tetrahedron (part 2) and a linear prism written as a hexahedron
$ collapsed along its ridge (part 3, nodes 5 5 6 6), apart from each other.
$ Element IDs are given out of order.
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 2.0, 0.0, 0.0
4, 0.0, 1.0, 0.0
5, 1.0, 1.0, 0.0
6, 2.0, 1.0, 0.0
7, 0.0, 0.0, 1.0
8, 1.0, 0.0, 1.0
9, 2.0, 0.0, 1.0
10, 0.0, 1.0, 1.0
11, 1.0, 1.0, 1.0
12, 2.0, 1.0, 1.0
21, 5.0, 0.0, 0.0
22, 6.0, 0.0, 0.0
23, 5.0, 1.0, 0.0
24, 5.0, 0.0, 1.0
31, 8.0, 0.0, 0.0
32, 9.0, 0.0, 0.0
33, 9.0, 1.0, 0.0
34, 8.0, 1.0, 0.0
35, 8.5, 0.0, 1.0
36, 8.5, 1.0, 1.0
*ELEMENT_LHEX
20, 1, 2, 3, 6, 5, 8, 9, 12, 11
10, 1, 1, 2, 5, 4, 7, 8, 11, 10
*ELEMENT_LTET
30, 2, 21, 22, 23, 24
*ELEMENT_LPRISM
40, 3, 31, 32, 33, 34, 35, 35, 36, 36
*PART
"Block"
1, 1
*PART
"Tetrahedron"
2, 1
*PART
"Prism"
3, 1
*MAT_ELASTIC
"Steel"
1, 1000.0, 2.1e11, 0.3
*TIME
1.0e-3
*END
