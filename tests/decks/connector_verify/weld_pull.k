$ Two overlapping steel plates of 10 x 10 x 1 mm (one hexahedron each),
$ 0.2 mm apart along z, joined by one spot weld at their centre. The gap
$ lies in the window 0.1 .. 0.3 mm, so the weld is coupled to the two
$ elements at its midpoint and starts with rest length 0. The weld:
$ stiffness k = 1e7 N/m, mass 0.01 g, failure forces Fn = 20 N (normal)
$ and Ft = 15 N (shear), failure energies Wn = Wt = 0.1 mJ. Its force
$ grows to F at an opening F / k and then falls linearly to 0 at the
$ opening 2 W / F, having taken the energy W in all.
$ The lower plate's lower face is held; the upper plate's upper face is
$ pulled slowly along the weld axis (+z) at 10 mm/s after a ramp of
$ 0.1 ms: the weld opens by 15 um in 1.55 ms, past its failure at 10 um.
$ History rows every 5 us.
*UNIT_SYSTEM
SI
*NODE
    1,  0.00, 0.00, 0.0000
    2,  0.01, 0.00, 0.0000
    3,  0.01, 0.01, 0.0000
    4,  0.00, 0.01, 0.0000
    5,  0.00, 0.00, 0.0010
    6,  0.01, 0.00, 0.0010
    7,  0.01, 0.01, 0.0010
    8,  0.00, 0.01, 0.0010
    9,  0.00, 0.00, 0.0012
   10,  0.01, 0.00, 0.0012
   11,  0.01, 0.01, 0.0012
   12,  0.00, 0.01, 0.0012
   13,  0.00, 0.00, 0.0022
   14,  0.01, 0.00, 0.0022
   15,  0.01, 0.01, 0.0022
   16,  0.00, 0.01, 0.0022
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
    2,    2,  9, 10, 11, 12, 13, 14, 15, 16
*PART
"Lower plate"
    1,    1
*PART
"Upper plate"
    2,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*SET_NODE
$ the nodes of both plates
    3
    1, 2, 3, 4, 5, 6, 7, 8
    9, 10, 11, 12, 13, 14, 15, 16
*SET_NODE
$ the lower face of the lower plate
    1
    1, 2, 3, 4
*SET_NODE
$ the upper face of the upper plate
    2
    13, 14, 15, 16
*TABLE
$ weld ID, x, y, z
    4,    4,    0
    11, 0.005, 0.005, 0.0011
*CONNECTOR_SPOT_WELD
"centre weld"
    5
$ entity (1 node set), set 3, table 4, tol (0: 0.2 h), coupling window
    1,    3,    4,  0.0,  1.0e-4, 3.0e-4
$ R, h, m, k, Fn, Ft, Wn, Wt
  0.002, 0.0015, 1.0e-5, 1.0e7, 20.0, 15.0, 1.0e-4, 1.0e-4
*CURVE
$ pull velocity [m/s] over time [s]
    5
    0.0,    0.0
    1.0e-4, 0.01
    1.0,    0.01
*BC_MOTION
$ the lower face held
    1,    1,    7,    0,    0,    0,   0.0,   0.0
*BC_MOTION
$ the upper face pulled along z (velocity, curve 5), held in x and y
    1,    2,    4,    0,    0,    0,   0.0,   0.0
    1,    3,    5,  1.0,    0
*TIME
   1.6e-3
*OUTPUT
$ results at the end only, history every 5 us, no restart dump
   1.6e-3, 5.0e-6, 1.0
*END
