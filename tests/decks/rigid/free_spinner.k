# A rigid steel cube (10 mm) flying free: it translates at (2, -1, 0.5) m/s
# and spins at (300, -200, 1000) rad/s about its centre. Its inertia is
# isotropic, so the spin, the momentum and the kinetic energy
# (1/2 m |v|^2 + 1/2 I |w|^2) stay as they are, and the nodes keep their
# distances. Rows every 10 us.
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
*MAT_RIGID
"Steel"
    1, 7850.0, 2.1e11, 0.3
*INITIAL_VELOCITY
  100,    0,   2.0, -1.0, 0.5,  300.0, -200.0, 1000.0
    0.005, 0.005, 0.005,  0.0, 0.0, 0.0
*TIME
 1.0e-3, 0.0, 0.0, 1.0e-6
*OUTPUT
   1.0e-4, 1.0e-5, 1.0
*OUTPUT_NODE
    0,    7
*END
