# Two soil sub-domains whose boxes overlap between x = 0.08 and 0.12: the
# higher ID (8, listed first) owns the overlap, so sub-domain 3 keeps
# 0.08 x 0.1 x 0.1 and sub-domain 8 its whole box of 0.12 x 0.1 x 0.1.
*UNIT_SYSTEM
SI
*INCLUDE
cube.inc
*PARTICLE_DOMAIN
    0,    0, 4000
  0.0, 0.0, 0.0, 0.2, 0.1, 0.1
    0,    0,    0,    0,    0,    0
*PARTICLE_SOIL
    8
DRY, 2
*PARTICLE_SOIL
    3
WET, 1
*GEOMETRY_BOX
    1
  0.0, 0.0, 0.0, 0.12, 0.1, 0.1
*GEOMETRY_BOX
    2
  0.08, 0.0, 0.0, 0.2, 0.1, 0.1
*END
