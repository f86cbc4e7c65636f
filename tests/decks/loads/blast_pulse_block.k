# A free aluminium cube of 0.1 m (2.7 kg, SI) whose face x = 0.1 meets a
# 1 kg TNT charge head-on, 20 m in front of the face's centre (free-air
# scaled distance 20, surface-burst distance 24.33). The load is shifted
# by the arrival time, so the blast arrives at time 0, and the records end
# with the positive phase: 5.1464 ms, the fitted duration. The cube takes
# the impulse of the face (0.01 m^2, fitted 19.206 Pa s) as momentum: the
# velocities of its eight nodes in "node.out".
*NODE
    1,   0.0,   0.0,   0.0
    2,   0.1,   0.0,   0.0
    3,   0.1,   0.1,   0.0
    4,   0.0,   0.1,   0.0
    5,   0.0,   0.0,   0.1
    6,   0.1,   0.0,   0.1
    7,   0.1,   0.1,   0.1
    8,   0.0,   0.1,   0.1
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
*PART
"Cube"
    1,    1
*MAT_ELASTIC
"Aluminium"
    1, 2700.0, 7.0e10, 0.3
*SET_NODE
"All nodes"
    1
    1, 2, 3, 4, 5, 6, 7, 8
# part 1, 1 kg at (20.1, 0.05, 0.05), no walls or diffraction; time offset
# on, no ground, end time
*LOAD_AIR_BLAST
"Charge"
   11
    6,    1,  1.0, 20.1, 0.05, 0.05,    0,    0
    1,    0,  5.1464e-3
*TIME
 5.1464e-3
*OUTPUT
   1.0e-3, 1.0e-4, 1.0
*OUTPUT_NODE
    1,    1
*END
