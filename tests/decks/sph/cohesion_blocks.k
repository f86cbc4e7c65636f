# Two blocks of water 0.1 m apart in free space, surface-tension
# formulation: the left block (0.4 m cube, 0.1 m lattice) and the right one
# (0.3 x 0.4 x 0.4 m, 0.07 m lattice) have particles of different masses.
# The cohesion (strength 20, the viscosity field of the first set) pulls
# the blocks together; no gravity, no walls. History every 2 ms.
*PART
"Water, coarse"
    1, 1
*PART
"Water, fine"
    2, 1
*MAT_FLUID
    1, 1000.0, 2.25e7, 20.0, 0.0
*GEOMETRY_BOX
"left block"
    1, 0
    0.0, 0.0, 0.0, 0.4, 0.4, 0.4, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"right block"
    2, 0
    0.5, 0.0, 0.0, 0.8, 0.4, 0.4, 0.0, 0.0
    0.0
*SPH_FLUID
    0, 0, 5, 0.0, 0, 0.0, 0
    1, 1, 0.1, 0.0, 0.0, 1.0, 0.0, 0.0
    2, 2, 0.07, 0.0, 0.0, 1.0, 0.0, 0.0
*TIME
    0.05
*OUTPUT
    1.0, 2.0e-3, 1.0
*END
