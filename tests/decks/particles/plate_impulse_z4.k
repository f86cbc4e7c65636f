# A 1 kg TNT sphere (radius 52.71 mm) lit at its centre, and a square
# plate facing it at "distance" R = 4 m, 0.8 R wide: scaled distance
# Z = 4 m/kg^(1/3). The charge sits at a corner of the particle domain,
# whose three faces through it reflect and so act as planes of symmetry:
# the deck holds an eighth of the charge and a quarter of the plate (0.4 R
# square in 4 x 4 hexahedra, 0.01 R thick, every node fixed: a soft
# material, so that the plate's step does not limit the particles'), and the
# corner of the plate is seen 29.5 degrees off its normal. The plate lies
# against the far face of the domain, so the air loads it from the front
# only; the other faces reflect too, R from the charge, so that the images
# of the charge in them reach the plate after its positive phase. The
# plate is the particle contact.
#
# Every length, the end time and the output interval are the parameter
# "scale" times a figure: with scale = 2 the deck is the same blast at
# twice the size (charge x 8), exact in binary.
*PARAMETER
scale = 1.0
distance = 4.0
count = 40000
end = 1.02e-2
*UNIT_SYSTEM
SI
*COMPONENT_BOX
"Plate"
1, 1, 1, 4, 4, 0
[%scale*%distance], 0.0, 0.0, [%scale*1.01*%distance], [%scale*0.4*%distance], [%scale*0.4*%distance]
*PART
"Plate"
    1,    1
*MAT_ELASTIC
"Plate"
    1, 7850.0, 2.1e9, 0.3
*BC_MOTION
    6,    1,    7,    0
*PARTICLE_DOMAIN
    6,    1, %count
  0.0, 0.0, 0.0, [%scale*1.01*%distance], [%scale*%distance], [%scale*%distance]
    1,    1,    1,    1,    1,    1
*PARTICLE_AIR
    1
AIR
*PARTICLE_HE
    2
TNT, 7
*GEOMETRY_SPHERE
    7
  0.0, 0.0, 0.0, [%scale*0.05271]
*PARTICLE_DETONATION
   10
  0.0, 0.0, 0.0, 0.0
*TIME
   [%scale*%end]
*OUTPUT
   [%scale*%end], [%scale*0.01*%end], 1.0
*END
