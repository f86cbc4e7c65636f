$ A hexahedral block joined to a tetrahedral block through a row of
$ pyramids: two unit hexahedra side by side (part 1), a pyramid of height 1
$ on the top of each, written as old-style hexahedron cards with the apex
$ repeated (part 2), and two tetrahedra (part 3), one filling the gap
$ between the pyramids and one on the outer side of the second pyramid.
$ Volumes: 2 (hexahedra), 2/3 (pyramids), 1/3 (tetrahedra); density 1000.
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 1.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
9, 2.0, 0.0, 0.0
10, 2.0, 1.0, 0.0
11, 2.0, 0.0, 1.0
12, 2.0, 1.0, 1.0
13, 0.5, 0.5, 2.0
14, 1.5, 0.5, 2.0
15, 2.5, 0.5, 2.0
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 1, 2, 9, 10, 3, 6, 11, 12, 7
3, 2, 5, 6, 7, 8, 13, 13, 13, 13
4, 2, 6, 11, 12, 7, 14, 14, 14, 14
5, 3, 6, 7, 13, 14, 14, 14, 14, 14
6, 3, 11, 12, 14, 15, 15, 15, 15, 15
*PART
"Hexahedra"
1, 1
*PART
"Pyramids"
2, 1
*PART
"Tetrahedra"
3, 1
*MAT_ELASTIC
"Steel"
1, 1000.0, 2.1e11, 0.3
*TIME
1.0e-3
*END
