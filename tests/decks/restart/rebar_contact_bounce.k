# A free steel bar of 20 mm diameter (radius 10 mm), in no solid, thrown at
# 10 m/s onto the face x = 0.2 of a resting soft block of 200 x 100 x 100 mm
# (two hexahedra), 1.5 mm away. *CONTACT_REBAR pushes its nodes back out of
# the face: the bar bounces, the block takes the momentum it loses, and the
# energy total stays what the bar brought. Restart dumps every 0.1 ms:
# before the contact and while the bar is in it.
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
   21,   0.2115,   0.02,   0.05
   22,   0.2115,   0.05,   0.05
   23,   0.2115,   0.08,   0.05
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
    2,    2,    0,  0.02
*MAT_ELASTIC
"Soft block"
    1, 2400.0, 1.0e9, 0.0
*MAT_REBAR
"Steel bar"
# id, density, E; yield curve, C, eps0, Wc, tauf, bend
    2, 7850.0, 2.0e11
    6, 0.0, 0.0, 0.0, 0.0, 1
*CURVE
# yield stress [Pa] over plastic strain: elastic here
    6
    0.0,    4.0e9
    1.0,    5.0e9
*INITIAL_VELOCITY
    0,   21, -10.0,  0.0,  0.0,   0.0,  0.0,  0.0
  0.0,  0.0,  0.0,  0.0,  0.0,  0.0
*INITIAL_VELOCITY
    0,   22, -10.0,  0.0,  0.0,   0.0,  0.0,  0.0
  0.0,  0.0,  0.0,  0.0,  0.0,  0.0
*INITIAL_VELOCITY
    0,   23, -10.0,  0.0,  0.0,   0.0,  0.0,  0.0
  0.0,  0.0,  0.0,  0.0,  0.0,  0.0
*CONTACT_REBAR
         1
*OUTPUT_SENSOR
"First end"
    1,   -8,  0.2115, 0.02, 0.05
*OUTPUT_SENSOR
"Middle"
    2,   -8,  0.2115, 0.05, 0.05
*OUTPUT_SENSOR
"Second end"
    3,   -8,  0.2115, 0.08, 0.05
*TIME
   4.0e-4
*OUTPUT
   1.0e-3, 2.0e-5, 1.0e-4
*END
