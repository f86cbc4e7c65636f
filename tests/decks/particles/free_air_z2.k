# A 1 kg TNT sphere (radius 52.71 mm) lit at its centre in free air, with
# discrete-particle sensors on the diagonal of the domain at 1 m and 2 m
# from the charge (scaled distances Z = 1 and 2 m/kg^(1/3)). The charge
# sits at a corner of the particle domain, whose three faces through it
# reflect and so act as planes of symmetry: the deck holds an eighth of the
# charge. The far faces reflect too, 2.4 m from the charge, so that the
# images of the charge in them reach the 2 m sensor after its positive
# phase. The sensors stand still; their radius is a tenth of their
# distance (0.1 and 0.2 m).
#
# The parameter "count" sets the number of particles: the particle count
# changes the resolution, not the blast.
*PARAMETER
count = 100000
end = 4.0e-3
*UNIT_SYSTEM
SI
# A steel cube of 10 mm well outside the particle domain: the run needs a
# solid element, and the particles do not touch it.
*NODE
    1,   5.00,   5.00,   5.00
    2,   5.01,   5.00,   5.00
    3,   5.01,   5.01,   5.00
    4,   5.00,   5.01,   5.00
    5,   5.00,   5.00,   5.01
    6,   5.01,   5.00,   5.01
    7,   5.01,   5.01,   5.01
    8,   5.00,   5.01,   5.01
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
*PART
"Cube"
    1,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*PARTICLE_DOMAIN
    0,    0, %count
  0.0, 0.0, 0.0, 2.4, 2.4, 2.4
    1,    1,    1,    1,    1,    1
*PARTICLE_AIR
    1
AIR
*PARTICLE_HE
    2
TNT, 7
*GEOMETRY_SPHERE
    7
  0.0, 0.0, 0.0, 0.05271
*PARTICLE_DETONATION
   10
  0.0, 0.0, 0.0, 0.0
*OUTPUT_SENSOR
"Z = 1"
    1,   -7, 0.57735, 0.57735, 0.57735, 0.1
*OUTPUT_SENSOR
"Z = 2"
    2,   -7, 1.15470, 1.15470, 1.15470, 0.2
*TIME
   %end
*OUTPUT
   %end, 1.0e-5, 1.0
*END
