$ Node coordinates and a reference temperature written in other unit
$ systems than the deck's, which declares SI after the blocks.
$ MMTONS: lengths in mm (x 0.001 into SI), temperatures in K (unchanged).
$ IPS: lengths in inch (x 0.0254), temperatures in F ((F + 459.67) / 1.8).
~CONVERT_FROM_MMTONS
*NODE
1, 1000.0, 2000.0, 3000.0
*PROP_THERMAL
1, 0.0, 0.0, 0.0, 0.0, 300.0
~END_CONVERT
~CONVERT_FROM_IPS
*NODE
2, 100.0, 0.0, 0.0
*PROP_THERMAL
2, 0.0, 0.0, 0.0, 0.0, 80.33
~END_CONVERT
*UNIT_SYSTEM
SI
