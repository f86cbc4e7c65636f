# A steel bar of 10 mm diameter embedded in a soft cube of 100 mm (one
# hexahedron, E 1 GPa), pulled along x: the face x = 0 is held, the face
# x = 100 mm moves at 2.5 m/s after a ramp of 0.2 ms. The bar runs from
# x = 20 mm to the pulled face (its end node lies on the largest face of
# the block), so it stretches with the block: its strain is ln(x / 0.08)
# of its end node. Its stress follows E = 200 GPa up to 400 MPa and then
# the yield curve 400 MPa + 1 GPa * plastic strain. The bond never breaks
# (tauf 0).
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
    6, 0.0, 0.0, 0.0, 0.0, 0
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
   1.0e-3, 1.0e-4, 1.0
*END
