# Restart of a run with selective mass scaling: three steel hexahedra in a
# row along x, moving with (2, -1, 0.5) m/s and stretched along x by 1000/s
# times x. *SMS scales part 1 from 40 us on; restart dumps at 20 us (before
# the scaling starts) and 60 us (after).
*NODE
    1,  -0.015,   0.00,   0.00
    2,  -0.005,   0.00,   0.00
    3,   0.005,   0.00,   0.00
    4,   0.015,   0.00,   0.00
    5,  -0.015,   0.01,   0.00
    6,  -0.005,   0.01,   0.00
    7,   0.005,   0.01,   0.00
    8,   0.015,   0.01,   0.00
    9,  -0.015,   0.00,   0.01
   10,  -0.005,   0.00,   0.01
   11,   0.005,   0.00,   0.01
   12,   0.015,   0.00,   0.01
   13,  -0.015,   0.01,   0.01
   14,  -0.005,   0.01,   0.01
   15,   0.005,   0.01,   0.01
   16,   0.015,   0.01,   0.01
*ELEMENT_SOLID
    1,    1,  1, 2, 6, 5, 9,10,14,13
    2,    1,  2, 3, 7, 6,10,11,15,14
    3,    1,  3, 4, 8, 7,11,12,16,15
*PART
"Bar"
    1,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*INITIAL_VELOCITY
  100,    0,   2.0, -1.0, 0.5,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  1000.0, 0.0, 0.0
*SMS
# all of part 1, largest factor 4, no target step, matrix solve from 40 us
    6,    1,   4.0,   0.0, 4.0e-5,    0
*TIME
# 0.35 of the critical step: a bar one element across is not stable at
# 0.9, and with this selective mass scaling its energy grows from 2.5 J to
# thousands of joules within 10 us at 0.7 and 0.5 (which stops the run)
   1.0e-4, 0.35
*OUTPUT
# result states, history rows, restart dumps every 20 us
   5.0e-5, 2.0e-6, 2.0e-5
*OUTPUT_NODE
    0,    4
*END
