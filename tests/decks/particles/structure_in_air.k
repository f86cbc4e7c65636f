# An air box of 0.2 m, 20,000 particles, around two parts of the particle
# contact (all parts): a block of 2 x 2 x 2 hexahedra, 0.06 m a side,
# centred at (0.06, 0.1, 0.1), and one tetrahedron with three edges of
# 0.08 m along the axes from (0.13, 0.05, 0.05). The lattice fills the
# whole box; the particles inside the two parts are taken out.
*UNIT_SYSTEM
SI
*COMPONENT_BOX
"Block"
1, 1, 2, 2, 2, 0
0.03, 0.07, 0.07, 0.09, 0.13, 0.13
*NODE
101, 0.13, 0.05, 0.05
102, 0.21, 0.05, 0.05
103, 0.13, 0.13, 0.05
104, 0.13, 0.05, 0.13
*ELEMENT_LTET
1001, 2, 101, 102, 103, 104
*PART
"Block"
    1,    1
"Wedge"
    2,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*TIME
   1.0e-5
*PARTICLE_DOMAIN
  100,    0, 20000
  0.0, 0.0, 0.0, 0.2, 0.2, 0.2
    0,    0,    0,    0,    0,    0
*PARTICLE_AIR
    1
AIR
*END
