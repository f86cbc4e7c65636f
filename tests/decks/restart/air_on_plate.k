# Restart of a run with gas impacts: air streaming at 1000 m/s onto a
# free aluminium plate (see tests/decks/particles/air_on_plate.k); the
# restart dump at 50 us of 100 us falls while the air pushes the plate, so
# the search budgets, near-face lists and the energy exchange carried to
# the next step matter.
*UNIT_SYSTEM
SI
*COMPONENT_BOX
"Plate"
1, 1, 1, 4, 4, 0
0.06, 0.02, 0.02, 0.062, 0.08, 0.08
*PART
"Plate"
    1,    1
*MAT_ELASTIC
"Aluminium"
    1, 2700.0, 7.0e10, 0.3
*PARTICLE_DOMAIN
  100,    0, 3000
  0.0, 0.0, 0.0, 0.1, 0.1, 0.1
    1,    1,    1,    1,    1,    1
*PARTICLE_AIR
    1
AIR
*INITIAL_VELOCITY
-7, 1, 1000.0, 0.0, 0.0, 0, 0, 0
0, 0, 0, 0, 0, 0
*TIME
   1.0e-4
*OUTPUT
# result states every 100 us, history rows every 5 us, restart dumps every 50 us
   1.0e-4, 5.0e-6, 5.0e-5
*END
