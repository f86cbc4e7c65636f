# A cube of unreacted explosive (*MAT_LEE_TARVER, chemical energy E0 =
# 8.5e9 J/m3 at full reaction), 10 mm a side in 2 x 2 x 2 hexahedra, at
# rest in the middle of a closed particle domain of 0.1 m (every face
# reflecting, no sub-domain). Its part erodes every element at the first
# step (erosion time step 1 s, above any element step) into high-explosive
# particles (2,000 reserved slots of mass M / 1,800). Unburned chemical
# energy Q = E0 V = 8,500 J (1,062.5 J an element), mass M = 1.842e-3 kg.
# A steel cube far outside the domain keeps a solid in the run.
*UNIT_SYSTEM
SI
*NODE
    1,   1.00,   1.00,   1.00
    2,   1.01,   1.00,   1.00
    3,   1.01,   1.01,   1.00
    4,   1.00,   1.01,   1.00
    5,   1.00,   1.00,   1.01
    6,   1.01,   1.00,   1.01
    7,   1.01,   1.01,   1.01
    8,   1.00,   1.01,   1.01
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
*PART
"Cube"
    1,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*COMPONENT_BOX
"Charge"
2, 2, 2, 2, 2, 0
0.045, 0.045, 0.045, 0.055, 0.055, 0.055
*PART
"Charge"
    2,    2, 0, 0.0, 0.0, 1.0, 0, 0, 2000
*MAT_LEE_TARVER
"explosive"
# id, density, shear modulus; strength A, B, n of the unreacted explosive;
# its A, B, R1, R2, omega; those of the products and their energy E0;
# a, b, c, d, e, g, I, x; y, z, F1, F2, F3, G1, G2, L
    2, 1842.0, 3.54e9, 0, 0, 0, 0, 0
    0.2e9, 0, 0, 7.781e13, -5.031e9, 11.3, 1.13, 0.8938
    8.524e11, 1.802e10, 4.6, 1.3, 0.38, 8.5e9, 0, 0
    0.05, 0.667, 0.667, 0.333, 0, 0, 1.0e12, 4.0
    2.0, 0, 0.3, 1.0, 1.0, 1.0e-18, 0, 0.01
*PARTICLE_DOMAIN
    0,    0,    0
  0.0, 0.0, 0.0, 0.1, 0.1, 0.1
    1,    1,    1,    1,    1,    1
*TIME
   1.0e-5
*OUTPUT
   1.0e-5, 5.0e-7, 1.0
*END
