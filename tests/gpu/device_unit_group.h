// What the step-by-step tests of the device material units share: the
// strain paths a group of one-point elements follows, a path an element,
// the group's values, the upload of each step's strains, and the runs of a
// host model and of a unit's driver along the paths, a row of stresses and
// history a point and step.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "device_unit_comparison.h"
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

// One step of a group along its paths (strain_of as for next_strains): the
// new total strains and their increments uploaded, the element failure
// flags set to `fail` (one an element), then `driver` run on the group and
// waited for. Returns the driver's status.
template <typename StrainOf>
cudaError_t strain_step(PointGroup& g, std::vector<double>& old, StrainOf strain_of, const std::vector<int32_t>& fail,
                        MaterialDriver driver, const MaterialGroupValues& v) {
  std::vector<double> e, de;
  next_strains(old, e, de, strain_of);
  upload(g.strain, e);
  upload(g.strain_inc, de);
  check_cuda(cudaMemcpy(g.elem_fail.get(), fail.data(), fail.size() * sizeof(int32_t), cudaMemcpyHostToDevice),
             __FILE__, __LINE__);
  const cudaError_t status = driver(g.a, v, nullptr);
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
  return status;
}

// The material axes of the global frame turned by `degrees` about the skew
// axis (1, 2, 3): the rotation cos(t) I + sin(t) [n]x + (1 - cos(t)) n n^T
// as a column matrix (axis after axis), into q.
inline void turned_axes(double degrees, double* q) {
  const double n0 = 1.0 / std::sqrt(14.0), n[3] = {n0, 2.0 * n0, 3.0 * n0};
  const double t = degrees * M_PI / 180.0, co = std::cos(t), si = std::sin(t);
  for (int axis = 0; axis < 3; ++axis)
    for (int i = 0; i < 3; ++i) {
      double r = (i == axis ? co : 0.0) + (1.0 - co) * n[i] * n[axis];
      const int j = 3 - i - axis;  // the third index when i != axis
      if (i != axis) r += si * (((axis - i + 3) % 3 == 1) ? -n[j] : n[j]);
      q[3 * axis + i] = r;
    }
}

// strain(p, k, e): the total strain of path p after step k (1 to n).
using StrainOf = std::function<void(int32_t, int32_t, double*)>;
using Rows = device_unit_comparison::PathSteps;  // [step][path][value]

// The seven paths ramped over `steps` steps to largest strain `amplitude`.
inline StrainOf seven_ramps(int32_t steps, double amplitude) {
  return [steps, amplitude](int32_t p, int32_t k, double* e) {
    ramp_strain(seven_paths[p], k, steps, amplitude, e);
  };
}

// Column `axis` (0 to 2) of the rotation by `degrees` about the skew axis
// (1, 2, 3): co I + si [n]x + (1 - co) n n^T.
inline void skew_turned_axis(double degrees, int axis, double column[3]) {
  const double n0 = 1.0 / std::sqrt(14.0), n[3] = {n0, 2.0 * n0, 3.0 * n0};
  const double t = degrees * M_PI / 180.0, co = std::cos(t), si = std::sin(t);
  for (int i = 0; i < 3; ++i) {
    double r = (i == axis ? co : 0.0) + (1.0 - co) * n[i] * n[axis];
    const int j = 3 - i - axis;  // the third index when i != axis
    if (i != axis) r += si * (((axis - i + 3) % 3 == 1) ? -n[j] : n[j]);
    column[i] = r;
  }
}

// The deformation gradient m = R(s turn) (I + s a) after the share s of a
// path: the stretch gradient a (rows one after the other) applied, then
// turned by the angle s turn about z; e its small-strain measure sym(m - I)
// (engineering shears).
inline void turned_stretch(const double a[9], double turn, double s, double m[3][3], double e[6]) {
  double u[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) u[r][c] = (r == c ? 1.0 : 0.0) + s * a[3 * r + c];
  const double co = std::cos(s * turn), si = std::sin(s * turn);
  const double rot[3][3] = {{co, -si, 0}, {si, co, 0}, {0, 0, 1}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = rot[r][0] * u[0][c] + rot[r][1] * u[1][c] + rot[r][2] * u[2][c];
  e[0] = m[0][0] - 1.0;
  e[1] = m[1][1] - 1.0;
  e[2] = m[2][2] - 1.0;
  e[3] = m[0][1] + m[1][0];
  e[4] = m[1][2] + m[2][1];
  e[5] = m[0][2] + m[2][0];
}

// A point's row: its six stresses, then its `width` history values.
inline std::vector<double> point_row(const double* s, const double* h, size_t width) {
  std::vector<double> row(s, s + 6);
  row.insert(row.end(), h, h + width);
  return row;
}

// The histories of `count` points one after the other, each fresh().
template <typename Fresh>
std::vector<double> histories(uint64_t count, Fresh fresh) {
  std::vector<double> all;
  for (uint64_t i = 0; i < count; ++i) {
    const std::vector<double> h = fresh();
    all.insert(all.end(), h.begin(), h.end());
  }
  return all;
}

// The host model along `paths` paths for n steps, each path from zero
// stress and the history fresh() (`width` values): update(e, de, sig, his)
// a step with the total strain e and its increment de; a point_row a step,
// which end(row) may extend.
template <typename Fresh, typename Update, typename End>
Rows run_host_paths(int32_t paths, int32_t n, size_t width, const StrainOf& strain, Fresh fresh,
                    Update update, End end) {
  Rows out(static_cast<size_t>(n));
  for (int32_t p = 0; p < paths; ++p) {
    double sig[6] = {}, old[6] = {};
    std::vector<double> his = fresh();
    for (int32_t k = 0; k < n; ++k) {
      double e[6], de[6];
      strain(p, k + 1, e);
      for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
      for (int i = 0; i < 6; ++i) old[i] = e[i];
      update(e, de, sig, his.data());
      std::vector<double> row = point_row(sig, his.data(), width);
      end(row);
      out[static_cast<size_t>(k)].push_back(std::move(row));
    }
  }
  return out;
}
template <typename Fresh, typename Update>
Rows run_host_paths(int32_t paths, int32_t n, size_t width, const StrainOf& strain, Fresh fresh,
                    Update update) {
  return run_host_paths(paths, n, width, strain, fresh, update, [](std::vector<double>&) {});
}

// Fails the listed elements of a group of `count`; returns every element's
// flag.
inline std::vector<int32_t> fail_elements(PointGroup& g, uint64_t count,
                                          const std::vector<int32_t>& failed) {
  std::vector<int32_t> fail(count, 0);
  for (const int32_t e : failed) fail[static_cast<size_t>(e)] = 1;
  check_cuda(cudaMemcpy(g.elem_fail.get(), fail.data(), fail.size() * sizeof(int32_t),
                        cudaMemcpyHostToDevice),
             __FILE__, __LINE__);
  return fail;
}

// One step of a group: the total strains e and increments de uploaded,
// run() calls the unit's driver (returning its status), then the wait.
template <typename Run>
void run_step(PointGroup& g, const std::vector<double>& e, const std::vector<double>& de, Run run) {
  upload(g.strain, e);
  upload(g.strain_inc, de);
  EXPECT_EQ(run(), cudaSuccess);
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
}

// A unit's driver over the group's `count` points, a path each, for n
// steps: each step k (1 to n) the paths' total strains and increments are
// uploaded and run(k, e) calls the driver (returning its status; e the
// totals, for what else the unit reads); after the wait a point_row a
// point, and check(h, rows) sees the step's histories and rows.
template <typename Run, typename Check>
Rows run_device_steps(PointGroup& g, uint64_t count, int32_t n, size_t width,
                      const StrainOf& strain, Run run, Check check) {
  std::vector<double> old(6 * count, 0.0);
  Rows out(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    std::vector<double> e, de;
    next_strains(old, e, de, [&](int32_t p, double* ep) { strain(p, k + 1, ep); });
    run_step(g, e, de, [&] { return run(k + 1, e); });
    const std::vector<double> s = g.stress.read(), h = g.his.read();
    auto& rows = out[static_cast<size_t>(k)];
    for (uint64_t p = 0; p < count; ++p) rows.push_back(point_row(&s[6 * p], &h[width * p], width));
    check(h, rows);
  }
  return out;
}

// The output array of the live points holds history word `word` of each
// (histories of `width` values) in single precision.
inline void expect_output(const kernel_test::DeviceArray<float>& output,
                          const std::vector<double>& h, size_t width, size_t word,
                          const std::vector<int32_t>& fail, const char* what) {
  const std::vector<float> values = output.read();
  for (size_t p = 0; p < fail.size(); ++p)
    if (fail[p] == 0) {
      EXPECT_EQ(values[p], static_cast<float>(h[width * p + word])) << what;
    }
}

}  // namespace device_unit_group
