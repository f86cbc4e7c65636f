# Pressure-dependent, reactive and further metal materials through the
# whole program: for each of seven materials (concrete, Hoek-Brown rock, a
# reactive explosive, modified Cam clay, the 2018 concrete, TRIP steel and
# a dislocation-density aluminium) two cubes of 10 mm, every node
# prescribed so that each cube deforms homogeneously at a constant rate:
#   uniaxial cube: face x = 0 held in x, face x = 10 mm moved in x at the
#     cube's speed, every node held in y and z: F = diag(1 + v t / L, 1, 1);
#   shear cube: face y = 0 held, face y = 10 mm moved in x at the cube's
#     speed, every node held in y and z: F = I + (v t / L) e1 (x) e2;
#   confined shear cube: as the shear cube, but face z = 10 mm is pressed
#     in at a tenth of the shear speed (face z = 0 held in z):
#     F = I + g e1 (x) e2 - (g / 10) e3 (x) e3, g = v t / L.
# Why the confinement: simple shear keeps the volume, so the pressure of
# a plain shear is the round-off of a zero volumetric strain, and its sign
# differs between a hexahedron and the driver's point. The two concretes
# choose their damage variable and their dilatancy by that sign, and the
# clay has no shear strength at zero pressure; a small compression that
# grows with the shear gives them a definite pressure from the first step
# on. The rock needs every principal stress compressive (see its card).
# The cubes' points have an eighth of the cube's volume; the driver's point
# takes that volume too (the concretes' bulk viscosity takes its length
# from it).
# The step is fixed (*TIME) and the driver takes the same one: plastic and
# viscous paths depend on it. The material test drives the same cards along
# the same F(t) with the single-point driver and compares the stresses of
# "element.out".
# Cubes 1-2 concrete, 3-4 rock, 5-6 explosive, 7-8 clay, 9-10 concrete
# 2018, 11-12 TRIP steel, 13-14 aluminium; nodes 8 per cube, part = cube.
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
    2,    2, 9, 10, 11, 12, 13, 14, 15, 16
    3,    3, 17, 18, 19, 20, 21, 22, 23, 24
    4,    4, 25, 26, 27, 28, 29, 30, 31, 32
    5,    5, 33, 34, 35, 36, 37, 38, 39, 40
    6,    6, 41, 42, 43, 44, 45, 46, 47, 48
    7,    7, 49, 50, 51, 52, 53, 54, 55, 56
    8,    8, 57, 58, 59, 60, 61, 62, 63, 64
    9,    9, 65, 66, 67, 68, 69, 70, 71, 72
   10,   10, 73, 74, 75, 76, 77, 78, 79, 80
   11,   11, 81, 82, 83, 84, 85, 86, 87, 88
   12,   12, 89, 90, 91, 92, 93, 94, 95, 96
   13,   13, 97, 98, 99, 100, 101, 102, 103, 104
   14,   14, 105, 106, 107, 108, 109, 110, 111, 112
*PART
"concrete compressed"
    1,    1
*PART
"concrete sheared"
    2,    1
*PART
"Hoek-Brown rock compressed"
    3,    2
*PART
"Hoek-Brown rock sheared"
    4,    2
*PART
"explosive compressed"
    5,    3
*PART
"explosive sheared"
    6,    3
*PART
"Cam clay compressed"
    7,    4
*PART
"Cam clay sheared"
    8,    4
*PART
"concrete 2018 compressed"
    9,    5
*PART
"concrete 2018 sheared"
   10,    5
*PART
"TRIP steel stretched"
   11,    6
*PART
"TRIP steel sheared"
   12,    6
*PART
"dislocation-density aluminium stretched"
   13,    7
*PART
"dislocation-density aluminium sheared"
   14,    7
*MAT_CONCRETE
"concrete"
# id, density, shear modulus G; K_0, K_L, p_0, p_L, eps_L, n, f_t, f_c;
# r_s, r_p, epsf_t, epsf_c, viscosity c, filter time (0: off), xi (0: f_c /
# 2 p_0), dilatancy factor
    1, 2300.0, 12.0e9, 0, 0, 0, 0, 0
    14.0e9, 30.0e9, 30.0e6, 500.0e6, 0.05, 0, 4.0e6, 40.0e6
    1.0e3, 1.0e4, 0.001, 0.01, 1.0e4, 0, 0, 0.5
*MAT_HOEK_BROWN
"rock"
# id, density, E, nu; sig_ci, m_i, GSI, D, largest dilation angle
# (degrees), confinement of no dilation. nu = 0.48: a stiff bulk, so that
# the confined shear keeps every principal stress compressive (a tensile
# one drives the dilation angle to 90 degrees, where the return is
# ill-conditioned: 1e-14 in the strain changes the stress by 1e-4)
    2, 2600.0, 25.0e9, 0.48, 0, 0, 0, 0
    5.0e6, 1.0, 50.0, 0.0, 10.0, 500.0e6
*MAT_LEE_TARVER
"explosive"
# id, density, shear modulus; strength A, B, n of the unreacted explosive;
# its A, B, R1, R2, omega; those of the products and their energy E0;
# a (ignition compression 5 %), b, c, d, e, g, I, x; y, z, F1, F2, F3, G1,
# G2, L (the bulk-viscosity length, given: 0 takes the cube root of the
# element's volume, which the driver's point, one of the cube's eight,
# does not share)
    3, 1842.0, 3.54e9, 0, 0, 0, 0, 0
    0.2e9, 0, 0, 7.781e13, -5.031e9, 11.3, 1.13, 0.8938
    8.524e11, 1.802e10, 4.6, 1.3, 0.38, 8.5e9, 0, 0
    0.05, 0.667, 0.667, 0.333, 0, 0, 1.0e12, 4.0
    2.0, 0, 0.3, 1.0, 1.0, 1.0e-18, 0, 0.01
*MAT_MCC
"clay"
# id, density, Poisson's ratio; M, lambda, kappa, e0, K_min, initial
# preconsolidation pressure
    4, 1900.0, 0.3, 0, 0, 0, 0, 0
    1.2, 0.2, 0.05, 1.0, 5.0e7, 2.0e5
*MAT_CONCRETE_2018
"concrete 2018"
# as the concrete, with the power-law overstress r (lambda rate)^k: r, k
# in place of r_s, r_p
    5, 2300.0, 12.0e9, 0, 0, 0, 0, 0
    14.0e9, 30.0e9, 30.0e6, 500.0e6, 0.05, 0, 4.0e6, 40.0e6
    1.0e5, 0.5, 0.001, 0.01, 1.0e4, 0, 0, 0.5
*MAT_TRIP
"TRIP steel"
# id, density, E, nu; austenite: yield stress, hardening, -, heat
# capacity, expansion (none), two further properties, reference
# temperature; martensite: yield stress, hardening, share of inherited
# austenite strain, heat capacity, expansion (none), ...; Ms, b, ..., and
# the initial martensite fraction 0: austenite, the martensite at its floor
# of 1e-4 (the point never cools, so nothing transforms). Transformation
# plasticity, which needs both fractions above 0.001, stays off: it ends
# its bisection at 1e-5 of the stress, so a hexahedron and the driver's
# point, whose strain increments differ by round-off, would part by 1e-4
# over these steps.
    6, 7850.0, 2.0e11, 0.3, 0, 0, 0, 0
    2.0e8, 1.0e9, 0, 500.0, 0, 0, 0, 0
    1.0e9, 2.0e9, 0.5, 500.0, 0, 0, 0, 0
    700.0, 0.01, 0, 0, 0, 0, 0, 0.0
*MAT_TERVANE
"aluminium"
# id, density, E, nu, -, thermal property; sig0, alpha, m, rp, fp, r0,
# L0, L1; L2, ohm, k, kv1, kv2, M0, Dm0, Qm0; Qv, Qmd, rho0, rho_rec0,
# Burgers vector curve, gamma_gb, kg, Mg0; cd, cm, QN, kN, kr
    7, 2700.0, 7.0e10, 0.33, 0, 8, 0, 0
    50.0e6, 0.3, 3.06, 1.0e-7, 1.0e-3, 50.0e-6, 1.0, 1.0
    30.0, 5.0, 0.0, 1.0e-3, 1.0e3, 1.0e4, 1.0e-5, 2.0e5
    1.1e5, 0.0, 1.0e12, 1.0e10, 2, 0.3, 1.0, 1.0e-4
    0.5, 1.0, 2.0e5, 1.0e20, 1.0
*PROP_THERMAL
"aluminium heat"
# id, expansion (none), heat capacity, -, plastic work to heat, reference
# temperature (the point's starting temperature: 700 K)
    8, 0.0, 900.0, 0.0, 0.9, 700.0, 0.0, 1
*CURVE
# the aluminium's Burgers vector over the temperature
    2
    0.0, 2.5e-10
    3000.0, 2.5e-10
*CURVE
# a constant speed of 1 from the start
    1
    0.0, 1.0
    1.0, 1.0
*SET_NODE
# cube 1 (concrete: uniaxial compression to 0.4 % (into the cap)): every node
  101
    1, 2, 3, 4, 5, 6, 7, 8
*SET_NODE
# cube 1: the held face x = 0
  102
    1, 4, 5, 8
*SET_NODE
# cube 1: the moved face x = 10 mm, -0.4 m/s in x
  103
    2, 3, 6, 7
*SET_NODE
# cube 2 (concrete: confined shear to 0.004): every node, held in y
  201
    9, 10, 11, 12, 13, 14, 15, 16
*SET_NODE
# cube 2: the face y = 0, held in x
  202
    9, 10, 13, 14
*SET_NODE
# cube 2: the face y = 10 mm, 0.4 m/s in x
  203
    11, 12, 15, 16
*SET_NODE
# cube 2: the face z = 0, held in z
  204
    9, 10, 11, 12
*SET_NODE
# cube 2: the face z = 10 mm, -0.04 m/s in z (pressed in)
  205
    13, 14, 15, 16
*SET_NODE
# cube 3 (Hoek-Brown rock: uniaxial compression to 0.4 %): every node
  301
    17, 18, 19, 20, 21, 22, 23, 24
*SET_NODE
# cube 3: the held face x = 0
  302
    17, 20, 21, 24
*SET_NODE
# cube 3: the moved face x = 10 mm, -0.4 m/s in x
  303
    18, 19, 22, 23
*SET_NODE
# cube 4 (Hoek-Brown rock: confined shear to 0.004): every node, held in y
  401
    25, 26, 27, 28, 29, 30, 31, 32
*SET_NODE
# cube 4: the face y = 0, held in x
  402
    25, 26, 29, 30
*SET_NODE
# cube 4: the face y = 10 mm, 0.4 m/s in x
  403
    27, 28, 31, 32
*SET_NODE
# cube 4: the face z = 0, held in z
  404
    25, 26, 27, 28
*SET_NODE
# cube 4: the face z = 10 mm, -0.04 m/s in z (pressed in)
  405
    29, 30, 31, 32
*SET_NODE
# cube 5 (explosive: uniaxial compression to 8 % (past ignition at 5 %)): every node
  501
    33, 34, 35, 36, 37, 38, 39, 40
*SET_NODE
# cube 5: the held face x = 0
  502
    33, 36, 37, 40
*SET_NODE
# cube 5: the moved face x = 10 mm, -8 m/s in x
  503
    34, 35, 38, 39
*SET_NODE
# cube 6 (explosive: simple shear to 0.01): every node
  601
    41, 42, 43, 44, 45, 46, 47, 48
*SET_NODE
# cube 6: the held face y = 0
  602
    41, 42, 45, 46
*SET_NODE
# cube 6: the moved face y = 10 mm, 1 m/s in x
  603
    43, 44, 47, 48
*SET_NODE
# cube 7 (Cam clay: uniaxial compression to 1 %): every node
  701
    49, 50, 51, 52, 53, 54, 55, 56
*SET_NODE
# cube 7: the held face x = 0
  702
    49, 52, 53, 56
*SET_NODE
# cube 7: the moved face x = 10 mm, -1 m/s in x
  703
    50, 51, 54, 55
*SET_NODE
# cube 8 (Cam clay: confined shear to 0.01): every node, held in y
  801
    57, 58, 59, 60, 61, 62, 63, 64
*SET_NODE
# cube 8: the face y = 0, held in x
  802
    57, 58, 61, 62
*SET_NODE
# cube 8: the face y = 10 mm, 1 m/s in x
  803
    59, 60, 63, 64
*SET_NODE
# cube 8: the face z = 0, held in z
  804
    57, 58, 59, 60
*SET_NODE
# cube 8: the face z = 10 mm, -0.1 m/s in z (pressed in)
  805
    61, 62, 63, 64
*SET_NODE
# cube 9 (concrete 2018: uniaxial compression to 0.4 %): every node
  901
    65, 66, 67, 68, 69, 70, 71, 72
*SET_NODE
# cube 9: the held face x = 0
  902
    65, 68, 69, 72
*SET_NODE
# cube 9: the moved face x = 10 mm, -0.4 m/s in x
  903
    66, 67, 70, 71
*SET_NODE
# cube 10 (concrete 2018: confined shear to 0.004): every node, held in y
 1001
    73, 74, 75, 76, 77, 78, 79, 80
*SET_NODE
# cube 10: the face y = 0, held in x
 1002
    73, 74, 77, 78
*SET_NODE
# cube 10: the face y = 10 mm, 0.4 m/s in x
 1003
    75, 76, 79, 80
*SET_NODE
# cube 10: the face z = 0, held in z
 1004
    73, 74, 75, 76
*SET_NODE
# cube 10: the face z = 10 mm, -0.04 m/s in z (pressed in)
 1005
    77, 78, 79, 80
*SET_NODE
# cube 11 (TRIP steel: uniaxial tension to 0.6 %): every node
 1101
    81, 82, 83, 84, 85, 86, 87, 88
*SET_NODE
# cube 11: the held face x = 0
 1102
    81, 84, 85, 88
*SET_NODE
# cube 11: the moved face x = 10 mm, 0.6 m/s in x
 1103
    82, 83, 86, 87
*SET_NODE
# cube 12 (TRIP steel: simple shear to 0.01): every node
 1201
    89, 90, 91, 92, 93, 94, 95, 96
*SET_NODE
# cube 12: the held face y = 0
 1202
    89, 90, 93, 94
*SET_NODE
# cube 12: the moved face y = 10 mm, 1 m/s in x
 1203
    91, 92, 95, 96
*SET_NODE
# cube 13 (dislocation-density aluminium: uniaxial tension to 0.6 %): every node
 1301
    97, 98, 99, 100, 101, 102, 103, 104
*SET_NODE
# cube 13: the held face x = 0
 1302
    97, 100, 101, 104
*SET_NODE
# cube 13: the moved face x = 10 mm, 0.6 m/s in x
 1303
    98, 99, 102, 103
*SET_NODE
# cube 14 (dislocation-density aluminium: simple shear to 0.01): every node
 1401
    105, 106, 107, 108, 109, 110, 111, 112
*SET_NODE
# cube 14: the held face y = 0
 1402
    105, 106, 109, 110
*SET_NODE
# cube 14: the moved face y = 10 mm, 1 m/s in x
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
    1,    1,    1,   -0.4,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   201,    2,    0,    0,    0,   0.0,   0.0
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
    1,    1,    1,    0.4,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   204,    3,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   205,    0,    0,    0,    0,   0.0,   0.0
    1,    3,    1,  -0.04,    0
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
    1,    1,    1,   -0.4,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   401,    2,    0,    0,    0,   0.0,   0.0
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
    1,    1,    1,    0.4,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   404,    3,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   405,    0,    0,    0,    0,   0.0,   0.0
    1,    3,    1,  -0.04,    0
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
    1,    1,    1,     -8,    0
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
    1,    1,    1,      1,    0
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
    1,    1,    1,     -1,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   801,    2,    0,    0,    0,   0.0,   0.0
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
    1,    1,    1,      1,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   804,    3,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   805,    0,    0,    0,    0,   0.0,   0.0
    1,    3,    1,   -0.1,    0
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
    1,    1,    1,   -0.4,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1001,    2,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1002,    1,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1003,    0,    0,    0,    0,   0.0,   0.0
    1,    1,    1,    0.4,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1004,    3,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,  1005,    0,    0,    0,    0,   0.0,   0.0
    1,    3,    1,  -0.04,    0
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
    1,    1,    1,    0.6,    0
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
    1,    1,    1,      1,    0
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
    1,    1,    1,    0.6,    0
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
    1,    1,    1,      1,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*TIME
# end time, step scale, smallest and largest step: a fixed step of 0.5 us
# (below the critical one of every lone cube, 0.546 us), which the driver
# takes too
   0.0001, 1.0, 0.0, 5.0e-7
*OUTPUT
# results at the end; history every 25 us (four rows per element)
   1.0e-3, 2.5e-5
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
