$ A steel cylinder of radius 20 mm and length 100 mm along z meshed by
$ *COMPONENT_CYLINDER with N1 = 4 elements along the axis and N2 = 2 along
$ each side of the five blocks of its cross-section: 5 N2^2 N1 = 80
$ hexahedra, 25 nodes in each of the 5 layers (125). Its outer nodes lie
$ on the radius; the polygonal section keeps the volume below pi R^2 L.
$ A few steps at rest; the state deck written with the restart dump at
$ the end holds the node positions.
*COMPONENT_CYLINDER
"Rod"
$ ID, part, N1, N2, coordinate system
    1,    1,    4,    2,    0
$ end points, radius at each end (0: the same)
  0.0, 0.0, 0.0, 0.0, 0.0, 0.1, 0.02, 0.0
*PART
"Rod"
    1,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*TIME
 1.0e-7
$ a restart dump (and the state deck of all parts) at the end only
*OUTPUT
 1.0e-7, 1.0e-8, 0.0
    0,    0,  100,    0
*END
