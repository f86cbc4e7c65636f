# Restart of a run with a *KWIL coordinate file: a free steel cube of 10 mm
# falling under gravity 9.81 along -z writes its nodal coordinates to
# "kwil_coords.out" every step; node 7's history at every microsecond,
# restart dumps at 20 and 40 us.
*NODE
    1,   0.00,   0.00,   0.00
    2,   0.01,   0.00,   0.00
    3,   0.01,   0.01,   0.00
    4,   0.00,   0.01,   0.00
    5,   0.00,   0.00,   0.01
    6,   0.01,   0.00,   0.01
    7,   0.01,   0.01,   0.01
    8,   0.00,   0.01,   0.01
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
*PART
"Cube"
    1,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*CURVE
"Earth"
    5
    0.0, 9.81
    1.0, 9.81
# direction z, curve 5, global axes
*LOAD_GRAVITY
"Gravity"
    3,    5,    0,    0
*KWIL
# mode 2: write the coordinates to the first file
2
kwil_coords.out
unused.txt
*TIME
   5.0e-5
*OUTPUT
# result states, history rows, restart dumps
   1.0e-5, 1.0e-6, 2.0e-5
*OUTPUT_NODE
    0,    7
*END
