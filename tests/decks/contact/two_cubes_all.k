$ Two unit cubes 0.1 apart, one *CONTACT of every part with every part
$ (ALL / ALL), titled, friction 0.2, automatic stiffness, defaults for the
$ deactivation time, damping and edge angle.
*INCLUDE
two_cubes_base.inc
*CONTACT
"Cubes"
5
100, 0, 100, 0, 0.2, 0.0, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0
0, 0, 0, 0.0, 0, 0
*END
