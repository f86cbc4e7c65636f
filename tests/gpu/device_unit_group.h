// What the step-by-step tests of the device material units share: the
// strain paths a group of one-point elements follows, a path an element,
// the group's values and the upload of each step's strains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gpu/material_units.h"
#include "kernel_test_support.h"

namespace device_unit_group {

// The direction of the total strain (engineering shears) at a path's end;
// a cyclic path turns back at its middle.
struct StrainPath {
  const char* name;
  double direction[6];
  bool cyclic;
};

// Seven strain paths through tension, compression, shear and a reversal.
inline constexpr StrainPath seven_paths[] = {
    {"uniaxial tension", {1, 0, 0, 0, 0, 0}, false},
    {"uniaxial compression", {-1, 0, 0, 0, 0, 0}, false},
    {"hydrostatic tension", {1, 1, 1, 0, 0, 0}, false},
    {"hydrostatic compression", {-1, -1, -1, 0, 0, 0}, false},
    {"simple shear", {0, 0, 0, 2, 0, 0}, false},
    {"mixed", {0.6, -0.3, -0.1, 0.8, -0.5, 0.3}, false},
    {"cyclic tension", {1, -0.3, -0.3, 0.2, 0, 0}, true},
};

// The total strain of path p after step k of `steps` with largest strain a.
inline void ramp_strain(const StrainPath& p, int32_t k, int32_t steps, double a, double e[6]) {
  double s = static_cast<double>(k) / steps;
  if (p.cyclic) s = s <= 0.5 ? 2.0 * s : 2.0 - 4.0 * (s - 0.5);
  for (int i = 0; i < 6; ++i) e[i] = a * s * p.direction[i];
}

// The same for a unit that reads the stretch tensor too: u is I plus the
// total strain e (tensor shears).
inline void ramp_stretch(const StrainPath& p, int32_t k, int32_t steps, double a, double e[6], double u[6]) {
  ramp_strain(p, k, steps, a, e);
  for (int i = 0; i < 3; ++i) u[i] = 1.0 + e[i];
  for (int i = 3; i < 6; ++i) u[i] = 0.5 * e[i];
}

// One step along a group's paths: `strain_of(p, e)` writes the total
// strain of path p after the step; `e` gets every path's total, `de` its
// increment from `old`, and `old` moves on to the new totals.
template <typename StrainOf>
void next_strains(std::vector<double>& old, std::vector<double>& e, std::vector<double>& de,
                  StrainOf strain_of) {
  e.assign(old.size(), 0.0);
  de.assign(old.size(), 0.0);
  for (size_t p = 0; p < old.size() / 6; ++p) strain_of(static_cast<int32_t>(p), &e[6 * p]);
  for (size_t i = 0; i < e.size(); ++i) de[i] = e[i] - old[i];
  old = e;
}

// The values of a group of n one-point elements of the first family.
inline MaterialGroupValues one_point_group(uint64_t n, double time_step) {
  MaterialGroupValues v;
  v.ips_per_element = 1;
  v.element_count = n;
  v.family_code = 1;
  v.ip_count = n;
  v.slice_ip_count = n;
  v.time_step = time_step;
  return v;
}

// The device arrays of a group of one-point elements that most units use
// (failure flags, strains, stresses, histories, moduli, the decay work
// and the stiffness), wired into `a`; `stresses` holds six values a point.
struct PointGroup {
  PointGroup(const double* prm, const std::vector<double>& stresses,
             const std::vector<double>& history)
      : ip_fail(stresses.size() / 6, 0),
        elem_fail(stresses.size() / 6, 0),
        strain(stresses.size(), 0.0),
        strain_inc(stresses.size(), 0.0),
        stress(stresses),
        his(history),
        bulk(stresses.size() / 6, 0.0),
        shear(stresses.size() / 6, 0.0),
        work_d(stresses.size() / 6, 0.0),
        stiffness(stresses.size(), 0.0) {
    a.mat_parm = prm;
    a.ip_fail = ip_fail.get();
    a.elem_fail = elem_fail.get();
    a.strain = strain.get();
    a.strain_inc = strain_inc.get();
    a.stress = stress.get();
    a.history = his.get();
    a.ip_bulk = bulk.get();
    a.ip_shear = shear.get();
    a.ip_work_d = work_d.get();
    a.elem_stiffness = stiffness.get();
  }
  kernel_test::DeviceArray<int32_t> ip_fail, elem_fail;
  kernel_test::DeviceArray<double> strain, strain_inc, stress, his, bulk, shear, work_d, stiffness;
  MaterialGroupArrays a;
};

// Copies `from` to the device array at `to`.
inline void upload(double* to, const std::vector<double>& from) {
  check_cuda(cudaMemcpy(to, from.data(), from.size() * sizeof(double), cudaMemcpyHostToDevice),
             __FILE__, __LINE__);
}
inline void upload(const kernel_test::DeviceArray<double>& to, const std::vector<double>& from) {
  upload(to.get(), from);
}

}  // namespace device_unit_group
