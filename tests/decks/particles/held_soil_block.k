# Soil held inside a block of 2 x 2 x 2 hexahedra moving at (10, 5, 0) m/s
# through still air; every element erodes at the first step (erosion
# time step 1 s) and frees the grains it holds.
*UNIT_SYSTEM
SI
*COMPONENT_BOX
"Block"
1, 1, 2, 2, 2, 0
0.03, 0.03, 0.03, 0.05, 0.05, 0.05
*PART
"Block"
    1,    1, 0, 0.0, 0.0, 1.0
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*INITIAL_VELOCITY
6, 1, 10.0, 5.0, 0.0, 0, 0, 0
0, 0, 0, 0, 0, 0
*PARTICLE_DOMAIN
    0,    0, 2000
  0.0, 0.0, 0.0, 0.1, 0.1, 0.1
    1,    1,    1,    1,    1,    1
*PARTICLE_AIR
    1
AIR
*PARTICLE_SOIL
    2
DRY, 5, 0.0, 0.0, 0.0, 1.0
*GEOMETRY_PART
    5
    1
*TIME
   2.0e-5
*OUTPUT
   2.0e-5, 1.0e-6, 1.0
*END
