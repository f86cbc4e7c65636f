# kestova example: an aluminium block dropped onto a rigid floor.
#
# A 100 mm cube of 6061 aluminium (Johnson-Cook, 8 x 8 x 8 hexahedra made by
# *COMPONENT_BOX) falls from 1 m: it starts 1 mm above the floor at the
# impact speed sqrt(2 g h) = 4.43 m/s, under gravity. The floor is a rigid
# slab held in place; a one-way *CONTACT keeps the block's nodes out of its
# faces. The block bounces back at about 4.05 m/s, a little of its kinetic
# energy turned into plastic and viscous work and contact damping (part.out,
# energy.out). About 1,100 steps.
#
# Units: SI throughout (m, kg, s, Pa, J, K).
#
# Run it with
#     build/kestova i=examples/drop_test.k o=build/drop-run
# It takes about ten seconds. docs/keywords.md describes every keyword used.
*UNIT_SYSTEM
# SI: the automatic contact stiffness needs the deck's units
  1
*TIME
# end time [s]
  2.0e-3
*OUTPUT
# result interval, history interval, dump interval (beyond the end: none)
  1.0e-4, 1.0e-5, 1.0
*PART
"block"
# part ID, material ID
  1, 1
"floor"
  2, 2
*MAT_JC
"6061 aluminium"
# ID, density [kg/m3], Young's modulus [Pa], Poisson's ratio
  1, 2700.0, 6.9e10, 0.33
# A, B [Pa], n, C, m, T0, Tm [K], reference strain rate [1/s]
  324.0e6, 114.0e6, 0.42, 0.002, 1.34, 293.0, 925.0, 1.0
# specific heat [J/(kg K)], share of plastic work that heats
  900.0, 0.9
*MAT_RIGID
"floor"
# ID, density, Young's modulus and Poisson's ratio (for the contact stiffness)
  2, 7850.0, 2.1e11, 0.3
*COMPONENT_BOX
"block"
# component ID, part, elements along x, y, z, coordinate system (0: global)
  1, 1, 8, 8, 8, 0
# two opposite corners [m]: 1 mm above the floor
  -0.05, -0.05, 0.001, 0.05, 0.05, 0.101
*COMPONENT_BOX
"floor"
  2, 2, 4, 4, 1, 0
  -0.2, -0.2, -0.02, 0.2, 0.2, 0.0
*BC_MOTION
"floor held"
# entity type 6 (part), part 2, all translations (7) and rotations (7) held
  6, 2, 7, 7
*INITIAL_VELOCITY
# entity type 6 (part), part 1, velocity x, y, z [m/s]
  6, 1, 0.0, 0.0, -4.43
*CURVE
# curve 1: gravity 9.81 m/s2 at all times
  1
  0.0, 9.81
  1.0, 9.81
*LOAD_GRAVITY
# direction 3 (z), curve 1: a positive value pulls towards -z
  3, 1
*CONTACT
"block on floor"
# side 1: part 1; side 2: part 2; friction 0.3; stiffness 0 (automatic)
  6, 1, 6, 2, 0.3, 0.0
# merged faces (0), damping 0.1 of critical, no geometries, no offsets
  0, 0.1, 0, 0, 0.0, 0.0, 0.0
# no wear or heat curves, edge angle 40 degrees, one way (1): only the
# block's nodes are kept out of the floor's faces
  0, 0, 0, 40.0, 1
*END
