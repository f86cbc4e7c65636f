# One hexahedron of the Lankford sheet material (*MAT_FORMING_R, equal
# R-values) 10 x 10 x 5 mm, pulled along x: face x = 0 held in x, face
# x = 10 mm moved at 5 m/s, faces y = 0 and z = 0 held in y and in z, the
# rest free (uniaxial stress). Yield stress 300 MPa rising to 800 MPa at a
# plastic strain of 1. Its damage is the isotropic work model
# (*PROP_DAMAGE_KES_ISO: A 1, B 0, W 1e8 J/m^3), whose state r sums the
# positive largest principal stress times the plastic strain increment:
# D = r / W grows to about 0.15 in the 100 us of the run. The material also
# conducts heat (*PROP_THERMAL: steel's 460 J/(kg K) and 50 W/(m K), no
# expansion, reference 293 K) from an initial temperature of 293 K, and
# its temperature is held to rise to 393 K over the run (*BC_TEMPERATURE):
# the material has no term in the temperature, so its stress and damage
# are those of the same deck without heat (the test runs it without the
# thermal property, the initial temperature and the held temperature).
*NODE
    1,   0.0000,   0.0000,   0.0000
    2,   0.0100,   0.0000,   0.0000
    3,   0.0100,   0.0100,   0.0000
    4,   0.0000,   0.0100,   0.0000
    5,   0.0000,   0.0000,   0.0050
    6,   0.0100,   0.0000,   0.0050
    7,   0.0100,   0.0100,   0.0050
    8,   0.0000,   0.0100,   0.0050
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
*PART
"Sheet"
    1,    1
*MAT_FORMING_R
"Lankford sheet"
# id, density, E, nu, damage property, thermal property; hardening curve,
# -, R00, R45, R90
    1, 7850.0, 2.1e11, 0.3, 3, 7, 0, 0
   22, 0, 1.0, 1.0, 1.0, 0, 0, 0
*PROP_DAMAGE_KES_ISO
"work to failure"
# id, failure type 0, interface flag, irregularization factor and cap;
# A, B, W
    3, 0, 0, 0, 0
    1.0, 0.0, 1.0e8
*PROP_THERMAL
"steel"
# id, expansion, heat capacity, conductivity, -, reference temperature
    7, 0.0, 460.0, 50.0, 0.0, 293.0, 0.0
*INITIAL_TEMPERATURE
# the part at 293 K (function 10)
    6, 1, 10
*FUNCTION
   10
293.0
*BC_TEMPERATURE
"warmed"
# part 1 follows curve 11 (scale 1, from the start, to the end)
    6,    1,   11, 1.0, 0.0, 0.0
*CURVE
# the held temperature: 293 K rising to 393 K in 100 us
   11
    0.0, 293.0
    1.0e-4, 393.0
*CURVE
# the yield stress over the plastic strain
   22
    0.0, 3.0e8
    1.0, 8.0e8
*CURVE
# a constant speed of 1 from the start
    1
    0.0, 1.0
    1.0, 1.0
*SET_NODE
# the held face x = 0
  102
    1, 4, 5, 8
*SET_NODE
# the moved face x = 10 mm
  103
    2, 3, 6, 7
*SET_NODE
# the face y = 0
  104
    1, 2, 5, 6
*SET_NODE
# the face z = 0
  105
    1, 2, 3, 4
*BC_MOTION
    1,   104,    2,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   105,    3,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   102,    1,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   103,    0,    0,    0,    0,   0.0,   0.0
    1,    1,    1,    5.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*TIME
# end time 100 us
   1.0e-4
*OUTPUT
# results at the end; history every 10 us
   1.0e-4, 1.0e-5
*OUTPUT_ELEMENT
    4,    1
*END
