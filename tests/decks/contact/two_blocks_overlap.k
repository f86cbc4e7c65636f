$ Two unit cubes at rest, the upper one (part 2, slave side) starting 0.002
$ inside the lower one (part 1, master side): its four bottom nodes
$ penetrate deeper than the accepted band and are released; the report
$ lists them in the attention file.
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
*CONTACT_LEGACY
"Overlap"
3
6, 2, 6, 1, 0.0, 0.0, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0, 0
0, 0, 0
*TIME
1.0e-4
*OUTPUT
0, 0, 1.0
*END
