# Material directions in the result database: element 10 of a metal part
# (its type keeps three material directions per point) gets the frame of
# the vectors a = (1, 1, 0) and b = (0, 0, 1); element 20 of an elastic
# part keeps none.
*NODE
1, 0.0, 0.0, 0.0
2, 0.1, 0.0, 0.0
3, 0.1, 0.1, 0.0
4, 0.0, 0.1, 0.0
5, 0.0, 0.0, 0.1
6, 0.1, 0.0, 0.1
7, 0.1, 0.1, 0.1
8, 0.0, 0.1, 0.1
9, 0.2, 0.0, 0.0
10, 0.2, 0.1, 0.0
11, 0.2, 0.0, 0.1
12, 0.2, 0.1, 0.1
*ELEMENT_SOLID
10, 1, 1, 2, 3, 4, 5, 6, 7, 8
20, 2, 2, 9, 10, 3, 6, 11, 12, 7
*PART
"metal"
1, 1
*PART
"elastic"
2, 2
*CURVE
9
0, 3e8
1, 5e8
*MAT_METAL
"steel"
1, 7850, 2.1e11, 0.3, 0, 0, 0, 0
9, 0.5, 0.4
*MAT_ELASTIC
"soft"
2, 7850.0, 2.1e11, 0.3
*INITIAL_MATERIAL_DIRECTION_VECTOR
# command ID, entity type 6 (part), part 1, ..., variant 2 (vector)
1, 6, 1, 0, 0, 0, 0, 2
# a, then b
1, 1, 0, 0, 0, 1, 0, 0
*TIME
1.0e-6
*OUTPUT
5.0e-7, 5.0e-7, 1.0
*END
