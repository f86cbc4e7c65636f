$ Higher-order elements whose extra nodes the deck leaves 0: a unit
$ quadratic tetrahedron (part 1) and a unit cubic hexahedron beside it
$ (part 2), density 1000. The set-up creates and places the 6 edge nodes of
$ the tetrahedron and the 56 edge, face and interior nodes of the
$ hexahedron; placed where they belong, the parts weigh 1000/6 and 1000.
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 0.0, 1.0, 0.0
4, 0.0, 0.0, 1.0
11, 2.0, 0.0, 0.0
12, 3.0, 0.0, 0.0
13, 3.0, 1.0, 0.0
14, 2.0, 1.0, 0.0
15, 2.0, 0.0, 1.0
16, 3.0, 0.0, 1.0
17, 3.0, 1.0, 1.0
18, 2.0, 1.0, 1.0
*ELEMENT_QTET
1, 1
1, 2, 3, 4, 0, 0, 0, 0, 0, 0
*ELEMENT_CHEX
2, 2
11, 12, 13, 14, 15, 16, 17, 18, 0, 0
0, 0, 0, 0, 0, 0, 0, 0, 0, 0
0, 0, 0, 0, 0, 0, 0, 0, 0, 0
0, 0, 0, 0, 0, 0, 0, 0, 0, 0
0, 0, 0, 0, 0, 0, 0, 0, 0, 0
0, 0, 0, 0, 0, 0, 0, 0, 0, 0
0, 0, 0, 0
*PART
"Quadratic tetrahedron"
1, 1
*PART
"Cubic hexahedron"
2, 1
*MAT_ELASTIC
1, 1000.0, 2.1e11, 0.3
*TIME
1e-3
*END
