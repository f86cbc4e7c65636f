$ Old-style solids: a tetrahedron written as a hexahedron with N5-N8 = N4,
$ a six-node prism, a full hexahedron, and one card whose nodes are on
$ the next line.
*ELEMENT_SOLID
       1       1      11      12      13      14      14      14      14      14
2, 1, 21, 22, 23, 24, 25, 26
3, 1, 31, 32, 33, 34, 35, 36, 37, 38
4, 1
41, 42, 43, 44, 45, 46, 47, 48
