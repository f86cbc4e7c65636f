# Material faults through the whole program: nine cubes of 10 mm in
# uniaxial strain along x (face x = 0 held in x, face x = 10 mm moved in x,
# every node held in y and z), moved by 0.1 mm (+-1 %, the displacement
# prescribed) in 40 us and then held, so that the last output (60 us) sees
# a relative volume of exactly 1 +- 0.01 at rest (no bulk viscosity).
#   cubes 1-6: each equation-of-state type on solid parts, on each material
#     type that takes one, in compression (odd cubes) and expansion (even):
#     1 Johnson-Cook + Gruneisen, 2 metal + Gruneisen (named by the
#     material card), 3 fluid + polynomial, 4 Zerilli-Armstrong +
#     polynomial, 5 Johnson-Cook + Tait, 6 fluid + Tait. The energy terms
#     are off (Gamma = B = C = 0): the pressure is the law at the volume.
#   cube 7: Johnson-Cook, perfectly plastic, with the anisotropic
#     Cockcroft-Latham damage (equal critical works), in tension.
#   cube 8: Zerilli-Armstrong iron without an initial temperature (it starts
#     at the reference temperature of its thermal property, 293 K), in
#     tension: its flow stress is that of 293 K.
#   cube 9: the metal with a hardening curve that, extrapolated, falls below
#     0 at a plastic strain of 0.003: the flow stress stays at 0 there.
# The step is fixed at 0.2 us (below every cube's critical step).
*NODE
    1,   0.0000,   0.0000,   0.0000
    2,   0.0100,   0.0000,   0.0000
    3,   0.0100,   0.0100,   0.0000
    4,   0.0000,   0.0100,   0.0000
    5,   0.0000,   0.0000,   0.0100
    6,   0.0100,   0.0000,   0.0100
    7,   0.0100,   0.0100,   0.0100
    8,   0.0000,   0.0100,   0.0100
    9,   0.0200,   0.0000,   0.0000
   10,   0.0300,   0.0000,   0.0000
   11,   0.0300,   0.0100,   0.0000
   12,   0.0200,   0.0100,   0.0000
   13,   0.0200,   0.0000,   0.0100
   14,   0.0300,   0.0000,   0.0100
   15,   0.0300,   0.0100,   0.0100
   16,   0.0200,   0.0100,   0.0100
   17,   0.0400,   0.0000,   0.0000
   18,   0.0500,   0.0000,   0.0000
   19,   0.0500,   0.0100,   0.0000
   20,   0.0400,   0.0100,   0.0000
   21,   0.0400,   0.0000,   0.0100
   22,   0.0500,   0.0000,   0.0100
   23,   0.0500,   0.0100,   0.0100
   24,   0.0400,   0.0100,   0.0100
   25,   0.0600,   0.0000,   0.0000
   26,   0.0700,   0.0000,   0.0000
   27,   0.0700,   0.0100,   0.0000
   28,   0.0600,   0.0100,   0.0000
   29,   0.0600,   0.0000,   0.0100
   30,   0.0700,   0.0000,   0.0100
   31,   0.0700,   0.0100,   0.0100
   32,   0.0600,   0.0100,   0.0100
   33,   0.0800,   0.0000,   0.0000
   34,   0.0900,   0.0000,   0.0000
   35,   0.0900,   0.0100,   0.0000
   36,   0.0800,   0.0100,   0.0000
   37,   0.0800,   0.0000,   0.0100
   38,   0.0900,   0.0000,   0.0100
   39,   0.0900,   0.0100,   0.0100
   40,   0.0800,   0.0100,   0.0100
   41,   0.1000,   0.0000,   0.0000
   42,   0.1100,   0.0000,   0.0000
   43,   0.1100,   0.0100,   0.0000
   44,   0.1000,   0.0100,   0.0000
   45,   0.1000,   0.0000,   0.0100
   46,   0.1100,   0.0000,   0.0100
   47,   0.1100,   0.0100,   0.0100
   48,   0.1000,   0.0100,   0.0100
   49,   0.1200,   0.0000,   0.0000
   50,   0.1300,   0.0000,   0.0000
   51,   0.1300,   0.0100,   0.0000
   52,   0.1200,   0.0100,   0.0000
   53,   0.1200,   0.0000,   0.0100
   54,   0.1300,   0.0000,   0.0100
   55,   0.1300,   0.0100,   0.0100
   56,   0.1200,   0.0100,   0.0100
   57,   0.1400,   0.0000,   0.0000
   58,   0.1500,   0.0000,   0.0000
   59,   0.1500,   0.0100,   0.0000
   60,   0.1400,   0.0100,   0.0000
   61,   0.1400,   0.0000,   0.0100
   62,   0.1500,   0.0000,   0.0100
   63,   0.1500,   0.0100,   0.0100
   64,   0.1400,   0.0100,   0.0100
   65,   0.1600,   0.0000,   0.0000
   66,   0.1700,   0.0000,   0.0000
   67,   0.1700,   0.0100,   0.0000
   68,   0.1600,   0.0100,   0.0000
   69,   0.1600,   0.0000,   0.0100
   70,   0.1700,   0.0000,   0.0100
   71,   0.1700,   0.0100,   0.0100
   72,   0.1600,   0.0100,   0.0100
*ELEMENT_SOLID
    1,    1, 1, 2, 3, 4, 5, 6, 7, 8
    2,    2, 9, 10, 11, 12, 13, 14, 15, 16
    3,    3, 17, 18, 19, 20, 21, 22, 23, 24
    4,    4, 25, 26, 27, 28, 29, 30, 31, 32
    5,    5, 33, 34, 35, 36, 37, 38, 39, 40
    6,    6, 41, 42, 43, 44, 45, 46, 47, 48
    7,    7, 49, 50, 51, 52, 53, 54, 55, 56
    8,    8, 57, 58, 59, 60, 61, 62, 63, 64
    9,    9, 65, 66, 67, 68, 69, 70, 71, 72
*PART
"Johnson-Cook copper, Gruneisen"
    1,    1,    1
*PART
"tabulated steel, Gruneisen from its card"
    2,    2
*PART
"water, polynomial"
    3,    3,    2
*PART
"Zerilli-Armstrong iron, polynomial"
    4,    4,    2
*PART
"Johnson-Cook copper, Tait"
    5,    1,    3
*PART
"water, Tait"
    6,    3,    4
*PART
"Johnson-Cook steel, anisotropic damage"
    7,    5
*PART
"Zerilli-Armstrong iron at 293 K"
    8,    4
*PART
"softening steel"
    9,    9
*MAT_JC
"copper"
# id, density, E, nu; A, B, n, C, m, T0, Tm, eps0
    1, 8960.0, 1.24e11, 0.34, 0, 0, 0, 0
    9e7, 2.92e8, 0.31, 0, 0, 300, 1356, 1
*MAT_METAL
"tabulated steel"
# id, density, E, nu, damage, thermal, equation of state 1; yield curve
    2, 7850.0, 2.0e11, 0.3, 0, 0, 1, 0
    19
*MAT_FLUID
"water"
# id, density, bulk modulus, viscosity, pressure cut-off
    3, 1000.0, 2.2e9, 0, 0, 0, 0, 0
*MAT_ZA
"iron"
# id, density, E, nu, -, thermal property; sig_g, k_h, l, K, n, B, B0;
# alpha_0, alpha_1, beta_0, beta_1, e0
    4, 7850.0, 2.0e11, 0.3, 0, 7, 0, 0
    1.12e8, 0, 0, 0, 0.5, 1.033e9, 0, 0
    0, 0, 0.00698, 0, 0
*MAT_JC
"steel with anisotropic damage"
# id, density, E, nu, damage property 5; A (perfectly plastic)
    5, 7850.0, 2.0e11, 0.3, 5, 0, 0, 0
    3e8, 0, 1, 0, 0, 300, 1800, 1
*PROP_DAMAGE_CL_ANISOTROPIC
"equal critical works"
# id, failure type 0 (zero stress), interface flag, irregularization factor
# and cap; Wc1, Wc2, Wc3, Lode weight
    5, 0, 0, 0, 0
    1.2e7, 1.2e7, 1.2e7, 0
*MAT_METAL
"softening steel"
# id, density, E, nu; yield curve
    9, 7850.0, 2.0e11, 0.3, 0, 0, 0, 0
    29
*PROP_THERMAL
"iron heat"
# id, expansion (none), heat capacity (0: none, no heating), -, plastic
# work to heat, reference temperature
    7, 0.0, 0.0, 0.0, 0.9, 293.0, 0.0, 1
*EOS_GRUNEISEN
# id; S, Gamma, L
    1, 1.5, 0, 0
*EOS_POLYNOMIAL
# id; A, B, C
    2, 1.4e11, 0, 0
*EOS_TAIT
# id; gamma
    3, 7.0
*EOS_TAIT
    4, 7.0
*CURVE
# the moved face's displacement factor: 0 to 1 in 40 us, then held
    1
    0.0, 0.0
    4.0e-5, 1.0
    1.0, 1.0
*CURVE
# yield stress over plastic strain
    19
    0.0, 3.0e8
    1.0, 6.0e8
*CURVE
# a softening yield stress, extrapolated to 0 at a plastic strain of 0.003
    29
    0.0, 3.0e8
    0.002, 1.0e8
*SET_NODE
# cube 1: every node
  101
    1, 2, 3, 4, 5, 6, 7, 8
*SET_NODE
# cube 1: the held face x = 0
  102
    1, 4, 5, 8
*SET_NODE
# cube 1: the moved face x = 10 mm (its displacement prescribed)
  103
    2, 3, 6, 7
*SET_NODE
# cube 2: every node
  201
    9, 10, 11, 12, 13, 14, 15, 16
*SET_NODE
# cube 2: the held face x = 0
  202
    9, 12, 13, 16
*SET_NODE
# cube 2: the moved face x = 10 mm (its displacement prescribed)
  203
    10, 11, 14, 15
*SET_NODE
# cube 3: every node
  301
    17, 18, 19, 20, 21, 22, 23, 24
*SET_NODE
# cube 3: the held face x = 0
  302
    17, 20, 21, 24
*SET_NODE
# cube 3: the moved face x = 10 mm (its displacement prescribed)
  303
    18, 19, 22, 23
*SET_NODE
# cube 4: every node
  401
    25, 26, 27, 28, 29, 30, 31, 32
*SET_NODE
# cube 4: the held face x = 0
  402
    25, 28, 29, 32
*SET_NODE
# cube 4: the moved face x = 10 mm (its displacement prescribed)
  403
    26, 27, 30, 31
*SET_NODE
# cube 5: every node
  501
    33, 34, 35, 36, 37, 38, 39, 40
*SET_NODE
# cube 5: the held face x = 0
  502
    33, 36, 37, 40
*SET_NODE
# cube 5: the moved face x = 10 mm (its displacement prescribed)
  503
    34, 35, 38, 39
*SET_NODE
# cube 6: every node
  601
    41, 42, 43, 44, 45, 46, 47, 48
*SET_NODE
# cube 6: the held face x = 0
  602
    41, 44, 45, 48
*SET_NODE
# cube 6: the moved face x = 10 mm (its displacement prescribed)
  603
    42, 43, 46, 47
*SET_NODE
# cube 7: every node
  701
    49, 50, 51, 52, 53, 54, 55, 56
*SET_NODE
# cube 7: the held face x = 0
  702
    49, 52, 53, 56
*SET_NODE
# cube 7: the moved face x = 10 mm (its displacement prescribed)
  703
    50, 51, 54, 55
*SET_NODE
# cube 8: every node
  801
    57, 58, 59, 60, 61, 62, 63, 64
*SET_NODE
# cube 8: the held face x = 0
  802
    57, 60, 61, 64
*SET_NODE
# cube 8: the moved face x = 10 mm (its displacement prescribed)
  803
    58, 59, 62, 63
*SET_NODE
# cube 9: every node
  901
    65, 66, 67, 68, 69, 70, 71, 72
*SET_NODE
# cube 9: the held face x = 0
  902
    65, 68, 69, 72
*SET_NODE
# cube 9: the moved face x = 10 mm (its displacement prescribed)
  903
    66, 67, 70, 71
*BC_MOTION
    1,   101,    5,    0,    0,    0,   0.0,   0.0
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
    2,    1,    1, -0.0001,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   201,    5,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   202,    1,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   203,    0,    0,    0,    0,   0.0,   0.0
    2,    1,    1, 0.0001,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   301,    5,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   302,    1,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   303,    0,    0,    0,    0,   0.0,   0.0
    2,    1,    1, -0.0001,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   401,    5,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   402,    1,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   403,    0,    0,    0,    0,   0.0,   0.0
    2,    1,    1, 0.0001,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   501,    5,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   502,    1,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   503,    0,    0,    0,    0,   0.0,   0.0
    2,    1,    1, -0.0001,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   601,    5,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   602,    1,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   603,    0,    0,    0,    0,   0.0,   0.0
    2,    1,    1, 0.0001,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   701,    5,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   702,    1,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   703,    0,    0,    0,    0,   0.0,   0.0
    2,    1,    1, 0.0001,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   801,    5,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   802,    1,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   803,    0,    0,    0,    0,   0.0,   0.0
    2,    1,    1, 0.0001,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   901,    5,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   902,    1,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   903,    0,    0,    0,    0,   0.0,   0.0
    2,    1,    1, 0.0001,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*TIME
# end time, step scale, smallest and largest step: a fixed step of 0.2 us
   6.0e-5, 0.9, 0.0, 2.0e-7
*OUTPUT
# results at the end; history at 0 and 60 us
   1.0e-3, 6.0e-5
*OUTPUT_ELEMENT
    4,    1
    4,    2
    4,    3
    4,    4
    4,    5
    4,    6
    4,    7
    4,    8
    4,    9
*END
