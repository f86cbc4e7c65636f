$ Asks for nodal time integration and element processing on a GPU; the
$ machine has no GPU device, so the run stops.
*NODE
1, 0.0, 0.0, 0.0
*GPU
1, 1
*TIME
1.0e-3
*END
