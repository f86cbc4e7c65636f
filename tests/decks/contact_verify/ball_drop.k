$ An elastic steel ball of radius 10 mm dropped at 1 m/s on a fixed steel
$ plate with *CONTACT_LEGACY (ball nodes slave, plate faces master,
$ relative penalty and damping at their defaults, no friction). The ball's
$ mesh of hexahedra (part 1, nodes and elements from 1001) is written by the
$ test into "ball_mesh.inc"; its lowest node lies at (0, 0, 1 um) above the
$ centre of the middle face of the plate, and the whole ball moves down at
$ 1 m/s. The plate (part 2): 3 x 3 hexahedra of 10 mm, 5 mm thick, top face
$ z = 0, every node held, so it acts as a rigid plate. In Hertz's theory
$ the ball touches the plate for 2.87 (m^2 / (R E*^2 v))^(1/5) = 53 us
$ (E* = E / (1 - nu^2) against a rigid plate) and rebounds at v. History
$ every step in "part.out", "energy.out" and "contact.out".
*UNIT_SYSTEM
SI
*INCLUDE
ball_mesh.inc
*NODE
     1, -0.015, -0.015, -0.005
     2, -0.005, -0.015, -0.005
     3, 0.005, -0.015, -0.005
     4, 0.015, -0.015, -0.005
     5, -0.015, -0.005, -0.005
     6, -0.005, -0.005, -0.005
     7, 0.005, -0.005, -0.005
     8, 0.015, -0.005, -0.005
     9, -0.015, 0.005, -0.005
    10, -0.005, 0.005, -0.005
    11, 0.005, 0.005, -0.005
    12, 0.015, 0.005, -0.005
    13, -0.015, 0.015, -0.005
    14, -0.005, 0.015, -0.005
    15, 0.005, 0.015, -0.005
    16, 0.015, 0.015, -0.005
    17, -0.015, -0.015, 0
    18, -0.005, -0.015, 0
    19, 0.005, -0.015, 0
    20, 0.015, -0.015, 0
    21, -0.015, -0.005, 0
    22, -0.005, -0.005, 0
    23, 0.005, -0.005, 0
    24, 0.015, -0.005, 0
    25, -0.015, 0.005, 0
    26, -0.005, 0.005, 0
    27, 0.005, 0.005, 0
    28, 0.015, 0.005, 0
    29, -0.015, 0.015, 0
    30, -0.005, 0.015, 0
    31, 0.005, 0.015, 0
    32, 0.015, 0.015, 0
*ELEMENT_SOLID
     1, 2, 1, 2, 6, 5, 17, 18, 22, 21
     2, 2, 2, 3, 7, 6, 18, 19, 23, 22
     3, 2, 3, 4, 8, 7, 19, 20, 24, 23
     4, 2, 5, 6, 10, 9, 21, 22, 26, 25
     5, 2, 6, 7, 11, 10, 22, 23, 27, 26
     6, 2, 7, 8, 12, 11, 23, 24, 28, 27
     7, 2, 9, 10, 14, 13, 25, 26, 30, 29
     8, 2, 10, 11, 15, 14, 26, 27, 31, 30
     9, 2, 11, 12, 16, 15, 27, 28, 32, 31
*PART
"Ball"
1, 1
*PART
"Plate"
2, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
$ the ball moves down at 1 m/s
*INITIAL_VELOCITY
6, 1, 0.0, 0.0, -1.0, 0, 0, 0
0, 0, 0, 0, 0, 0
*CURVE
"Held"
6
0.0, 0.0
1.0, 0.0
$ every node of the plate held (velocity 0 in x, y and z)
*BC_MOTION
6, 2, 0, 0, 0, 0, 0.0, 0.0
1, 1, 6, 1.0, 0
1, 2, 6, 1.0, 0
1, 3, 6, 1.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
$ ball nodes (part 1) against plate faces (part 2): friction 0, default
$ relative penalty 0.1 and damping 0.05
*CONTACT_LEGACY
"Ball on plate"
1
6, 1, 6, 2, 0.0, 0.0, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0, 0
0, 0, 0
*TIME
9.0e-5
*OUTPUT
$ results at the end only; history every 0.1 us (every step); no restart dump
9.0e-5, 1.0e-7, 1.0
*END
