$ A point mass on a connector spring, the other end of the spring fixed.
$ Node 2 carries m = 10 g of *ADD_MASS; the spring (stiffness k = 1000
$ N/m, mass m_s = 2 g, no damping) joins it to node 1, which is held.
$ Half of the spring's mass sits on each of its nodes, so the node swings
$ with the mass m + m_s/2 = 11 g: angular frequency sqrt(k / 11 g) =
$ 301.511 rad/s, period 20.839 ms. It starts from the rest length at
$ v0 = 0.1 m/s along the spring, so the elongation swings between
$ +-v0 / omega = +-0.33166 mm. The time step is held at a hundredth of
$ the period; five periods are run, with a history row every step. The
$ solver wants one element: a soft cube far off, held at all its nodes,
$ whose own step (about 30 ms) stays above the oscillator's.
*UNIT_SYSTEM
SI
*NODE
    1,  0.0, 0.0, 0.0
    2,  0.1, 0.0, 0.0
   11,  1.0, 0.0, 0.0
   12,  2.0, 0.0, 0.0
   13,  2.0, 1.0, 0.0
   14,  1.0, 1.0, 0.0
   15,  1.0, 0.0, 1.0
   16,  2.0, 0.0, 1.0
   17,  2.0, 1.0, 1.0
   18,  1.0, 1.0, 1.0
*ELEMENT_SOLID
    1,    1,   11, 12, 13, 14, 15, 16, 17, 18
*PART
"Held cube"
    1,    1
*MAT_ELASTIC
"Soft"
    1, 1000.0, 1.0e6, 0.0
*CONNECTOR_SPRING
$ id, node 1, node 2, mass, stiffness, damping, failure force (0: none),
$ force direction (0: both)
    1,    1,    2, 0.002, 1000.0, 0.0, 0.0, 0
*ADD_MASS
$ id, entity (0 node), node, mass spread by nodal mass (0), then the mass
    1,    0,    2, 0.01, 0
*BC_MOTION
$ the cube held
    6,    1,    7,    0,    0,    0,   0.0,   0.0
*BC_MOTION
$ node 1 held in x, y and z; node 2 held in y and z
    0,    1,    7,    0,    0,    0,   0.0,   0.0
*BC_MOTION
    0,    2,    5,    0,    0,    0,   0.0,   0.0
*INITIAL_VELOCITY
$ node 2 along the spring at 0.1 m/s
    0,    2,   0.1, 0.0, 0.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  0.0, 0.0, 0.0
*OUTPUT_NODE
$ node 2 writes its motion to "node.out"
    0,    2
*TIME
$ end time, scale, minimum step, maximum step (period / 100)
  0.105, 0.9, 0.0, 2.0839e-4
*OUTPUT
$ results at the end only; a history row every step; no restart dump
  0.105, 1.0e-4, 1.0
*END
