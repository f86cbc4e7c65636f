# The pulled bar of tests/decks/rebar/rebar_pull.k with a weak bond (tauf
# 0.1 MPa: the bar node slips from the first step on) and a rate-dependent
# yield (C 0.1, eps0 1/s), and a restart dump at half time (1.1 ms).
*NODE
    1,   0.00,   0.00,   0.00
    2,   0.10,   0.00,   0.00
    3,   0.10,   0.10,   0.00
    4,   0.00,   0.10,   0.00
    5,   0.00,   0.00,   0.10
    6,   0.10,   0.00,   0.10
    7,   0.10,   0.10,   0.10
    8,   0.00,   0.10,   0.10
    9,   0.02,   0.05,   0.05
   10,   0.10,   0.05,   0.05
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
*ELEMENT_REBAR
       1       2       9      10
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
    6, 0.1, 1.0, 0.0, 1.0e5, 0
*CURVE
# yield stress [Pa] over plastic strain
    6
    0.0,    4.0e8
    1.0,    1.4e9
*CURVE
# pull velocity [m/s] over time [s]
    5
    0.0,    0.0
    2.0e-4, 2.5
    1.0,    2.5
*SET_NODE
# the faces x = 0, y = 0, z = 0 and x = 100 mm
   10
    1, 4, 5, 8
*SET_NODE
   20
    1, 2, 5, 6
*SET_NODE
   30
    1, 2, 3, 4
*SET_NODE
   40
    2, 3, 6, 7
*BC_MOTION
    1,   10,    1,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   20,    2,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   30,    3,    0,    0,    0,   0.0,   0.0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   40,    0,    0,    0,    0,   0.0,   0.0
    1,    1,    5,  1.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*OUTPUT_SENSOR
"At the pulled end"
    1,   -8,  0.10, 0.05, 0.05
*TIME
   2.2e-3
*OUTPUT
   1.0e-3, 1.0e-4, 1.1e-3
*END
