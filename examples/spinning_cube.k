# kestova example: a free elastic cube spinning in space.
#
# A steel cube of 10 mm (eight linear hexahedra) spins at 1000 rad/s about
# the vertical axis through its centre, with nothing holding it. Nothing
# acts on it from outside, so its linear momentum stays zero and its total
# energy (kinetic plus the small elastic energy of the centrifugal
# stretching) stays what it was at the start; energy.out and part.out show
# both, row by row. About 1,000 steps.
#
# Units: SI throughout (m, kg, s, Pa, J).
#
# Run it with
#     build/kestova i=examples/spinning_cube.k o=build/spin-run
# It takes about a second. What it writes is described in README.md,
# "Running a simulation".
#
# Lines starting with "#" are comments. Each keyword ("*NAME") is followed
# by its data lines; numbers are separated by commas.
*NODE
# node id, x, y, z [m]: a 3 x 3 grid of nodes on each of three levels
# level z = 0 mm
    1, 0.000, 0.000, 0.000
    2, 0.005, 0.000, 0.000
    3, 0.010, 0.000, 0.000
    4, 0.000, 0.005, 0.000
    5, 0.005, 0.005, 0.000
    6, 0.010, 0.005, 0.000
    7, 0.000, 0.010, 0.000
    8, 0.005, 0.010, 0.000
    9, 0.010, 0.010, 0.000
# level z = 5 mm
   10, 0.000, 0.000, 0.005
   11, 0.005, 0.000, 0.005
   12, 0.010, 0.000, 0.005
   13, 0.000, 0.005, 0.005
   14, 0.005, 0.005, 0.005
   15, 0.010, 0.005, 0.005
   16, 0.000, 0.010, 0.005
   17, 0.005, 0.010, 0.005
   18, 0.010, 0.010, 0.005
# level z = 10 mm
   19, 0.000, 0.000, 0.010
   20, 0.005, 0.000, 0.010
   21, 0.010, 0.000, 0.010
   22, 0.000, 0.005, 0.010
   23, 0.005, 0.005, 0.010
   24, 0.010, 0.005, 0.010
   25, 0.000, 0.010, 0.010
   26, 0.005, 0.010, 0.010
   27, 0.010, 0.010, 0.010
*ELEMENT_SOLID
# element id, part id, then its eight nodes: the four corners of its
# bottom face (anticlockwise seen from above), then the four above them
    1,    1,  1,  2,  5,  4, 10, 11, 14, 13
    2,    1,  2,  3,  6,  5, 11, 12, 15, 14
    3,    1,  4,  5,  8,  7, 13, 14, 17, 16
    4,    1,  5,  6,  9,  8, 14, 15, 18, 17
    5,    1, 10, 11, 14, 13, 19, 20, 23, 22
    6,    1, 11, 12, 15, 14, 20, 21, 24, 23
    7,    1, 13, 14, 17, 16, 22, 23, 26, 25
    8,    1, 14, 15, 18, 17, 23, 24, 27, 26
*PART
# a title line, then: part id, material id
"Cube"
    1,    1
*MAT_ELASTIC
# a title line, then: material id, density [kg/m^3], Young's modulus [Pa],
# Poisson's ratio
"Steel"
    1, 7850.0, 2.1e11, 0.3
*INITIAL_VELOCITY
# entity type (100: every part), id (unused here), velocity x, y, z [m/s],
# angular velocity x, y, z [rad/s]
  100,    0,  0.0, 0.0, 0.0,  0.0, 0.0, 1000.0
# centre of rotation x, y, z [m] (the centre of the cube), stretch rates
# x, y, z [1/s]: none
    0.005, 0.005, 0.005,  0.0, 0.0, 0.0
*TIME
# end time [s]
   1.0e-3
*OUTPUT
# result states, time-history rows, restart dumps [s] (a dump interval
# beyond the end time writes no dump)
   1.0e-4, 1.0e-5, 1.0
*OUTPUT_NODE
# entity type (0: node), node id: a corner of the top face
    0,   27
*END
