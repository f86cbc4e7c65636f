# The tied blocks of connectors/tied_blocks.k pulled apart: the lower block
# starts at 1 m/s downwards, the upper one at rest, so the ties of the
# upper block's lower face carry the jolt. The tie fails by the cohesive
# criterion (strength 5 MPa, fracture energy 50 J/m^2) and softens; two
# connector springs join the blocks' far corners. Dumps at 10 and 20 us of
# 30 us: a restart from either writes the rows of the uninterrupted run.
*NODE
     1, 0, 0, 0
     2, 0.001, 0, 0
     3, 0.002, 0, 0
     4, 0.003, 0, 0
     5, 0, 0.001, 0
     6, 0.001, 0.001, 0
     7, 0.002, 0.001, 0
     8, 0.003, 0.001, 0
     9, 0, 0.002, 0
    10, 0.001, 0.002, 0
    11, 0.002, 0.002, 0
    12, 0.003, 0.002, 0
    13, 0, 0.003, 0
    14, 0.001, 0.003, 0
    15, 0.002, 0.003, 0
    16, 0.003, 0.003, 0
    17, 0, 0, 0.001
    18, 0.001, 0, 0.001
    19, 0.002, 0, 0.001
    20, 0.003, 0, 0.001
    21, 0, 0.001, 0.001
    22, 0.001, 0.001, 0.001
    23, 0.002, 0.001, 0.001
    24, 0.003, 0.001, 0.001
    25, 0, 0.002, 0.001
    26, 0.001, 0.002, 0.001
    27, 0.002, 0.002, 0.001
    28, 0.003, 0.002, 0.001
    29, 0, 0.003, 0.001
    30, 0.001, 0.003, 0.001
    31, 0.002, 0.003, 0.001
    32, 0.003, 0.003, 0.001
   101, 0, 0, 0.001
   102, 0.0015, 0, 0.001
   103, 0.003, 0, 0.001
   104, 0, 0.0015, 0.001
   105, 0.0015, 0.0015, 0.001
   106, 0.003, 0.0015, 0.001
   107, 0, 0.003, 0.001
   108, 0.0015, 0.003, 0.001
   109, 0.003, 0.003, 0.001
   110, 0, 0, 0.002
   111, 0.0015, 0, 0.002
   112, 0.003, 0, 0.002
   113, 0, 0.0015, 0.002
   114, 0.0015, 0.0015, 0.002
   115, 0.003, 0.0015, 0.002
   116, 0, 0.003, 0.002
   117, 0.0015, 0.003, 0.002
   118, 0.003, 0.003, 0.002
*ELEMENT_SOLID
     1,    1, 1, 2, 6, 5, 17, 18, 22, 21
     2,    1, 2, 3, 7, 6, 18, 19, 23, 22
     3,    1, 3, 4, 8, 7, 19, 20, 24, 23
     4,    1, 5, 6, 10, 9, 21, 22, 26, 25
     5,    1, 6, 7, 11, 10, 22, 23, 27, 26
     6,    1, 7, 8, 12, 11, 23, 24, 28, 27
     7,    1, 9, 10, 14, 13, 25, 26, 30, 29
     8,    1, 10, 11, 15, 14, 26, 27, 31, 30
     9,    1, 11, 12, 16, 15, 27, 28, 32, 31
    11,    2, 101, 102, 105, 104, 110, 111, 114, 113
    12,    2, 102, 103, 106, 105, 111, 112, 115, 114
    13,    2, 104, 105, 108, 107, 113, 114, 117, 116
    14,    2, 105, 106, 109, 108, 114, 115, 118, 117
*PART
"Lower block"
    1,    1
*PART
"Upper block"
    2,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*MERGE
# slave part 2, master part 1, tolerance 0 (0.01 of the face size)
"upper on lower"
    6,    2,    6,    1,  0.0,    3,    0,    0
*MERGE_FAILURE_COHESIVE
# id 3: sig_fail, tau_fail, GI, GII, no reference length
    3, 5.0e6, 5.0e6, 50.0, 50.0, 0.0, 0
*CONNECTOR_SPRING
# id, node 1, node 2, mass, stiffness, damping ratio, failure force, flag
    1,    1,  110, 1.0e-5, 1.0e5, 0.05, 0.0, 0
    2,   16,  118, 1.0e-5, 1.0e5, 0.05, 0.0, 0
*INITIAL_VELOCITY
# the lower block (part 1) downwards
    6,    1,   0.0, 0.0, -1.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  0.0, 0.0, 0.0
*TIME
   3.0e-5
*OUTPUT
# result states every 10 us, history rows every 1 us, restart dumps every 10 us
   1.0e-5, 1.0e-6, 1.0e-5
*END
