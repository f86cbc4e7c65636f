// Keeping an element's kinematic state consistent when other subsystems
// change it outside the step's element phases.
//
// reset_element_reference: F of one point of the current nodal coordinates
// relative to the element's stored reference gradients. Element activation
// inverts it and stores the inverse as the point's initial deformation
// gradient, so the element starts stress-free in the shape it has when it is
// switched on. The linear hexahedron's member also sets the point's initial
// volume to det J. With apply 1 and an element that has an initial
// deformation gradient, F * F0 is returned, the F the kinematics form.
//
// hexc_reset_geometry and pric_reset_geometry rebuild the point volumes,
// gradients and initial deformation gradients of a cubic hexahedron or prism
// whose nodes mesh trimming re-placed, so that the next kinematics call
// gives the same F as before (the caller then sets inifmat_flg to 1);
// hexc_volume_ratio is the ratio of the current volume to the stored point
// volumes. Failed elements are left alone by the re-geometry.
//
// Element and point indices are 1-based; F is nine doubles in column order.
#pragma once

#include <cstdint>

// Does nothing (F unwritten) for a family code outside 1..9.
void reset_element_reference(int32_t element, int32_t family, int32_t point, double f[9],
                             int32_t apply);

// ratio: new over old total volume; unchanged for a failed element.
void hexc_reset_geometry(int32_t element, double& ratio);
void pric_reset_geometry(int32_t element, double& ratio);
double hexc_volume_ratio(int32_t element);

// F of point `point` of an element at the current coordinates, as the
// kinematics forms it (a collapsed point of the linear families: the
// identity, times F0 where given); nothing for a family code outside 1..9.
// The readers of a family whose F the step does not keep take it from here.
void current_point_deformation_gradient(int32_t element, int32_t family, int32_t point, double f[9]);
