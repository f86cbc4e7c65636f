$ A block (one hexahedron, a 1 m cube, 7850 kg) slides along x on a fixed
$ plate (two hexahedra, 3 x 2 m, 0.5 m thick, top face z = 0), both of a
$ soft elastic material (E = 2.1 GPa: the closed forms do not depend on it,
$ and the soft block allows a large time step, about 1.6 ms),
$ under gravity 9.81 m/s^2 along -z. The block starts resting on the plate
$ at v0 = 1 m/s along x. A *CONTACT between block and plate with friction
$ mu = 0.3 (automatic penalty stiffness, default damping) brakes it: after
$ the first contact transient it decelerates at mu g = 2.943 m/s^2 and
$ stops after v0 / (mu g) = 0.3398 s, having slid v0^2 / (2 mu g) =
$ 0.1699 m. With mu = 0 it keeps v0. The plate's nodes are held. Part
$ history in "part.out" every 2 ms.
*UNIT_SYSTEM
SI
*NODE
     1, 0, 0, 0
     2, 1, 0, 0
     3, 0, 1, 0
     4, 1, 1, 0
     5, 0, 0, 1
     6, 1, 0, 1
     7, 0, 1, 1
     8, 1, 1, 1
   101, -1, -0.5, -0.5
   102, 0.5, -0.5, -0.5
   103, 2, -0.5, -0.5
   104, -1, 1.5, -0.5
   105, 0.5, 1.5, -0.5
   106, 2, 1.5, -0.5
   107, -1, -0.5, 0
   108, 0.5, -0.5, 0
   109, 2, -0.5, 0
   110, -1, 1.5, 0
   111, 0.5, 1.5, 0
   112, 2, 1.5, 0
*ELEMENT_SOLID
     1, 1, 1, 2, 4, 3, 5, 6, 8, 7
   101, 2, 101, 102, 105, 104, 107, 108, 111, 110
   102, 2, 102, 103, 106, 105, 108, 109, 112, 111
*PART
"Block"
1, 1
*PART
"Plate"
2, 1
*MAT_ELASTIC
"Soft elastic"
1, 7850.0, 2.1e9, 0.3
$ the block moves along x at v0
*INITIAL_VELOCITY
6, 1, 1.0, 0.0, 0.0, 0, 0, 0
0, 0, 0, 0, 0, 0
*CURVE
"Earth"
5
0.0, 9.81
1.0, 9.81
$ gravity along -z (direction z, curve 5), on every part
*LOAD_GRAVITY
"Gravity"
3, 5, 0, 0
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
$ block against plate: friction 0.3 (card 2, field 5), automatic penalty
$ stiffness, default damping
*CONTACT
"Block on plate"
1
6, 1, 6, 2, 0.3, 0.0, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0
0, 0, 0, 0.0, 0, 0
*TIME
0.42
*OUTPUT
$ results at the end only; history every 2 ms; no restart dump
0.42, 2.0e-3, 1.0
*END
