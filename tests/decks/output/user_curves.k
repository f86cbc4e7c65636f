# One linear hexahedron and a user curve file "force" (file ID 12): the time
# as abscissa, then curve 7 (2 + 3 t) and function 8 (10 t).
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 1.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*PART
"Cube"
1, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*CURVE
7
0, 2
1, 5
*FUNCTION
8
10*t
*OUTPUT_USER
"force"
12, "time", 0, 3
"load", 7, 10
"work", 8, 0
*OUTPUT
# default result and history intervals; no restart dump
0, 0, 1.0
*TIME
1.0e-3
*END
