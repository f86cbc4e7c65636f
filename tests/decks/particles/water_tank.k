# Water at rest in a closed tank: a column H = 0.12 m deep, 0.06 x 0.03 m
# in plan, filling the lower part of a 0.06 x 0.03 x 0.2 m box, as 216
# SPH-type particles on a 10 mm lattice (6 x 3 x 12), under gravity
# (9.81 m/s2 along -z). Fluid material 2: 1000 kg/m3, bulk modulus
# 2.4e5 Pa (sound speed c = 15.49 m/s, about 10 sqrt(2 g H)). Every face
# of the domain reflects. The end time is 20 acoustic periods 4 H / c of
# the column (0.62 s); a result state at 0, 0.31 and 0.62 s holds the
# particles' positions, velocities and pressures.
*UNIT_SYSTEM
SI
*MAT_FLUID
"Water"
    2, 1000.0, 2.4e5
*TIME
   0.62
*OUTPUT
   0.31, 0.01, 1.0
*PARTICLE_DOMAIN
    0,    0,  216
  0.0, 0.0, 0.0, 0.06, 0.03, 0.2
    1,    1,    1,    1,    1,    1
*PARTICLE_SPH
    1
2, 3
*GEOMETRY_BOX
    3
  0.0, 0.0, 0.0, 0.06, 0.03, 0.12
*LOAD_GRAVITY
"Gravity"
3, 5, 0, 0
*CURVE
"g"
5
0.0, 9.81
10.0, 9.81
*END
