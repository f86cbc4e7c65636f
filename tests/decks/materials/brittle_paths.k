# Brittle and pressure-dependent materials, the cable and the viscous foam
# through the whole program: for each of seven materials two cubes of 10 mm,
# one in uniaxial strain along x and one in simple shear, every node
# prescribed so that each cube deforms homogeneously at a constant rate:
#   uniaxial cube: face x = 0 held in x, face x = 10 mm moved in x at the
#     cube's speed (negative: compression), every node held in y and z:
#     F = diag(1 + v t / L, 1, 1);
#   shear cube: face y = 0 held, face y = 10 mm moved in x at the cube's
#     speed, every node held in y and z: F = I + (v t / L) e1 (x) e2.
# The step is fixed (*TIME) and the driver takes the same one: the rate
# factors and the plastic and damage paths depend on it. The strains reach
# into each material's softening: the cap's cohesion and the ceramics'
# strength are sheared away, the Johnson-Holmquist ceramic fails in tension
# and in shear and the concrete in shear (both erode), the concrete crushes
# in compression, the spall damage of the ceramic grows in tension, and the
# foam's tension cap softens in shear. The material test drives the same
# cards along the same F(t) with the single-point driver and compares the
# stresses and damage of "element.out" and the erosion times.
#   cubes  1-2  granular (compression 1 %, shear 2 %)
#   cubes  3-4  granular with cap (compression 1 %, shear 5 %)
#   cubes  5-6  Johnson-Holmquist ceramic (tension 0.4 %, shear 1 %)
#   cubes  7-8  ceramic with spall (tension 0.4 %, shear 8 %)
#   cubes  9-10 Holmquist-Johnson-Cook concrete (compression 1 %, shear 5 %)
#   cubes 11-12 cable (tension 1 %, shear 10 %)
#   cubes 13-14 viscous foam (compression 10 %, shear 30 %)
# Nodes 8 per cube.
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
   73,   0.1800,   0.0000,   0.0000
   74,   0.1900,   0.0000,   0.0000
   75,   0.1900,   0.0100,   0.0000
   76,   0.1800,   0.0100,   0.0000
   77,   0.1800,   0.0000,   0.0100
   78,   0.1900,   0.0000,   0.0100
   79,   0.1900,   0.0100,   0.0100
   80,   0.1800,   0.0100,   0.0100
   81,   0.2000,   0.0000,   0.0000
   82,   0.2100,   0.0000,   0.0000
   83,   0.2100,   0.0100,   0.0000
   84,   0.2000,   0.0100,   0.0000
   85,   0.2000,   0.0000,   0.0100
   86,   0.2100,   0.0000,   0.0100
   87,   0.2100,   0.0100,   0.0100
   88,   0.2000,   0.0100,   0.0100
   89,   0.2200,   0.0000,   0.0000
   90,   0.2300,   0.0000,   0.0000
   91,   0.2300,   0.0100,   0.0000
   92,   0.2200,   0.0100,   0.0000
   93,   0.2200,   0.0000,   0.0100
   94,   0.2300,   0.0000,   0.0100
   95,   0.2300,   0.0100,   0.0100
   96,   0.2200,   0.0100,   0.0100
   97,   0.2400,   0.0000,   0.0000
   98,   0.2500,   0.0000,   0.0000
   99,   0.2500,   0.0100,   0.0000
  100,   0.2400,   0.0100,   0.0000
  101,   0.2400,   0.0000,   0.0100
  102,   0.2500,   0.0000,   0.0100
  103,   0.2500,   0.0100,   0.0100
  104,   0.2400,   0.0100,   0.0100
  105,   0.2600,   0.0000,   0.0000
  106,   0.2700,   0.0000,   0.0000
  107,   0.2700,   0.0100,   0.0000
  108,   0.2600,   0.0100,   0.0000
  109,   0.2600,   0.0000,   0.0100
  110,   0.2700,   0.0000,   0.0100
  111,   0.2700,   0.0100,   0.0100
  112,   0.2600,   0.0100,   0.0100
*ELEMENT_SOLID
    1,    1, 1, 2, 3, 4, 5, 6, 7, 8
    2,    1, 9, 10, 11, 12, 13, 14, 15, 16
    3,    2, 17, 18, 19, 20, 21, 22, 23, 24
    4,    2, 25, 26, 27, 28, 29, 30, 31, 32
    5,    3, 33, 34, 35, 36, 37, 38, 39, 40
    6,    3, 41, 42, 43, 44, 45, 46, 47, 48
    7,    4, 49, 50, 51, 52, 53, 54, 55, 56
    8,    4, 57, 58, 59, 60, 61, 62, 63, 64
    9,    5, 65, 66, 67, 68, 69, 70, 71, 72
   10,    5, 73, 74, 75, 76, 77, 78, 79, 80
   11,    6, 81, 82, 83, 84, 85, 86, 87, 88
   12,    6, 89, 90, 91, 92, 93, 94, 95, 96
   13,    7, 97, 98, 99, 100, 101, 102, 103, 104
   14,    7, 105, 106, 107, 108, 109, 110, 111, 112
*PART
"granular soil"
    1,    1
*PART
"granular soil with cap"
    2,    2
*PART
"Johnson-Holmquist ceramic"
    3,    3
*PART
"ceramic with spall"
    4,    4
*PART
"Holmquist-Johnson-Cook concrete"
    5,    5
*PART
"cable"
    6,    6
*PART
"viscous foam"
    7,    7
*MAT_GRANULAR
"granular soil"
# id, density, E, nu; pressure curve, strength curve, cohesion curve,
# tensile curve, B0, B1
    1, 1800.0, 7.5e9, 0.25, 0, 0, 0, 0
    11, 12, 0, 0, 0.01, 0
*MAT_GRANULAR_CAP
"granular soil with cap"
# id, density, E, nu; cap curve, cohesion curve, xi, eta, sig_cap, B0, B1,
# compaction offset
    2, 1800.0, 7.5e9, 0.25, 0, 0, 0, 0
    21, 22, 0.5, 0.5, 0, 0.01, 0, 0
*MAT_JH_CERAMIC
"Johnson-Holmquist ceramic"
# id, density, G; A, B, C, m, n, eps0, T, sfmax; HEL, PHEL (0: found), beta,
# D1, D2, K1, K2, K3; erode, Y
    3, 3700.0, 90.16e9, 0, 0, 0, 0, 0
    0.93, 0.31, 0.01, 0.6, 0.6, 1.0, 0.2e9, 0
    2.79e9, 0, 1.0, 0.005, 1.0, 130.95e9, 50e9, 0
    1, 0
*MAT_CERAMIC
"ceramic with spall"
# id, density, G; A0, B0, Af, Bf, eps_fail, sig_spall, t_spall, alpha_spall;
# K1, K2, K3, beta, Kc, sig0_max, sigf_max
    4, 3800.0, 150e9, 0, 0, 0, 0, 0
    2e9, 1.0, 0.2e9, 1.0, 0.02, 0.3e9, 1e-5, 1.0
    200e9, 0, 0, 1.0, 0, 0, 0
*MAT_HJC_CONCRETE
"Holmquist-Johnson-Cook concrete"
# id, density, G; A, B, n, C, fc, T, eps0, efmin; sfmax, pc, uc, pl, ul, D1,
# D2, K1; K2, K3, erode, curve
    5, 2300.0, 14.86e9, 0, 0, 0, 0, 0
    0.79, 1.6, 0.61, 0.007, 48e6, 4e6, 1.0, 0.01
    7.0, 16e6, 0.001, 800e6, 0.1, 0.04, 1.0, 85e9
    -171e9, 208e9, 1, 0
*MAT_CABLE
"cable"
# id, density, E, nu; Ef, Ef2
    6, 1500.0, 1e9, 0.3, 0, 0, 0, 0
    5e9, 2e10
*MAT_VISCOUS_FOAM
"viscous foam"
# id, density, E, nu; porosity, crush curve, viscous curve, cdec, sig_cap,
# gamma, softening range, deviatoric limit
    7, 50.0, 20e6, 0.2, 0, 0, 0, 0
    0.6, 71, 72, 1e-5, 0.5e6, 1.0, 0.05, 2e5
*CURVE
# a constant speed of 1 from the start
    1
    0.0, 1.0
    1.0, 1.0
*CURVE
# granular: pressure over volumetric strain (loading envelope)
    11
    0.0, 0.0
    0.1, 1e8
*CURVE
# granular: shear strength over pressure
    12
    -1e9, 0.0
    0.0, 1e5
    1e9, 5e8
*CURVE
# granular with cap: cap pressure over compaction
    21
    0.0, 1e7
    0.01, 2e7
    1.0, 1e9
*CURVE
# granular with cap: cohesion over compaction
    22
    0.0, 1e6
    1.0, 1e6
*CURVE
# viscous foam: crush stress over the normalised compaction
    71
    0.0, 1e6
    1.0, 3e6
*CURVE
# viscous foam: viscous stress over the strain-rate norm
    72
    0.0, 0.0
    1000.0, 1e5
*SET_NODE
# cube 1 (uniaxial strain): every node
  101
    1, 2, 3, 4, 5, 6, 7, 8
*SET_NODE
# cube 1: the held face
  102
    1, 4, 5, 8
*SET_NODE
# cube 1: the moved face, -0.5 m/s in x
  103
    2, 3, 6, 7
*SET_NODE
# cube 2 (shear): every node
  201
    9, 10, 11, 12, 13, 14, 15, 16
*SET_NODE
# cube 2: the held face
  202
    9, 10, 13, 14
*SET_NODE
# cube 2: the moved face, 1 m/s in x
  203
    11, 12, 15, 16
*SET_NODE
# cube 3 (uniaxial strain): every node
  301
    17, 18, 19, 20, 21, 22, 23, 24
*SET_NODE
# cube 3: the held face
  302
    17, 20, 21, 24
*SET_NODE
# cube 3: the moved face, -0.5 m/s in x
  303
    18, 19, 22, 23
*SET_NODE
# cube 4 (shear): every node
  401
    25, 26, 27, 28, 29, 30, 31, 32
*SET_NODE
# cube 4: the held face
  402
    25, 26, 29, 30
*SET_NODE
# cube 4: the moved face, 2.5 m/s in x
  403
    27, 28, 31, 32
*SET_NODE
# cube 5 (uniaxial strain): every node
  501
    33, 34, 35, 36, 37, 38, 39, 40
*SET_NODE
# cube 5: the held face
  502
    33, 36, 37, 40
*SET_NODE
# cube 5: the moved face, 0.2 m/s in x
  503
    34, 35, 38, 39
*SET_NODE
# cube 6 (shear): every node
  601
    41, 42, 43, 44, 45, 46, 47, 48
*SET_NODE
# cube 6: the held face
  602
    41, 42, 45, 46
*SET_NODE
# cube 6: the moved face, 0.5 m/s in x
  603
    43, 44, 47, 48
*SET_NODE
# cube 7 (uniaxial strain): every node
  701
    49, 50, 51, 52, 53, 54, 55, 56
*SET_NODE
# cube 7: the held face
  702
    49, 52, 53, 56
*SET_NODE
# cube 7: the moved face, 0.2 m/s in x
  703
    50, 51, 54, 55
*SET_NODE
# cube 8 (shear): every node
  801
    57, 58, 59, 60, 61, 62, 63, 64
*SET_NODE
# cube 8: the held face
  802
    57, 58, 61, 62
*SET_NODE
# cube 8: the moved face, 4 m/s in x
  803
    59, 60, 63, 64
*SET_NODE
# cube 9 (uniaxial strain): every node
  901
    65, 66, 67, 68, 69, 70, 71, 72
*SET_NODE
# cube 9: the held face
  902
    65, 68, 69, 72
*SET_NODE
# cube 9: the moved face, -0.5 m/s in x
  903
    66, 67, 70, 71
*SET_NODE
# cube 10 (shear): every node
  1001
    73, 74, 75, 76, 77, 78, 79, 80
*SET_NODE
# cube 10: the held face
  1002
    73, 74, 77, 78
*SET_NODE
# cube 10: the moved face, 2.5 m/s in x
  1003
    75, 76, 79, 80
*SET_NODE
# cube 11 (uniaxial strain): every node
  1101
    81, 82, 83, 84, 85, 86, 87, 88
*SET_NODE
# cube 11: the held face
  1102
    81, 84, 85, 88
*SET_NODE
# cube 11: the moved face, 0.5 m/s in x
  1103
    82, 83, 86, 87
*SET_NODE
# cube 12 (shear): every node
  1201
    89, 90, 91, 92, 93, 94, 95, 96
*SET_NODE
# cube 12: the held face
  1202
    89, 90, 93, 94
*SET_NODE
# cube 12: the moved face, 5 m/s in x
  1203
    91, 92, 95, 96
*SET_NODE
# cube 13 (uniaxial strain): every node
  1301
    97, 98, 99, 100, 101, 102, 103, 104
*SET_NODE
# cube 13: the held face
  1302
    97, 100, 101, 104
*SET_NODE
# cube 13: the moved face, -5 m/s in x
  1303
    98, 99, 102, 103
*SET_NODE
# cube 14 (shear): every node
  1401
    105, 106, 107, 108, 109, 110, 111, 112
*SET_NODE
# cube 14: the held face
  1402
    105, 106, 109, 110
*SET_NODE
# cube 14: the moved face, 15 m/s in x
  1403
    107, 108, 111, 112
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
    1,    1,    1,   -0.5,    0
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
    1,   202,    7,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   203,    0,    0,    0,    0,   0.0,   0.0
    1,    1,    1,      1,    0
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
    1,    1,    1,   -0.5,    0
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
    1,   402,    7,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   403,    0,    0,    0,    0,   0.0,   0.0
    1,    1,    1,    2.5,    0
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
    1,    1,    1,    0.2,    0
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
    1,   602,    7,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   603,    0,    0,    0,    0,   0.0,   0.0
    1,    1,    1,    0.5,    0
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
    1,    1,    1,    0.2,    0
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
    1,   802,    7,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   803,    0,    0,    0,    0,   0.0,   0.0
    1,    1,    1,      4,    0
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
    1,    1,    1,   -0.5,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1001,    5,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1002,    7,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1003,    0,    0,    0,    0,   0.0,   0.0
    1,    1,    1,    2.5,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1101,    5,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1102,    1,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1103,    0,    0,    0,    0,   0.0,   0.0
    1,    1,    1,    0.5,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1201,    5,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1202,    7,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1203,    0,    0,    0,    0,   0.0,   0.0
    1,    1,    1,      5,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1301,    5,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1302,    1,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1303,    0,    0,    0,    0,   0.0,   0.0
    1,    1,    1,     -5,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1401,    5,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1402,    7,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1403,    0,    0,    0,    0,   0.0,   0.0
    1,    1,    1,     15,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*TIME
# end time, step scale, smallest and largest step: a fixed step of 0.2 us
# (below the critical one), which the driver takes too
   0.0002, 0.9, 0.0, 2.0e-7
*OUTPUT
# results at the end; history every 20 us (ten rows per element)
   1.0e-3, 2.0e-5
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
    4,   10
    4,   11
    4,   12
    4,   13
    4,   14
*END
