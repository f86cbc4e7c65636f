$ A rigid pendulum: a steel bar of 10 x 100 x 10 mm (part 2, two
$ hexahedra along its length) hangs from a held rigid cube (part 1) by a
$ revolute joint at the origin: translations held ("XYZ"), rotations about
$ x and y locked ("XY"), free about z, automatic stiffness, default
$ damping. Gravity 9.81 m/s^2 along -y. The bar hangs from the joint at
$ the centre of its top face and is released at rest 2 degrees from the
$ vertical (its nodes turned by 2 degrees about z through the joint). It
$ swings with the period 2 pi sqrt(I_p / (m g d)) of a physical pendulum,
$ about 0.55 s (I_p its moment of inertia about the joint axis, d the
$ distance of its centre from the joint), for five periods. The joint's
$ penalty stiffness 0.1 M / h^2 follows the step h (M the joint's
$ effective mass, here the bar's smallest moment of inertia over the
$ square of its lever, about m / 28): the largest step of 80 us holds the
$ joint to below 1e-3 d. Rows every 5 ms, a restart dump at half time.
$ the bar, turned by 2 degrees about z through the origin
*NODE
     1, -0.004996954135095, -0.000174497483513, -0.005
     2, 0.004996954135095, 0.000174497483513, -0.005
     3, -0.003251979299970, -0.050144038834467, -0.005
     4, 0.006741928970221, -0.049795043867442, -0.005
     5, -0.001507004464845, -0.100113580185422, -0.005
     6, 0.008486903805346, -0.099764585218397, -0.005
     7, -0.004996954135095, -0.000174497483513, 0.005
     8, 0.004996954135095, 0.000174497483513, 0.005
     9, -0.003251979299970, -0.050144038834467, 0.005
    10, 0.006741928970221, -0.049795043867442, 0.005
    11, -0.001507004464845, -0.100113580185422, 0.005
    12, 0.008486903805346, -0.099764585218397, 0.005
$ the support cube, 2 mm above the joint
   101, -0.005, 0.002, -0.005
   102,  0.005, 0.002, -0.005
   103,  0.005, 0.012, -0.005
   104, -0.005, 0.012, -0.005
   105, -0.005, 0.002,  0.005
   106,  0.005, 0.002,  0.005
   107,  0.005, 0.012,  0.005
   108, -0.005, 0.012,  0.005
*ELEMENT_SOLID
     1,     2, 7, 8, 10, 9, 1, 2, 4, 3
     2,     2, 9, 10, 12, 11, 3, 4, 6, 5
   101,     1, 101, 102, 103, 104, 105, 106, 107, 108
*PART
"Support"
1, 1
*PART
"Bar"
2, 1
*MAT_RIGID
"Steel"
1, 7850.0, 2.1e11, 0.3
$ the support held: translations and rotations fixed
*BC_MOTION
6, 1, 7, 7, 0, 0, 0.0, 0.0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
*CURVE
"Earth"
5
0.0, 9.81
10.0, 9.81
$ gravity along y, 9.81 m/s^2 pulling towards -y
*LOAD_GRAVITY
"Gravity"
2, 5, 0, 0
$ the joint frame: origin at the joint, axes of the global frame
*COORDINATE_SYSTEM_FIXED
"Pivot"
1, 0.0, 0.0, 0.0, 0, 0
1.0, 0.0, 0.0, 0.0, 1.0, 0.0
$ ends: part 1 and part 2; translations XYZ (7), rotations XY (4),
$ coordinate system 1; no limits, damping 0 (0.01), stiffness 0 (automatic)
*RIGID_BODY_JOINT
"Pivot"
1
6, 1, 6, 2, 7, 4, 1, 0
0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
0, 0, 0, 0.0, 0.0, 0.0, 0, 0, 0
*TIME
2.85, 0.0, 0.0, 8.0e-5
*OUTPUT
2.85, 0.005, 1.425
*END
