# An air box of 0.4 m (AIR at 1.2 kg/m3 and 293 K) holding a TNT sphere of
# radius 20 mm at its centre, 20,000 particles in all. Air and high
# explosive weigh ten times per kilogram, so the counts follow the masses:
# 0.0768 kg of air and 0.0546 kg of TNT. The sphere fills less than 0.1 %
# of the box, so its volume is sampled again in its own box. No contact
# entity, no detonation point: the charge keeps its detonation state.
*UNIT_SYSTEM
SI
*INCLUDE
cube.inc
*PARTICLE_DOMAIN
    0,    0, 20000
  0.0, 0.0, 0.0, 0.4, 0.4, 0.4
    0,    0,    0,    0,    0,    0
*PARTICLE_AIR
    1
AIR
*PARTICLE_HE
    2
TNT, 7
*GEOMETRY_SPHERE
    7
  0.2, 0.2, 0.2, 0.02
*END
