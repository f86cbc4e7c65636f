# A heat-affected zone initial state on a metal cube: the material history
# update writes the two values into the points' history.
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
"cube"
1, 1
*CURVE
9
0, 3e8
1, 5e8
*MAT_METAL
1, 7850, 2.1e11, 0.3, 0, 0, 0, 0
9, 0.5, 0.4
*INITIAL_STATE_HAZ
6, 1, 6, 1, 0, 0
*OUTPUT
1.0e-3, 1.0e-4, 1.0
*TIME
1.0e-3
*END
