// Re-creation of the SPH module on a restart: the restored store (the
// particle segments, the records and the module counts of the dump) is
// handed to the create entry of the module kind the dumped run used, with
// the restart flag set, so that the particles go on where the dump left
// them.
#pragma once

// Called by the restart set-up; nothing without particles. A Solid SPH run
// is refused: its deviatoric stresses, plastic strains and damage live
// only in the module and are not in the dump.
void sph_create_fluid();
