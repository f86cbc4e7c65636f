# A copper cube of Zerilli-Armstrong metal (which needs its thermal property)
# squeezed along x by an initial velocity field: the plastic work it converts
# into heat shows as the part's thermal energy, which starts at 0 from the
# initial temperature at the reference temperature 293.
*NODE
1, 0.0, 0.0, 0.0
2, 0.01, 0.0, 0.0
3, 0.01, 0.01, 0.0
4, 0.0, 0.01, 0.0
5, 0.0, 0.0, 0.01
6, 0.01, 0.0, 0.01
7, 0.01, 0.01, 0.01
8, 0.0, 0.01, 0.01
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*PART
"Copper"
1, 2
*PROP_THERMAL
"copper heat"
4, 1.7e-5, 385.0, 0.0, 0.9, 293.0, 0.0, 1
*MAT_ZA
"za"
2, 8960, 1.2e11, 0.34, 0, 4, 0, 0
4.6e7, 5e3, 0, 8.9e8, 0.5, 0, 0, 0
0.001, 1e-5, 0.002, 1e-4, 0
*INITIAL_TEMPERATURE
6, 1, 10
*FUNCTION
10
293.0
*INITIAL_VELOCITY
  100,    0,   0.0, 0.0, 0.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  -5000.0, 0.0, 0.0
*TIME
   2.0e-6, 0.7
*OUTPUT
   1.0e-6, 2.0e-7, 1.0
*END
