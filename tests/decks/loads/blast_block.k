# A steel cube of 1 m (SI) with 10 kg of TNT 5 m in front of its face
# x = 1: only that face sees the charge, so the air blast stores one
# discrete load. A pressure of 1 MPa over all parts, shadowed from a frame
# at the charge, loads the same face alone (area 1 in "load_pressure.out").
*NODE
    1,   0.0,   0.0,   0.0
    2,   1.0,   0.0,   0.0
    3,   1.0,   1.0,   0.0
    4,   0.0,   1.0,   0.0
    5,   0.0,   0.0,   1.0
    6,   1.0,   0.0,   1.0
    7,   1.0,   1.0,   1.0
    8,   0.0,   1.0,   1.0
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
*PART
"Cube"
    1,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*CURVE
"Constant"
    5
    0.0, 1.0e6
    1.0, 1.0e6
*COORDINATE_SYSTEM_FIXED
"At the charge"
 3, 6.0, 0.5, 0.5, 0, 0
 1.0, 0.0, 0.0, 0.0, 1.0, 0.0
# all parts, curve 5, scale 1, no window, shadowed from system 3
*LOAD_PRESSURE
"Shadowed"
  100,    0,    5,  1.0,  0.0,  0.0,    3
    0,  0.0
*LOAD_AIR_BLAST
"Charge"
   11
    6,    1, 10.0, 6.0, 0.5, 0.5,    0,    0
    0,    0,  0.0
*TIME
   2.0e-5
*OUTPUT
   1.0e-5, 1.0e-6, 1.0
*END
