# A soft block of 200 x 100 x 100 mm (two hexahedra) reinforced by a
# straight steel bar of 10 mm diameter along its axis (y = z = 50 mm), made
# of two trusses that resist bending. No support: the block moves as the
# initial velocity gives it. A rigid motion (translation and spin) must
# leave the bar without force and the energy unchanged; a stretching motion
# makes block and bar vibrate with a constant energy total.
*NODE
    1,   0.00,   0.00,   0.00
    2,   0.10,   0.00,   0.00
    3,   0.10,   0.10,   0.00
    4,   0.00,   0.10,   0.00
    5,   0.00,   0.00,   0.10
    6,   0.10,   0.00,   0.10
    7,   0.10,   0.10,   0.10
    8,   0.00,   0.10,   0.10
    9,   0.20,   0.00,   0.00
   10,   0.20,   0.10,   0.00
   11,   0.20,   0.00,   0.10
   12,   0.20,   0.10,   0.10
   21,   0.02,   0.05,   0.05
   22,   0.10,   0.05,   0.05
   23,   0.18,   0.05,   0.05
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
    2,    1,  2, 9,10, 3, 6,11,12, 7
*ELEMENT_REBAR
       1       2      21      22
       2       2      22      23
*PART
"Block"
    1,    1
*PART
"Bar"
# id, material, eos, diameter
    2,    2,    0,  0.01
*MAT_ELASTIC
"Soft block"
    1, 2400.0, 1.0e9, 0.0
*MAT_REBAR
"Steel bar"
# id, density, E; yield curve, C, eps0, Wc, tauf, bend
    2, 7850.0, 2.0e11
    6, 0.0, 0.0, 0.0, 0.0, 1
*CURVE
# yield stress [Pa] over plastic strain: elastic in these motions
    6
    0.0,    4.0e9
    1.0,    5.0e9
*INITIAL_VELOCITY
# every node: translation and spin about the centre
  100,    0,   1.0,  0.5,  0.0,   0.0,  0.0, 20.0
  0.1,  0.05, 0.05,  0.0,  0.0,  0.0
*OUTPUT_SENSOR
"Middle of the bar"
    1,   -8,  0.10, 0.05, 0.05
*TIME
   2.0e-3
*OUTPUT
   1.0e-3, 1.0e-4, 1.0
*END
