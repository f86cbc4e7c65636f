# kestova example: one steel cube of 10 mm, unit system SI.
# Today kestova reads, checks and sets up this deck and writes the run
# report; the simulation itself follows once the time loop is built.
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
*TIME
#  end time
   1.0e-4
*END
