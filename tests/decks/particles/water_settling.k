# Water (fluid material 2, 1000 kg/m3, a soft bulk modulus of 2.25 MPa:
# sound speed 47 m/s) as 512 SPH-type particles, a 0.04 m cube 20 mm above
# the floor of a closed box of 0.04 x 0.04 x 0.08 m, falls under gravity
# (1000 m/s2 along -z) onto the floor and settles there, 8 ms in all.
# Gravity is 0 at time 0, so the water starts without the hydrostatic
# pressure gravity would give it there, and falls freely until the floor
# comes within a smoothing length (10 mm) of it, 5 ms after the start.
# Every face of the domain reflects. The run needs a solid element: a
# soft cube well outside the domain, which does not limit the time step.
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
"Soft"
    1, 1000.0, 1.0e5, 0.3
*MAT_FLUID
"Water"
    2, 1000.0, 2.25e6
*TIME
   8.0e-3
*OUTPUT
   8.0e-3, 2.0e-4, 1.0
*PARTICLE_DOMAIN
    0,    0,  512
  0.0, 0.0, 0.0, 0.04, 0.04, 0.08
    1,    1,    1,    1,    1,    1
*PARTICLE_SPH
    1
2, 3
*GEOMETRY_BOX
    3
  0.0, 0.0, 0.02, 0.04, 0.04, 0.06
*LOAD_GRAVITY
"Gravity"
3, 5, 0, 0
*CURVE
"g"
5
0.0, 0.0
1.0e-8, 1.0e3
1.0, 1.0e3
*END
