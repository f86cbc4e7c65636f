# Two steel cubes of 10 mm (7.85 g each) stacked along z, glued by one
# glue-line point at the centre of their common face: a one-point path
# gives the area pi/4 width^2 = 1.2566e-5 m^2 (width 4 mm). The glue (h 1 mm,
# E 1 GPa, pr 0.3) has the normal stiffness kn = E (1 - pr) / ((1 - 2 pr)
# (1 + pr)) / h = 1.3462e12 Pa/m, so kn A = 1.6916e7 N/m; its strength of
# 10 MPa is reached at an opening of 7.43 um, and with G_I = 100 J/m^2 it
# has failed at 2 G_I / sig_f = 20 um, having dissipated G_I A = 1.2566 mJ.
# The cubes fly apart at 1 m/s each (15.7 mJ of kinetic energy): the glue
# breaks and the cubes go on with what is left.
*NODE
    1,  0.00, 0.00, 0.00
    2,  0.01, 0.00, 0.00
    3,  0.01, 0.01, 0.00
    4,  0.00, 0.01, 0.00
    5,  0.00, 0.00, 0.01
    6,  0.01, 0.00, 0.01
    7,  0.01, 0.01, 0.01
    8,  0.00, 0.01, 0.01
    9,  0.00, 0.00, 0.01
   10,  0.01, 0.00, 0.01
   11,  0.01, 0.01, 0.01
   12,  0.00, 0.01, 0.01
   13,  0.00, 0.00, 0.02
   14,  0.01, 0.00, 0.02
   15,  0.01, 0.01, 0.02
   16,  0.00, 0.01, 0.02
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
    2,    2,  9,10,11,12,13,14,15,16
*PART
"Lower cube"
    1,    1
*PART
"Upper cube"
    2,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*PATH
    1,    0
  0.005, 0.005, 0.01
*CONNECTOR_GLUE_LINE
"centre point"
    1
    6,    1,    6,    2,    1,  0.0, 0.001, 0.004
  0.001, 1000.0, 1.0e9, 0.3, 1.0e7, 1.0e7, 100.0, 100.0
*INITIAL_VELOCITY
# part 1 down, part 2 up
    6,    1,   0.0, 0.0, -1.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  0.0, 0.0, 0.0
*INITIAL_VELOCITY
    6,    2,   0.0, 0.0, 1.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  0.0, 0.0, 0.0
*TIME
   3.0e-5
*OUTPUT
   1.0e-5, 1.0e-6, 1.0
*END
