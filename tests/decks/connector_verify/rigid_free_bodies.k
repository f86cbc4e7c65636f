$ Two free rigid steel bodies, nothing acting on them, 1000 steps of 1 us.
$ Part 1, a cube of 10 mm (one hexahedron, its mass lumped at the
$ corners: an isotropic inertia), flies at (2, -1, 0.5) m/s and spins at
$ (300, -200, 1000) rad/s about its centre. Part 2, a brick of
$ 20 x 10 x 5 mm, flies at (0, 1.5, 0) m/s and spins at 900 rad/s about z,
$ its axis of largest inertia. Both keep m v and I w; their displacement
$ is v t and their rotation w t. Rows every 10 us, a restart dump at
$ half time.
*NODE
    1,   0.000,  0.000,  0.000
    2,   0.010,  0.000,  0.000
    3,   0.010,  0.010,  0.000
    4,   0.000,  0.010,  0.000
    5,   0.000,  0.000,  0.010
    6,   0.010,  0.000,  0.010
    7,   0.010,  0.010,  0.010
    8,   0.000,  0.010,  0.010
   11,   0.040,  0.000,  0.000
   12,   0.060,  0.000,  0.000
   13,   0.060,  0.010,  0.000
   14,   0.040,  0.010,  0.000
   15,   0.040,  0.000,  0.005
   16,   0.060,  0.000,  0.005
   17,   0.060,  0.010,  0.005
   18,   0.040,  0.010,  0.005
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
    2,    2, 11, 12, 13, 14, 15, 16, 17, 18
*PART
"Cube"
    1,    1
*PART
"Spinning brick"
    2,    1
*MAT_RIGID
"Steel"
    1, 7850.0, 2.1e11, 0.3
$ velocity and spin about the body's centre
*INITIAL_VELOCITY
    6,    1,   2.0, -1.0, 0.5,  300.0, -200.0, 1000.0
    0.005, 0.005, 0.005,  0.0, 0.0, 0.0
*INITIAL_VELOCITY
    6,    2,   0.0, 1.5, 0.0,  0.0, 0.0, 900.0
    0.05, 0.005, 0.0025,  0.0, 0.0, 0.0
$ end time, step scale, no mass scaling, largest step 1 us
*TIME
 1.0e-3, 0.0, 0.0, 1.0e-6
$ result states, history rows, restart dumps
*OUTPUT
 1.0e-3, 1.0e-5, 5.0e-4
*END
