# A forming run: one linear hexahedron of 3 x 3 mm and 2 mm thick, its
# sheet thickness kept per node. Node 3 has its initial thickness given.
*NODE
    1,  0.000, 0.000, 0.000
    2,  0.003, 0.000, 0.000
    3,  0.003, 0.003, 0.000
    4,  0.000, 0.003, 0.000
    5,  0.000, 0.000, 0.002
    6,  0.003, 0.000, 0.002
    7,  0.003, 0.003, 0.002
    8,  0.000, 0.003, 0.002
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
*PART
"Sheet"
    1,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*ANALYSIS_EXPLICIT
# analysis type 901: forming
  901.0
*INITIAL_THICKNESS
# node ID, thickness
    3,  0.0025
*TIME
   1.0e-6, 0.7
*OUTPUT
   1.0e-7, 1.0e-7, 1.0
*END
