$ Two definitions on the same pair of parts: the first one way with a
$ negative stiffness, the second both ways; the second overwrites the
$ pair table, the faces are cut into contact faces once.
*INCLUDE
two_cubes_base.inc
*CONTACT
1
6, 1, 6, 2, 0.0, -5.0e8, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0
0, 0, 0, 0.0, 1, 0
*CONTACT
2
6, 1, 6, 2, 0.0, 5.0e8, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0
0, 0, 0, 0.0, 0, 0
*END
