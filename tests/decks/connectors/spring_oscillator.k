# Two steel cubes of 10 mm (7.85 g each) joined by four connector springs
# between their facing corners (stiffness 4e4 N/m, mass 0.1 g each, no
# damping). The cubes fly apart at 1 m/s each, so the springs stretch and
# the pair oscillates with the period 2 pi sqrt(mu / (4 k)) of its reduced
# mass mu = (M + 2 m) / 2 (each cube carries half of every spring's mass):
# 0.9968 ms. The elongation passes zero again after half a period; the
# centre of mass stays at rest and no energy is lost.
*NODE
    1,  0.00, 0.00, 0.00
    2,  0.01, 0.00, 0.00
    3,  0.01, 0.01, 0.00
    4,  0.00, 0.01, 0.00
    5,  0.00, 0.00, 0.01
    6,  0.01, 0.00, 0.01
    7,  0.01, 0.01, 0.01
    8,  0.00, 0.01, 0.01
    9,  0.02, 0.00, 0.00
   10,  0.03, 0.00, 0.00
   11,  0.03, 0.01, 0.00
   12,  0.02, 0.01, 0.00
   13,  0.02, 0.00, 0.01
   14,  0.03, 0.00, 0.01
   15,  0.03, 0.01, 0.01
   16,  0.02, 0.01, 0.01
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
    2,    2,  9,10,11,12,13,14,15,16
*PART
"Left cube"
    1,    1
*PART
"Right cube"
    2,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*CONNECTOR_SPRING
# id, node 1, node 2, mass, stiffness, damping, failure force, direction
    1,    2,    9, 1.0e-4, 4.0e4, 0.0, 0.0, 0
    2,    3,   12, 1.0e-4, 4.0e4, 0.0, 0.0, 0
    3,    6,   13, 1.0e-4, 4.0e4, 0.0, 0.0, 0
    4,    7,   16, 1.0e-4, 4.0e4, 0.0, 0.0, 0
*INITIAL_VELOCITY
# part 1 to the left, part 2 to the right
    6,    1,  -1.0, 0.0, 0.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  0.0, 0.0, 0.0
*INITIAL_VELOCITY
    6,    2,   1.0, 0.0, 0.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  0.0, 0.0, 0.0
*TIME
   6.0e-4
*OUTPUT
   1.0e-4, 1.0e-5, 1.0
*END
