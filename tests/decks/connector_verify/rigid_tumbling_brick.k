$ A free rigid steel brick of 24 x 12 x 6 mm (one hexahedron, its mass
$ lumped at the corners) centred at the origin, flying at (-3, 0, 4) m/s
$ and tumbling: its spin (300, 700, 400) rad/s lies along no principal
$ axis, so the spin turns within the body while the angular momentum
$ I w stays fixed in space. |w| = 860 rad/s turns the brick by less than
$ 0.001 rad in each of the 1000 steps of 1 us. Nodes 1, 2 and 4 (the
$ corner and its neighbours along x and y) give the brick's orientation.
$ Rows every 10 us, a restart dump at half time.
*NODE
    1,  -0.012, -0.006, -0.003
    2,   0.012, -0.006, -0.003
    3,   0.012,  0.006, -0.003
    4,  -0.012,  0.006, -0.003
    5,  -0.012, -0.006,  0.003
    6,   0.012, -0.006,  0.003
    7,   0.012,  0.006,  0.003
    8,  -0.012,  0.006,  0.003
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
*PART
"Tumbling brick"
    1,    1
*MAT_RIGID
"Steel"
    1, 7850.0, 2.1e11, 0.3
*INITIAL_VELOCITY
    6,    1,  -3.0, 0.0, 4.0,  300.0, 700.0, 400.0
    0.0, 0.0, 0.0,  0.0, 0.0, 0.0
*TIME
 1.0e-3, 0.0, 0.0, 1.0e-6
*OUTPUT
 1.0e-3, 1.0e-5, 5.0e-4
*OUTPUT_NODE
    0,    1
*OUTPUT_NODE
    0,    2
*OUTPUT_NODE
    0,    4
*END
