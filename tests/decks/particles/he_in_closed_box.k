# A TNT sphere of radius 15 mm lit at its centre at time 0 in a closed
# box of air (every face reflects): the particles keep their energy.
*UNIT_SYSTEM
SI
*INCLUDE
cube.inc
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
*GEOMETRY_SPHERE
    7
  0.05, 0.05, 0.05, 0.015
*PARTICLE_DETONATION
   10
  0.05, 0.05, 0.05, 0.0
*END
