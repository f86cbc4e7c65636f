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

void brittle_point_update(int32_t type, const BrittlePoints& e, int32_t k, const double* eps,
                          const double* deps, double* sig, double* his, double& k1, double& k2,
                          double& k4) {
  const double vol = e.volume[k - 1], vol0 = e.initial_volume[k - 1];
  switch (type) {
    case 7: mat_granular(eps, deps, sig, his, e.prm); break;
    case 8: mat_fluid(eps, deps, sig, his, e.prm); break;
    case 20: mat_jh_ceramic(deps, sig, e.fail, his, e.prm, vol, vol0, k2, e.element, k); break;
    case 21: mat_hjc_concrete(eps, deps, sig, e.fail, his, e.prm, k2); break;
    case 27: mat_granular_cap(eps, deps, sig, his, e.prm); break;
    case 31: mat_ceramic(eps, deps, sig, his, e.prm, vol, vol0, k2); break;
    case 34: mat_concrete(eps, deps, sig, his, e.prm, k2, k4); break;
    case 42: mat_hoek_brown(eps, deps, sig, his, e.prm); break;
    case 46: mat_lee_tarver(deps, sig, his, e.prm, k2, e.element, k, e.family); break;
    case 47: mat_glass(eps, deps, sig, his, e.prm, k4); break;
    case 49: mat_mcc(eps, deps, sig, his, e.prm, k1, k2); break;
    case 51: mat_concrete_2018(eps, deps, sig, his, e.prm, k2, k4); break;
    default: break;
  }
}

void brittle_point_setup(int32_t type, double* prm, double* sig, double* his, double volume,
                         double element_volume, double& s1, double& s2, double& s3) {
  switch (type) {
    case 7: init_mat_granular(his); break;
    case 8: init_mat_fluid(prm, sig, his); break;
    case 20: init_mat_jh_ceramic(prm, his); break;
    case 21: init_mat_hjc_concrete(prm); break;
    case 27: init_mat_granular_cap(his); break;
    case 31: init_mat_ceramic(prm); break;
    case 34: init_mat_concrete(prm, his, s3, volume); break;
    case 42: init_mat_hoek_brown(prm); break;
    case 46: init_mat_lee_tarver(prm, his, volume, element_volume, s1, s2); break;
    case 47: init_mat_glass(prm, his, s1, s2, s3); break;
    case 49: init_mat_mcc(prm, sig, his, s1, s2); break;
    case 51: init_mat_concrete_2018(prm, his, s3, volume); break;
    default: break;
  }
}

