# Two titled coordinate systems on the one-element cube: the run report lists
# both, each under its own title (the second entry's text is found after the
# first entry's title and fields).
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
*INITIAL_VELOCITY
  100,    0,   10.0, 0.0, 0.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  0.0, 0.0, 0.0
*COORDINATE_SYSTEM_FIXED
"Frame one"
 1, 0.0, 0.0, 0.0, 0, 0
 1.0, 0.0, 0.0, 0.0, 1.0, 0.0
*COORDINATE_SYSTEM_FIXED
"Frame two"
 2, 1.0, 0.0, 0.0, 0, 0
 0.0, 1.0, 0.0, -1.0, 0.0, 0.0
*TIME
   1.0e-4
*OUTPUT
   1.0e-5, 1.0e-6, 1.0
*OUTPUT_NODE
    0,    7
*END
