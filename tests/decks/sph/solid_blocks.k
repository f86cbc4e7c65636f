# Two elastic blocks of SPH particles meeting head-on in free space, Solid
# SPH (set by the elastic material): a soft solid (E 1e8, nu 0.3, density
# 1000: bulk wave speed 289 m/s), blocks of 0.2 m on a 0.05 m lattice,
# 0.06 m apart, each moving at 5 m/s towards the other. Artificial stress
# 0.3 on the left block, none on the right. History every 0.1 ms.
*PART
"Left block"
    1, 1
*PART
"Right block"
    2, 1
*MAT_ELASTIC
"soft solid"
    1, 1000.0, 1.0e8, 0.3
*GEOMETRY_BOX
"left block"
    1, 0
    0.0, 0.0, 0.0, 0.2, 0.2, 0.2, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"right block"
    2, 0
    0.26, 0.0, 0.0, 0.46, 0.2, 0.2, 0.0, 0.0
    0.0
*SPH_FLUID
    0, 0, 1, 0.0, 0, 0.0, 0
    1, 1, 0.05, 0.0, 0.0, 1.0, 0.0, 0.3
    2, 2, 0.05, 0.0, 0.0, 1.0, 0.0, 0.0
*INITIAL_VELOCITY
    6, 1, 5.0, 0.0, 0.0, 0.0, 0.0, 0.0
    0.0, 0.0, 0.0, 0.0, 0.0, 0.0
*INITIAL_VELOCITY
    6, 2, -5.0, 0.0, 0.0, 0.0, 0.0, 0.0
    0.0, 0.0, 0.0, 0.0, 0.0, 0.0
*TIME
    0.004
*OUTPUT
    1.0, 1.0e-4, 1.0
*END
