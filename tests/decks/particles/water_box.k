# Water (fluid material 2, 1000 kg/m3, bulk modulus 2.25 GPa) in a box of
# 0.1 x 0.05 x 0.05 m as SPH-type particles on a regular lattice, 2,000
# particles: spacing about 2.5 mm, smoothing length twice that. Face codes
# 2 at x0 and x1 (reflect and clamp), 2 at y0; the symmetry planes of
# *BC_SYMMETRY through the origin turn the faces at x0, y0 and z0 into 1.
*UNIT_SYSTEM
SI
*INCLUDE
cube.inc
*MAT_FLUID
"Water"
    2, 1000.0, 2.25e9
*BC_SYMMETRY
    1, 0, 0, 0, 0.0
*PARTICLE_DOMAIN
    0,    0, 2000
  0.0, 0.0, 0.0, 0.1, 0.05, 0.05
    2,    2,    0,    2,    0,    0
*PARTICLE_SPH
    1
2
*END
