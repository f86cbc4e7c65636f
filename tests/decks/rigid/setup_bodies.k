# Rigid-body set-up: two rigid parts whose hexahedra share four nodes form
# one body (part 1, the lower index, masters; part 2 is a slave). An elastic
# cube beside them carries the rigid connector 100, made of its top face
# (nodes 17 to 20): it touches no rigid part and becomes body 2 of its own.
# Connector 200 holds node 12 of part 2: it joins body 1 and fixes its
# three translations. Everything starts at 1 m/s along x, so the held body
# stays where it is while the connector body and the elastic cube fly on.
*NODE
    1,   0.00,   0.00,   0.00
    2,   0.01,   0.00,   0.00
    3,   0.01,   0.01,   0.00
    4,   0.00,   0.01,   0.00
    5,   0.00,   0.00,   0.01
    6,   0.01,   0.00,   0.01
    7,   0.01,   0.01,   0.01
    8,   0.00,   0.01,   0.01
    9,   0.00,   0.00,   0.02
   10,   0.01,   0.00,   0.02
   11,   0.01,   0.01,   0.02
   12,   0.00,   0.01,   0.02
   13,   0.05,   0.00,   0.00
   14,   0.06,   0.00,   0.00
   15,   0.06,   0.01,   0.00
   16,   0.05,   0.01,   0.00
   17,   0.05,   0.00,   0.01
   18,   0.06,   0.00,   0.01
   19,   0.06,   0.01,   0.01
   20,   0.05,   0.01,   0.01
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
    2,    2,  5, 6, 7, 8, 9, 10, 11, 12
    3,    3, 13, 14, 15, 16, 17, 18, 19, 20
*PART
"Base"
    1,    1
*PART
"Lid"
    2,    1
*PART
"Block"
    3,    2
*MAT_RIGID
"Steel"
    1, 7850.0, 2.1e11, 0.3
*MAT_ELASTIC
"Steel"
    2, 7850.0, 2.1e11, 0.3
*SET_NODE
  100
   17,   18,   19,   20
*SET_NODE
  200
   12
*CONNECTOR_RIGID
"Top face"
  100,    1,  100,    0,    0,    0,    0
*CONNECTOR_RIGID
"Holder"
  200,    1,  200,    7,    0,    0,    0
*INITIAL_VELOCITY
  100,    0,   1.0, 0.0, 0.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  0.0, 0.0, 0.0
*TIME
 1.0e-4, 0.0, 0.0, 1.0e-6
*OUTPUT
   1.0e-4, 1.0e-5, 1.0
*END
