$ Two unit cubes 0.1 apart: friction from function 8, wear from curve 7
$ (first wear function), thermal function 8.
*INCLUDE
two_cubes_base.inc
*CURVE
7
0.0, 0.0
1.0, 1.0
*FUNCTION
8
0.1
*CONTACT
4
6, 1, 6, 2, crv(8), 1.0e9, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0
7, 0, 8, 0.0, 0, 0
*END
