# The free steel cube of free_cube.k spinning at 1000 rad/s about the z-axis
# through its centre, for about 1000 steps: its kinetic energy (the corner
# masses at 7.07 mm from the axis: 0.19625 J) plus its internal energy stays
# constant. Energy rows every 10 us; no restart dump.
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
  100,    0,   0.0, 0.0, 0.0,  0.0, 0.0, 1000.0
    0.005, 0.005, 0.005,  0.0, 0.0, 0.0
*TIME
 1.125e-3,
*OUTPUT
   1.0e-4, 1.0e-5, 1.0
*OUTPUT_NODE
    0,    7
*END
