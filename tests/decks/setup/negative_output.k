$ A negative ASCII output interval (line 5, second field).
*NODE
1, 0.0, 0.0, 0.0
*OUTPUT
1.0e-4, -1.0e-5
*TIME
1.0e-3
*END
