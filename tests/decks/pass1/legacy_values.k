$ Old-style solids read through both passes. Cards of IDs 0 and above are
$ kept as their values after pass 1, the others as text; both must give the
$ records of the converted keywords:
$ a tetrahedron, a prism, a hexahedron, a hexahedron with a negative node
$ (read as an expression), a hexahedron in a repeat block of two cycles,
$ then a hexahedron of an included file whose transformation moves node IDs
$ by 1000, element IDs by 2000 and part IDs by 300.
*ELEMENT_SOLID
1, 1, 11, 12, 13, 14, 14, 14, 14, 14
2, 1, 21, 22, 23, 24, 25, 26
       3       1      31      32      33      34      35      36      37      38
4, 1, 41, 42, 43, -44, 45, 46, 47, 48
~repeat 2
5, 2, 51, 52, 53, 54, 55, 56, 57, 58
~end_repeat
*INCLUDE
legacy_values.inc
0.0, 0.0, 0.0, 1000, 2000, 300
*END
