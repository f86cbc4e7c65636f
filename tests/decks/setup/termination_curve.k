$ The end of the run is left to curve 7 (fcn(7) in the end-time field), so
$ the end time stays open and the default output intervals, taken as
$ fractions of it, would never come during the run.
*NODE
1, 0.0, 0.0, 0.0
*CURVE
7
0, 0
1, 1
*TIME
fcn(7)
*END
