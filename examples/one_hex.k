# kestova example: one steel cube of 10 mm, unit system SI.
# kestova reads, checks and sets this deck up in pre-processing mode (m=)
# and writes the run report.
*NODE
#  id      x       y       z
    1,   0.00,   0.00,   0.00
    2,   0.01,   0.00,   0.00
    3,   0.01,   0.01,   0.00
    4,   0.00,   0.01,   0.00
    5,   0.00,   0.00,   0.01
    6,   0.01,   0.00,   0.01
    7,   0.01,   0.01,   0.01
    8,   0.00,   0.01,   0.01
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
*TIME
#  end time
   1.0e-4
*END
