# A TNT charge of 15 mm radius buried 50 mm deep in sand (stiff grains as
# the built-in dry sand's, no friction, no damping), air above, 3,000
# particles in a closed box; lit at its centre at time 0. Its products hit
# the grains at some thousand metres a second and drive them into each
# other: the exchange keeps the energy balance.
*UNIT_SYSTEM
SI
*INCLUDE
cube.inc
*PARTICLE_DOMAIN
    0,    0, 3000
 -0.1, -0.1, -0.12, 0.1, 0.1, 0.05
    1,    1,    1,    1,    1,    1
*PARTICLE_AIR
    1
AIR
*PARTICLE_SOIL
    2
USER, 2
1620.0, 5.0e8, 0.0, 0.0, 0.6, 1.0
*GEOMETRY_BOX
    2
 -0.1, -0.1, -0.12, 0.1, 0.1, 0.0
*PARTICLE_HE
    3
TNT, 3
*GEOMETRY_SPHERE
    3
  0.0, 0.0, -0.05, 0.015
*PARTICLE_DETONATION
   10
  0.0, 0.0, -0.05, 0.0
*END
