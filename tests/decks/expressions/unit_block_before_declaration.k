$ A block in SI ahead of the deck's *UNIT_SYSTEM MMTONS: its coordinates
$ are converted into MMTONS (x 1000), the deck's system, although the
$ block stands before the declaration.
~CONVERT_FROM_SI
*NODE
1, 1.0, 2.0, 3.0
~END_CONVERT
*UNIT_SYSTEM
MMTONS
