# A steel bar of four 10 mm hexahedra along x, stretched by the initial
# velocity 1000/s times x for 5 us. Springback relaxation then holds it past
# the end time: the velocities are zeroed, the bar rings about its unloaded
# shape, and kinetic damping brings it to rest; the run ends once the
# largest nodal movement has settled to 1e-3 of its largest value. The step
# scale 0.7 keeps the one-element-wide bar stable.
*NODE
    1,  0.00, 0.00, 0.00
    2,  0.00, 0.01, 0.00
    3,  0.00, 0.01, 0.01
    4,  0.00, 0.00, 0.01
    5,  0.01, 0.00, 0.00
    6,  0.01, 0.01, 0.00
    7,  0.01, 0.01, 0.01
    8,  0.01, 0.00, 0.01
    9,  0.02, 0.00, 0.00
   10,  0.02, 0.01, 0.00
   11,  0.02, 0.01, 0.01
   12,  0.02, 0.00, 0.01
   13,  0.03, 0.00, 0.00
   14,  0.03, 0.01, 0.00
   15,  0.03, 0.01, 0.01
   16,  0.03, 0.00, 0.01
   17,  0.04, 0.00, 0.00
   18,  0.04, 0.01, 0.00
   19,  0.04, 0.01, 0.01
   20,  0.04, 0.00, 0.01
*ELEMENT_SOLID
    1,    1,  1, 5, 6, 2, 4, 8, 7, 3
    2,    1,  5, 9,10, 6, 8,12,11, 7
    3,    1,  9,13,14,10,12,16,15,11
    4,    1, 13,17,18,14,16,20,19,15
*PART
"Bar"
    1,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*INITIAL_VELOCITY
  100,    0,   0.0, 0.0, 0.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  1000.0, 0.0, 0.0
*SPRINGBACK
# tolerance, sample interval (0: every step)
   1.0e-3, 0.0
*TIME
   5.0e-6, 0.7
*OUTPUT
   1.0, 1.0e-5, 1.0
*END
