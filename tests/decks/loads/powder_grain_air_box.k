# A grain of propellant burning in a closed box of air: a 4 mm cube of
# 2 x 2 x 2 hexahedra of *MAT_POWDER_BURN (1600 kg/m^3, e0 = 4 MJ/kg,
# gamma 1.25) in the middle of a 50 mm particle domain of 2,000 air
# particles whose six faces reflect. An ignition point at its centre lights
# it at once; its surface recedes at 10 m/s (curve 5) until 6 us and then
# stops. *POWDER_BURN gives it 1,000 gas particles: each burnt particle
# mass goes into the air as a gas particle carrying e0 times its mass.
# A row every step (0.2 us history interval) to 20 us.
*UNIT_SYSTEM
SI
*NODE
1, 0.023, 0.023, 0.023
2, 0.025, 0.023, 0.023
3, 0.027, 0.023, 0.023
4, 0.023, 0.025, 0.023
5, 0.025, 0.025, 0.023
6, 0.027, 0.025, 0.023
7, 0.023, 0.027, 0.023
8, 0.025, 0.027, 0.023
9, 0.027, 0.027, 0.023
10, 0.023, 0.023, 0.025
11, 0.025, 0.023, 0.025
12, 0.027, 0.023, 0.025
13, 0.023, 0.025, 0.025
14, 0.025, 0.025, 0.025
15, 0.027, 0.025, 0.025
16, 0.023, 0.027, 0.025
17, 0.025, 0.027, 0.025
18, 0.027, 0.027, 0.025
19, 0.023, 0.023, 0.027
20, 0.025, 0.023, 0.027
21, 0.027, 0.023, 0.027
22, 0.023, 0.025, 0.027
23, 0.025, 0.025, 0.027
24, 0.027, 0.025, 0.027
25, 0.023, 0.027, 0.027
26, 0.025, 0.027, 0.027
27, 0.027, 0.027, 0.027
*ELEMENT_SOLID
1, 1, 1, 2, 5, 4, 10, 11, 14, 13
2, 1, 2, 3, 6, 5, 11, 12, 15, 14
3, 1, 4, 5, 8, 7, 13, 14, 17, 16
4, 1, 5, 6, 9, 8, 14, 15, 18, 17
5, 1, 10, 11, 14, 13, 19, 20, 23, 22
6, 1, 11, 12, 15, 14, 20, 21, 24, 23
7, 1, 13, 14, 17, 16, 22, 23, 26, 25
8, 1, 14, 15, 18, 17, 23, 24, 27, 26
*PART
"Grain"
1, 1
*MAT_POWDER_BURN
"Propellant"
1, 1600.0, 0, 0, 0, 0, 0, 0
718.0, 1.25, 4.0e6, 1.0, 5, 300.0, 0.0
*CURVE
5
0.0, 10.0
6.0e-6, 10.0
6.01e-6, 0.0
1.0, 0.0
*POWDER_BURN
1000
0.025, 0.025, 0.025, 0.01, 2000.0
*PARTICLE_DOMAIN
    0,    0, 2000
  0.0, 0.0, 0.0, 0.05, 0.05, 0.05
    1,    1,    1,    1,    1,    1
*PARTICLE_AIR
    1
AIR
*TIME
   2.0e-5
*OUTPUT
   1.0e-5, 2.0e-7, 1.0
*END
