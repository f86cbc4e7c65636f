# Two TNT spheres 40 mm apart in a closed box of air, 100 mm a side, every
# face reflecting: the first (radius 10 mm) lit at its centre at time 0 by
# a point whose range (15 mm) leaves the second (radius 8 mm) unreached; the
# second has an ignition temperature of 350 K, so the hot gas of the first's
# blast lights it. No structure in the domain (the run needs a solid
# element: a steel cube lies far outside it).
*UNIT_SYSTEM
SI
*NODE
    1,   1.00,   1.00,   1.00
    2,   1.01,   1.00,   1.00
    3,   1.01,   1.01,   1.00
    4,   1.00,   1.01,   1.00
    5,   1.00,   1.00,   1.01
    6,   1.01,   1.00,   1.01
    7,   1.01,   1.01,   1.01
    8,   1.00,   1.01,   1.01
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
*PART
"Cube"
    1,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*TIME
   2.0e-5
*OUTPUT
   2.0e-5, 5.0e-7, 1.0
*PARTICLE_DOMAIN
    0,    0, 4000
  0.0, 0.0, 0.0, 0.1, 0.1, 0.1
    1,    1,    1,    1,    1,    1
*PARTICLE_AIR
    1
AIR
*PARTICLE_HE
    2
TNT, 7
*PARTICLE_HE
    3
TNT, 8, 350.0
*GEOMETRY_SPHERE
    7
  0.03, 0.05, 0.05, 0.010
*GEOMETRY_SPHERE
    8
  0.07, 0.05, 0.05, 0.008
*PARTICLE_DETONATION
   10
  0.03, 0.05, 0.05, 0.0, 0.015
*END
