/*
 * Sends one material point to the model of its type, through one switch for the update and one for
 * the set-up. Neither function keeps state: stress, history and stiffness values pass straight
 * through to the model. The set-up may write the material parameters, while the update only sees
 * them through the const pointer in BrittlePoints. A type outside the twelve listed reaches the
 * default and leaves everything unchanged.
 */
#include "materials/brittle_dispatch.h"

#include "materials/mat_cam_clay.h"
#include "materials/mat_ceramic.h"
#include "materials/mat_concrete_cap.h"
#include "materials/mat_fluid.h"
#include "materials/mat_glass.h"
#include "materials/mat_granular.h"
#include "materials/mat_hjc_concrete.h"
#include "materials/mat_hoek_brown.h"
#include "materials/mat_jh_ceramic.h"
#include "materials/mat_lee_tarver.h"
#include "state/material_type_codes.h"

// A stiffness slot that the type's model does not take keeps the value the caller put there:
// concrete gets k2 and k4, cam clay k1 and k2, granular none.
void brittle_point_update(int32_t type, const BrittlePoints& e, int32_t k, const double* eps,
                          const double* deps, double* sig, double* his, double& k1, double& k2,
                          double& k4) {
  // Point 1 reads entry 0. The read comes before the switch, so both volume arrays must be set
  // even for types that ignore them.
  const double vol = e.volume[k - 1], vol0 = e.initial_volume[k - 1];
  switch (type) {
    case material_type_granular: mat_granular(eps, deps, sig, his, e.prm); break;
    case material_type_fluid: mat_fluid(eps, deps, sig, his, e.prm); break;
    // Although e is const, fail is a reference member, so the element's flag can still be passed
    // on as writable.
    case material_type_jh_ceramic: mat_jh_ceramic(deps, sig, e.fail, his, e.prm, vol, vol0, k2, e.element, k); break;
    case material_type_hjc_concrete: mat_hjc_concrete(eps, deps, sig, e.fail, his, e.prm, k2); break;
    case material_type_granular_cap: mat_granular_cap(eps, deps, sig, his, e.prm); break;
    case material_type_ceramic: mat_ceramic(eps, deps, sig, his, e.prm, vol, vol0, k2); break;
    case material_type_concrete: mat_concrete(eps, deps, sig, his, e.prm, k2, k4); break;
    case material_type_hoek_brown: mat_hoek_brown(eps, deps, sig, his, e.prm); break;
    case material_type_lee_tarver: mat_lee_tarver(deps, sig, his, e.prm, k2, e.element, k, e.family); break;
    case material_type_glass: mat_glass(eps, deps, sig, his, e.prm, k4); break;
    case material_type_cam_clay: mat_mcc(eps, deps, sig, his, e.prm, k1, k2); break;
    case material_type_concrete_2018: mat_concrete_2018(eps, deps, sig, his, e.prm, k2, k4); break;
    default: break;
  }
}

void brittle_point_setup(int32_t type, double* prm, double* sig, double* his, double volume,
                         double element_volume, double& s1, double& s2, double& s3) {
  switch (type) {
    case material_type_granular: init_mat_granular(his); break;
    case material_type_fluid: init_mat_fluid(prm, sig, his); break;
    case material_type_jh_ceramic: init_mat_jh_ceramic(prm, his); break;
    case material_type_hjc_concrete: init_mat_hjc_concrete(prm); break;
    case material_type_granular_cap: init_mat_granular_cap(his); break;
    case material_type_ceramic: init_mat_ceramic(prm); break;
    case material_type_concrete: init_mat_concrete(prm, his, s3, volume); break;
    case material_type_hoek_brown: init_mat_hoek_brown(prm); break;
    // The only type that receives element_volume beside the point's own volume.
    case material_type_lee_tarver: init_mat_lee_tarver(prm, his, volume, element_volume, s1, s2); break;
    case material_type_glass: init_mat_glass(prm, his, s1, s2, s3); break;
    case material_type_cam_clay: init_mat_mcc(prm, sig, his, s1, s2); break;
    case material_type_concrete_2018: init_mat_concrete_2018(prm, his, s3, volume); break;
    default: break;
  }
}

