# kestova example: 1 kg of TNT over a clamped steel plate.
#
# A 500 x 500 x 5 mm mild steel plate (Johnson-Cook, 20 x 20 x 2 hexahedra
# made by *COMPONENT_BOX) is clamped along its four edges. A 1 kg TNT
# charge 0.3 m above its centre loads its top faces through the built-in
# air blast (*LOAD_AIR_BLAST, docs/air-blast.md): the blast arrives after
# about 0.05 ms and the plate bulges away from it, most of the blast's work
# ending as plastic work (part.out, energy.out). About 2,700 steps.
#
# Units: SI throughout (m, kg, s, Pa, J, K); the charge mass is in kg of TNT.
#
# Run it with
#     build/kestova i=examples/blast_plate.k o=build/blast-run
# It takes about ten seconds. docs/keywords.md describes every keyword used.
*UNIT_SYSTEM
  1
*TIME
# end time [s]
  1.0e-3
*OUTPUT
# result interval, history interval, dump interval (beyond the end: none)
  1.0e-4, 1.0e-5, 1.0
*PART
"plate"
  1, 1
*MAT_JC
"mild steel"
# ID, density [kg/m3], Young's modulus [Pa], Poisson's ratio
  1, 7850.0, 2.1e11, 0.3
# A, B [Pa], n, C, m, T0, Tm [K], reference strain rate [1/s]
  350.0e6, 275.0e6, 0.36, 0.022, 1.0, 293.0, 1793.0, 1.0
# specific heat [J/(kg K)], share of plastic work that heats
  477.0, 0.9
*COMPONENT_BOX
"plate"
# component ID, part, elements along x, y, z, coordinate system (0: global)
  1, 1, 20, 20, 2, 0
# two opposite corners [m]: the top face at z = 0
  -0.25, -0.25, -0.005, 0.25, 0.25, 0.0
# The clamped rim: four thin boxes around the edges, gathered in one
# geometry set, whose nodes *BC_MOTION holds.
*GEOMETRY_BOX
# geometry ID, coordinate system; then two opposite corners [m]
  1, 0
  -0.251, -0.251, -0.006, -0.249, 0.251, 0.001
*GEOMETRY_BOX
  2, 0
  0.249, -0.251, -0.006, 0.251, 0.251, 0.001
*GEOMETRY_BOX
  3, 0
  -0.251, -0.251, -0.006, 0.251, -0.249, 0.001
*GEOMETRY_BOX
  4, 0
  -0.251, 0.249, -0.006, 0.251, 0.251, 0.001
*SET_GEOMETRY
# set ID, first geometry; then the further geometries
  1, 1
  2, 3, 4
*BC_MOTION
"clamped rim"
# entity type 8 (geometry set), set 1, all translations held (7)
  8, 1, 7, 0
*LOAD_AIR_BLAST
"1 kg TNT"
# command ID
  1
# entity type 6 (part), part 1, charge [kg TNT], centre x, y, z [m],
# walls (0: none), diffraction levels (0)
  6, 1, 1.0, 0.0, 0.0, 0.3, 0, 0
# time offset (0), ground plane (0: none), end time (0: never)
  0, 0, 0.0
*OUTPUT_NODE
# entity type 0 (node): the centre of the top face. The box's nodes are
# numbered from its lower corner, x fastest: 1 + i + 21 j + 441 k, here
# i = j = 10, k = 2
  0, 1103
*END
