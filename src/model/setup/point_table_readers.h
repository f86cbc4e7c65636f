// Which per-point tables of the step a run keeps (database/integration_point_state.h):
// a family's deformation gradients F only where something after the step's
// element pass reads them, its coordinate gradients only where something
// besides the host forces does.
#pragma once

// Decides point_f_kept and point_gradients_kept of every family from what the
// run holds; called before the first step of a run and of a continued run.
// F is kept for a family when
//  - the devices run the element phases (they fetch F and the gradients),
//  - a trim may re-place nodes between the kinematics and the forces, or
//  - a cross section, a state deck (its element states), splitting (its
//    strain normals) or an element of the family with a material that reads
//    F in its update (Mooney-Rivlin, fibre, tissue, Bergstrom-Boyce, user and
//    script materials) or with material directions (the result database
//    pushes them forward with F) reads it;
// and for the families whose step cannot carry F outside its table (tetl,
// hexc, pril, pric: element_kernels.h). The gradients are kept on the devices,
// with a trim, and for the families whose forces do not form them again.
void decide_point_tables();
