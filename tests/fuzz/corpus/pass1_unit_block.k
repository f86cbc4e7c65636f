$ A unit block in MMTONS ahead of *UNIT_SYSTEM: its numbers must be
$ converted into the deck's declared system (SI), wherever the block stands.
~CONVERT_FROM_MMTONS
*NODE
1, 1000.0, 2000.0, 3000.0
*PROP_THERMAL
1, 0.0, 0.0, 0.0, 0.0, 293.15
~END_CONVERT
*UNIT_SYSTEM
SI
