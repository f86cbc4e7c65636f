# Dam break: a water column of width a = 0.1 m and height 2 a (n^2 = 2)
# against the wall x = 0 of a closed tank 6 a long (0.6 x 0.03 x 0.25 m),
# three spacings thick in y, as 600 SPH-type particles on a 10 mm lattice
# (10 x 3 x 20), collapses under gravity (9.81 m/s2 along -z) onto the dry
# floor. Fluid material 2: 1000 kg/m3, bulk modulus rho c^2 = 1.962e5 Pa,
# c = 10 sqrt(2 g a) = 14.0 m/s. Every face of the domain reflects. Time
# scale sqrt(a / (2 g)) = 0.0714 s: the end time 0.2 s is T = 2.8, and a
# result state every 5 ms (T = 0.07) holds the particles' positions.
*UNIT_SYSTEM
SI
*MAT_FLUID
"Water"
    2, 1000.0, 1.962e5
*TIME
   0.2
*OUTPUT
   0.005, 0.005, 1.0
*PARTICLE_DOMAIN
    0,    0,  600
  0.0, 0.0, 0.0, 0.6, 0.03, 0.25
    1,    1,    1,    1,    1,    1
*PARTICLE_SPH
    1
2, 3
*GEOMETRY_BOX
    3
  0.0, 0.0, 0.0, 0.1, 0.03, 0.2
*LOAD_GRAVITY
"Gravity"
3, 5, 0, 0
*CURVE
"g"
5
0.0, 9.81
10.0, 9.81
*END
