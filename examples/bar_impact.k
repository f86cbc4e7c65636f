# kestova example: a steel bar hit at one end.
#
# A bar of 100 mm along x with a square section of 10 x 10 mm is at rest.
# From time 0 its end x = 0 is pushed along +x at 10 m/s (a prescribed
# velocity, as if a much heavier body struck it). A compressive wave runs
# along the bar at about sqrt(E/rho) = 5 km/s carrying the stress
# rho c v (about 400 MPa); it reaches the free end x = 100 mm after 20 us
# and comes back as a tension wave.
#
# Units: SI throughout (m, kg, s, Pa, J).
#
# Run it with
#     build/kestova i=examples/bar_impact.k o=build/bar-run
# It takes about a second. Then see element.out: the stress in x (sig-xx)
# of elements 1, 10 and 20 against time shows the front passing each of
# them. What else it writes is described in README.md, "Running a
# simulation".
#
# Lines starting with "#" are comments. Each keyword ("*NAME") is followed
# by its data lines; numbers are separated by commas.
*NODE
# node id, x, y, z [m]: four corners of the square section every 5 mm
# section x = 0 mm
    1, 0.000, 0.000, 0.000
    2, 0.000, 0.010, 0.000
    3, 0.000, 0.010, 0.010
    4, 0.000, 0.000, 0.010
# section x = 5 mm
    5, 0.005, 0.000, 0.000
    6, 0.005, 0.010, 0.000
    7, 0.005, 0.010, 0.010
    8, 0.005, 0.000, 0.010
# section x = 10 mm
    9, 0.010, 0.000, 0.000
   10, 0.010, 0.010, 0.000
   11, 0.010, 0.010, 0.010
   12, 0.010, 0.000, 0.010
# section x = 15 mm
   13, 0.015, 0.000, 0.000
   14, 0.015, 0.010, 0.000
   15, 0.015, 0.010, 0.010
   16, 0.015, 0.000, 0.010
# section x = 20 mm
   17, 0.020, 0.000, 0.000
   18, 0.020, 0.010, 0.000
   19, 0.020, 0.010, 0.010
   20, 0.020, 0.000, 0.010
# section x = 25 mm
   21, 0.025, 0.000, 0.000
   22, 0.025, 0.010, 0.000
   23, 0.025, 0.010, 0.010
   24, 0.025, 0.000, 0.010
# section x = 30 mm
   25, 0.030, 0.000, 0.000
   26, 0.030, 0.010, 0.000
   27, 0.030, 0.010, 0.010
   28, 0.030, 0.000, 0.010
# section x = 35 mm
   29, 0.035, 0.000, 0.000
   30, 0.035, 0.010, 0.000
   31, 0.035, 0.010, 0.010
   32, 0.035, 0.000, 0.010
# section x = 40 mm
   33, 0.040, 0.000, 0.000
   34, 0.040, 0.010, 0.000
   35, 0.040, 0.010, 0.010
   36, 0.040, 0.000, 0.010
# section x = 45 mm
   37, 0.045, 0.000, 0.000
   38, 0.045, 0.010, 0.000
   39, 0.045, 0.010, 0.010
   40, 0.045, 0.000, 0.010
# section x = 50 mm
   41, 0.050, 0.000, 0.000
   42, 0.050, 0.010, 0.000
   43, 0.050, 0.010, 0.010
   44, 0.050, 0.000, 0.010
# section x = 55 mm
   45, 0.055, 0.000, 0.000
   46, 0.055, 0.010, 0.000
   47, 0.055, 0.010, 0.010
   48, 0.055, 0.000, 0.010
# section x = 60 mm
   49, 0.060, 0.000, 0.000
   50, 0.060, 0.010, 0.000
   51, 0.060, 0.010, 0.010
   52, 0.060, 0.000, 0.010
# section x = 65 mm
   53, 0.065, 0.000, 0.000
   54, 0.065, 0.010, 0.000
   55, 0.065, 0.010, 0.010
   56, 0.065, 0.000, 0.010
# section x = 70 mm
   57, 0.070, 0.000, 0.000
   58, 0.070, 0.010, 0.000
   59, 0.070, 0.010, 0.010
   60, 0.070, 0.000, 0.010
# section x = 75 mm
   61, 0.075, 0.000, 0.000
   62, 0.075, 0.010, 0.000
   63, 0.075, 0.010, 0.010
   64, 0.075, 0.000, 0.010
# section x = 80 mm
   65, 0.080, 0.000, 0.000
   66, 0.080, 0.010, 0.000
   67, 0.080, 0.010, 0.010
   68, 0.080, 0.000, 0.010
# section x = 85 mm
   69, 0.085, 0.000, 0.000
   70, 0.085, 0.010, 0.000
   71, 0.085, 0.010, 0.010
   72, 0.085, 0.000, 0.010
# section x = 90 mm
   73, 0.090, 0.000, 0.000
   74, 0.090, 0.010, 0.000
   75, 0.090, 0.010, 0.010
   76, 0.090, 0.000, 0.010
# section x = 95 mm
   77, 0.095, 0.000, 0.000
   78, 0.095, 0.010, 0.000
   79, 0.095, 0.010, 0.010
   80, 0.095, 0.000, 0.010
# section x = 100 mm
   81, 0.100, 0.000, 0.000
   82, 0.100, 0.010, 0.000
   83, 0.100, 0.010, 0.010
   84, 0.100, 0.000, 0.010
*ELEMENT_SOLID
# element id, part id, then its eight nodes: the four corners of the
# section at its left end, then the four at its right end
    1,    1,  1,  2,  3,  4,  5,  6,  7,  8   # x = 0 to 5 mm
    2,    1,  5,  6,  7,  8,  9, 10, 11, 12   # x = 5 to 10 mm
    3,    1,  9, 10, 11, 12, 13, 14, 15, 16   # x = 10 to 15 mm
    4,    1, 13, 14, 15, 16, 17, 18, 19, 20   # x = 15 to 20 mm
    5,    1, 17, 18, 19, 20, 21, 22, 23, 24   # x = 20 to 25 mm
    6,    1, 21, 22, 23, 24, 25, 26, 27, 28   # x = 25 to 30 mm
    7,    1, 25, 26, 27, 28, 29, 30, 31, 32   # x = 30 to 35 mm
    8,    1, 29, 30, 31, 32, 33, 34, 35, 36   # x = 35 to 40 mm
    9,    1, 33, 34, 35, 36, 37, 38, 39, 40   # x = 40 to 45 mm
   10,    1, 37, 38, 39, 40, 41, 42, 43, 44   # x = 45 to 50 mm
   11,    1, 41, 42, 43, 44, 45, 46, 47, 48   # x = 50 to 55 mm
   12,    1, 45, 46, 47, 48, 49, 50, 51, 52   # x = 55 to 60 mm
   13,    1, 49, 50, 51, 52, 53, 54, 55, 56   # x = 60 to 65 mm
   14,    1, 53, 54, 55, 56, 57, 58, 59, 60   # x = 65 to 70 mm
   15,    1, 57, 58, 59, 60, 61, 62, 63, 64   # x = 70 to 75 mm
   16,    1, 61, 62, 63, 64, 65, 66, 67, 68   # x = 75 to 80 mm
   17,    1, 65, 66, 67, 68, 69, 70, 71, 72   # x = 80 to 85 mm
   18,    1, 69, 70, 71, 72, 73, 74, 75, 76   # x = 85 to 90 mm
   19,    1, 73, 74, 75, 76, 77, 78, 79, 80   # x = 90 to 95 mm
   20,    1, 77, 78, 79, 80, 81, 82, 83, 84   # x = 95 to 100 mm
*PART
# a title line, then: part id, material id
"Bar"
    1,    1
*MAT_ELASTIC
# a title line, then: material id, density [kg/m^3], Young's modulus [Pa],
# Poisson's ratio
"Steel"
    1, 7850.0, 2.1e11, 0.3
*SET_NODE
# a node set: its id, then its nodes (the four of the end x = 0)
   10
    1, 2, 3, 4
*CURVE
# a curve: its id, then (time [s], value) pairs; here 1.0 at all times
    5
    0.0, 1.0
    1.0, 1.0
*BC_MOTION
# card 1: entity type (1: node set), its id, fixed translations (0: none),
# fixed rotations (0: none), two coordinate systems (0: global), start and
# end time [s] (0, 0: the whole run)
    1,   10,    0,    0,    0,    0,  0.0,  0.0
# then six motion cards: kind (1: velocity), direction (1: x), curve id,
# scale (10: 10 m/s times the curve), unused. Unused cards are zeros.
    1,    1,    5, 10.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*TIME
# end time [s], time step scale: 0.7 of the critical step, as a bar one
# element wide needs
   4.0e-5, 0.7
*OUTPUT
# result states, time-history rows, restart dumps [s] (a dump interval
# beyond the end time writes no dump)
   5.0e-6, 2.0e-7, 1.0
*OUTPUT_ELEMENT
# entity type (4: element), element id: at the struck end, the middle and
# the free end
    4,    1
    4,   10
    4,   20
*OUTPUT_NODE
# entity type (0: node), node id: a corner of the free end
    0,   81
*END
