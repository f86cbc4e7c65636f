# A free steel cube of 10 mm (unit system SI) flying at 10 m/s along x for
# 0.1 ms: no force acts on it, so every node keeps its velocity and moves by
# 10 m/s times the time. Node 7's history is written every microsecond; the
# dump interval beyond the end time asks for no restart dump.
*NODE
    1,   0.00,   0.00,   0.00
    2,   0.01,   0.00,   0.00
    3,   0.01,   0.01,   0.00
    4,   0.00,   0.01,   0.00
    5,   0.00,   0.00,   0.01
    6,   0.01,   0.00,   0.01
    7,   0.01,   0.01,   0.01
    8,   0.00,   0.01,   0.01
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
*PART
"Cube"
    1,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*INITIAL_VELOCITY
# all parts, velocity, no spin; no centre, no gradient
  100,    0,   10.0, 0.0, 0.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  0.0, 0.0, 0.0
*TIME
   1.0e-4
*OUTPUT
   1.0e-5, 1.0e-6, 1.0
*OUTPUT_NODE
# entity type 0 (node), node 7
    0,    7
*END
