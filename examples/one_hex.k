# kestova example: a steel cube of 10 mm, unit system SI, held on its face
# x = 0 and moving towards it at 10 m/s: it rings in compression and tension
# for 0.1 ms. The run writes the run report, result states every 10 us and
# the time histories every 1 us.
*NODE
#  id      x       y       z    fixed directions (7: x, y and z)
    1,   0.00,   0.00,   0.00,  7
    2,   0.01,   0.00,   0.00
    3,   0.01,   0.01,   0.00
    4,   0.00,   0.01,   0.00,  7
    5,   0.00,   0.00,   0.01,  7
    6,   0.01,   0.00,   0.01
    7,   0.01,   0.01,   0.01
    8,   0.00,   0.01,   0.01,  7
*ELEMENT_SOLID
#  id  part  nodes
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
*PART
# title line, then: part id, material id
"Cube"
    1,    1
*MAT_ELASTIC
# title line, then: material id, density [kg/m^3], Young's modulus [Pa],
# Poisson's ratio
"Steel"
    1, 7850.0, 2.1e11, 0.3
*INITIAL_VELOCITY
# entity type (6: part), part id, velocity [m/s], angular velocity [rad/s]
    6,    1,  -10.0, 0.0, 0.0,  0.0, 0.0, 0.0
# centre of rotation, velocity gradient
    0.0, 0.0, 0.0,  0.0, 0.0, 0.0
*TIME
#  end time [s]
   1.0e-4
*OUTPUT
# result states, time histories, restart dumps [s] (a dump interval beyond
# the end time writes no dump)
   1.0e-5, 1.0e-6, 1.0
*END
