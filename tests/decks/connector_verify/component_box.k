$ A steel box of 40 x 30 x 20 mm meshed by *COMPONENT_BOX into 4 x 3 x 2
$ hexahedra: 5 x 4 x 3 = 60 nodes, 24 elements, part mass
$ rho V = 7850 x 2.4e-5 = 0.1884 kg. A few steps at rest.
*COMPONENT_BOX
"Box"
$ ID, part, Nx, Ny, Nz, coordinate system
    1,    1,    4,    3,    2,    0
$ two opposite corners
  0.0, 0.0, 0.0, 0.04, 0.03, 0.02
*PART
"Box"
    1,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*TIME
 1.0e-7
*OUTPUT
 1.0e-7, 1.0e-8, 1.0
*END
