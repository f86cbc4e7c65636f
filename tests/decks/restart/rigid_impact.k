$ A rigid steel cube (part 2, spinning slowly about z) falls at 20 m/s on
$ an elastic steel cube (part 1) whose bottom face is the rigid connector
$ 7, under one *CONTACT of all parts: the impact passes the rigid body's
$ energy into the elastic cube through contact forces, the energy balance
$ stays flat and the momentum of the three bodies stays as it was. Restart
$ dumps every 3 ms, before and during the contact.
*UNIT_SYSTEM
SI
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 1.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
11, 0.0, 0.0, 1.1
12, 1.0, 0.0, 1.1
13, 1.0, 1.0, 1.1
14, 0.0, 1.0, 1.1
15, 0.0, 0.0, 2.1
16, 1.0, 0.0, 2.1
17, 1.0, 1.0, 2.1
18, 0.0, 1.0, 2.1
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 2, 11, 12, 13, 14, 15, 16, 17, 18
*PART
"Lower cube"
1, 1
*PART
"Upper cube"
2, 2
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*MAT_RIGID
$ no E: the rigid part keeps the default contact stiffness (1e13), whose
$ contact step resolves the impact of these 1 m elements in more steps
"Rigid steel"
2, 7850.0
$ part 2 moves down and turns about its vertical axis
*INITIAL_VELOCITY
6, 2, 0.0, 0.0, -20.0, 0.0, 0.0, 2.0
0.5, 0.5, 1.6, 0, 0, 0
*SET_NODE
7
1, 2, 3, 4
*CONNECTOR_RIGID
"Bottom face"
7, 1, 7, 0, 0, 0, 0
*CONTACT
"Cubes"
1
100, 0, 100, 0, 0.0, 0.0, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0
0, 0, 0, 0.0, 0, 0
*TIME
1.0e-2
*OUTPUT
$ result states every ms, history rows every 0.1 ms, restart dumps every 3 ms
1.0e-3, 1.0e-4, 3.0e-3
*OUTPUT_NODE
0, 15
*END
