$ A rigid steel cylinder of radius 20 mm and length 100 mm along z made
$ by *COMPONENT_CYLINDER with N1 = N2 = 0: no mesh, a cone record only.
$ It is a rigid body of its own: mass rho pi R^2 L = 0.98646 kg, centre
$ at mid-length, moments m R^2 / 2 about its axis and m (R^2/4 + L^2/12)
$ across it. Under gravity 9.81 m/s^2 along -z it falls at g. The deck
$ needs elements: a rigid steel cube of 10 mm (part 2), 0.1 m to the side,
$ falls beside it. 1000 steps of 1 us, rows every 10 us.
*COMPONENT_CYLINDER
"Analytic rod"
$ ID, part, N1, N2, coordinate system
    1,    1,    0,    0,    0
$ end points, radius at each end (0: the same)
  0.0, 0.0, 0.0, 0.0, 0.0, 0.1, 0.02, 0.0
*NODE
    1,   0.10,   0.00,   0.00
    2,   0.11,   0.00,   0.00
    3,   0.11,   0.01,   0.00
    4,   0.10,   0.01,   0.00
    5,   0.10,   0.00,   0.01
    6,   0.11,   0.00,   0.01
    7,   0.11,   0.01,   0.01
    8,   0.10,   0.01,   0.01
*ELEMENT_SOLID
    1,    2,  1, 2, 3, 4, 5, 6, 7, 8
*PART
"Analytic rod"
    1,    1
*PART
"Cube"
    2,    1
*MAT_RIGID
"Steel"
    1, 7850.0, 2.1e11, 0.3
*CURVE
"Earth"
    5
    0.0, 9.81
    1.0, 9.81
$ gravity along z, 9.81 m/s^2 pulling towards -z
*LOAD_GRAVITY
"Gravity"
    3,    5,    0,    0
*TIME
 1.0e-3, 0.0, 0.0, 1.0e-6
*OUTPUT
 1.0e-3, 1.0e-5, 1.0
*END
