# A hexahedron (part 2) standing on a block (part 1) on one edge only: its
# faces at that edge are the lower face, sloping at 60 degrees, the
# vertical front face and the two side faces, none within 53 degrees of the
# block's upper face. *MERGE ties the edge's two nodes to the block's upper
# face; their share of the interface area is 0 (no slave face lies along
# the master face). The upper part starts upwards at 1 m/s, pulling the
# ties, whose cohesive definition has strengths of 1 Pa: a tie without
# area has no traction to test and is never released (dividing its force
# by the area 0 would release it at the first force, or give NaN).
*NODE
    1, -0.001, -0.0005, -0.001
    2,  0.001, -0.0005, -0.001
    3,  0.001,  0.0015, -0.001
    4, -0.001,  0.0015, -0.001
    5, -0.001, -0.0005,  0.0
    6,  0.001, -0.0005,  0.0
    7,  0.001,  0.0015,  0.0
    8, -0.001,  0.0015,  0.0
   11,  0.0,    0.0,    0.0
   12,  0.0005, 0.0,    0.000866
   13,  0.0005, 0.001,  0.000866
   14,  0.0,    0.001,  0.0
   15,  0.0,    0.0,    0.001
   16,  0.0005, 0.0,    0.0015
   17,  0.0005, 0.001,  0.0015
   18,  0.0,    0.001,  0.001
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
    2,    2, 11,12,13,14,15,16,17,18
*PART
"Block"
    1,    1
*PART
"Edge piece"
    2,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*MERGE
# slave part 2, master part 1, failure definition 1
"edge on block"
    6,    2,    6,    1,  0.0,    1,    0,    0
*MERGE_FAILURE_COHESIVE
# sig_fail, tau_fail 1 Pa; GI, GII 1 J/m^2; no reference length
    1, 1.0, 1.0, 1.0, 1.0, 0.0, 0
*INITIAL_VELOCITY
    6,    2,   0.0, 0.0, 1.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  0.0, 0.0, 0.0
*TIME
   2.0e-6
*OUTPUT
   1.0e-6, 1.0e-7, 1.0
*END
