/*
 * Drives a one-element model held entirely in the solver's global database. The constructor fills
 * the tables with one material, one part and one tetrahedron and runs the material set-up. Each
 * step then writes the strain, deformation and volume into the segments, calls the host's dispatch
 * or the device group, and reads the result back as a Row. The uniaxial-stress step repeats the
 * ordinary step from a saved state until the lateral stress vanishes. Because the database, the
 * counts and the step clock are global, two drivers cannot be alive at once. Nine holds a 3x3
 * matrix in column order: row i, column j is at i + 3 * j.
 */
#include "material_point_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "database/element_families.h"
#include "device_point_group.h"
#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "materials/user_material_library.h"
#include "materials/eroded_elements.h"
#include "materials/material_setup.h"
#include "materials/material_state.h"
#include "materials/stress_update.h"
#include "database/history_tables.h"
#include "model/parts/part_tables.h"
#include "state/curve_state.h"
#include "numerics/curves/curve_table.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "state/run_control.h"
#include "state/step_state.h"

namespace material_driver {

namespace {

constexpr int32_t tet = 1;  // the linear tetrahedron's family code: one point

// Repeated calls with one name extend the segment, which add_curves relies on to lay its pairs and
// records one after another.
void put_i(std::string_view name, const std::vector<int32_t>& v) {
  db_reserve_ia(name, 1, v.data(), static_cast<int32_t>(v.size()));
}
void put_r(std::string_view name, const std::vector<double>& v) {
  db_reserve_ra(name, 1, v.data(), static_cast<int32_t>(v.size()));
}
void room(std::string_view name, std::string_view kind, int64_t count) {
  db_resize_by(name, 1, count, kind);
}

double* segment(int64_t* start) { return ra + *start; }

// The counts live outside the database, so they are cleared together with it; otherwise a second
// point would start with the elements, parts or equation of state of the first. The curve counts
// are not cleared here but by add_curves.
void reset_counts() {
  db_reset();
  for (int32_t& n : element_count) n = 0;
  for (int32_t& n : n_element_groups) n = 0;
  n_parts = n_materials = 0;
  n_eos = 0;
  eos_volume_work_active = 0;
  element_eroded_in_step = surface_rebuild_state = erosion_pending = 0;
}

// The tabulated curves with user IDs ids (1..n when empty), records in the
// same order.
void add_curves(const std::vector<std::vector<std::pair<double, double>>>& curves,
                const std::vector<int32_t>& ids) {
  n_curves = n_functions = n_integral_curves = n_curve_records = max_curve_id = 0;
  if (curves.empty()) return;
  const int32_t n = static_cast<int32_t>(curves.size());
  auto id_of = [&](int32_t c) { return ids.empty() ? c + 1 : ids[static_cast<size_t>(c)]; };
  // The map from user ID to record is indexed by the ID itself, so it needs the largest ID as its
  // length. IDs {7, 3} give 7 entries for two records.
  int32_t largest = n;
  for (int32_t c = 0; c < n; ++c) largest = std::max(largest, id_of(c));
  room("ip_lc_u2i", "i", largest);
  // Pair numbers count from 1 through all curves, and the last pair is inclusive. Curves of 3 and
  // 2 pairs get the ranges 1 to 3 and 4 to 5.
  int32_t first = 1;
  for (int32_t c = 0; c < n; ++c) {
    for (const auto& [x, y] : curves[static_cast<size_t>(c)]) put_r("ip_lc_val", {x, y});
    std::vector<int32_t> ints(lc_record_width, 0);
    ints[lc_user_id - 1] = id_of(c);
    ints[lc_first_pair - 1] = first;
    first += static_cast<int32_t>(curves[static_cast<size_t>(c)].size());
    ints[lc_last_pair - 1] = first - 1;
    ints[lc_kind - 1] = kind_tabulated;
    put_i("ip_lc_idat", ints);
    put_r("ip_lc_rdat", std::vector<double>(lc_record_width, 0.0));
    // A record the reader made itself has no user ID, so no entry in the map.
    if (id_of(c) > 0) ia[ip_lc_u2i + id_of(c) - 1] = c + 1;
  }
  n_curves = n_curve_records = n;
  max_curve_id = largest;
}

}  // namespace

PointDriver::PointDriver(const Material& m, Side side) : type_(m.type) {
  reset_counts();
  fill_history_tables();
  // The user-material slots as the model set-up declares them: the loaded
  // library's or the built-in declarations, and the script material's.
  declare_user_material_slots();
  add_curves(m.curves, m.curve_ids);
  // The erosion notes of the point go nowhere: the caller's file name (it
  // may name a folder that is gone) comes back with the destructor.
  close_output_unit(eroded_elements_unit, false);
  saved_eroded_name_ = output_file_names.eroded_elements;
  output_file_names.eroded_elements = "/dev/null";

  std::vector<double> block(material_parameter_count, 0.0);
  // A shorter block is filled up with zeros and a longer one is cut, so the segment has the full
  // parameter width either way.
  std::copy_n(m.prm.begin(), std::min<size_t>(m.prm.size(), block.size()), block.begin());
  put_i("ip_mat_type", {m.type});
  put_i("ip_mat_i2u", {1});
  put_r("ip_mat_parm", block);
  put_i("ip_mat_fcn", std::vector<int32_t>(material_parameter_count, 0));  // no field functions
  put_i("ip_part_matid", {1});
  put_i("ip_part_i2u", {1});
  put_i("ip_part_eosid", {m.eos.empty() ? 0 : 1});
  put_r("ip_part_rdata", std::vector<double>(part_real_count, 0.0));
  if (!m.eos.empty()) {
    std::vector<double> e(eos_parameter_count, 0.0);
    std::copy_n(m.eos.begin(), std::min<size_t>(m.eos.size(), e.size()), e.begin());
    put_r("ip_eos_parm", e);
    put_i("ip_eos_type", {m.eos_type});
    put_i("ip_eos_i2u", {1});
    n_eos = 1;
    // The pressure work of the steps goes into the point's
    // equation-of-state energy, as in a run with a part that has one.
    eos_volume_work_active = 1;
  }
  n_parts = n_materials = 1;

  const int32_t hl = history_length();
  put_i("ip_tetl_pid", {1});
  put_i("ip_tetl_fail", {0});
  put_i("ip_tetl_inifmat_flg", {0});  // no initial deformation gradient
  // The 1-based start of the point's history inside its segment, just past the front guard. It
  // must agree with history(), which skips the same number of values.
  put_i("ip_tetl_lochis", {1 + PointDriver::guard_count});
  put_i("ip_tetl_i2u", {1});
  // Four corners at the origin: a field of the position (a material
  // parameter given by a function) is taken there.
  put_i("ip_tetl_node", {1, 2, 3, 4});
  put_r("ip_node_coord", std::vector<double>(12, 0.0));
  put_r("ip_node_ini_coord", std::vector<double>(12, 0.0));
  for (const char* q : {"ip_tetl_strain", "ip_tetl_deps", "ip_tetl_stress", "ip_tetl_umat"})
    room(q, "r", 6);
  room("ip_tetl_eosdata", "r", 3);
  room("ip_tetl_field", "r", 1);
  room("ip_tetl_stiffness", "r", 6);
  room("ip_tetl_fmat", "r", 9);
  room("ip_tetl_rmat", "r", 9);
  // The layout is front guard, history, back guard. A type without history still gets one slot
  // between the guards; the sizes in guards_intact, save and restore repeat this formula.
  room("ip_tetl_history", "r", std::max(1, hl) + 2 * guard_count);
  room("ip_tetl_eint", "s", 1);
  // The point's volume, by default that of a cube of the element size: the
  // models that take a length from the volume (bulk viscosity) see the same
  // length as those that take the size.
  const double volume = m.volume > 0.0 ? m.volume : m.element_size * m.element_size * m.element_size;
  // Present and initial volume start equal, so the volume ratio of the first state is 1.
  put_r("ip_tetl_volume", {volume});
  put_r("ip_tetl_inivol", {volume});
  put_r("ip_tetl_esize", {m.element_size});
  element_count[tet] = 1;
  n_element_groups[tet] = 1;
  std::vector<int32_t> rows(20, 0);
  rows[0] = 1;
  rows[10] = 2;
  put_i("ip_solid_group", rows);

  const FamilySegments& s = family_segments[tet];
  for (int i = 0; i < 9; ++i) segment(s.fmat)[i] = identity[static_cast<size_t>(i)];
  for (int i = 0; i < 9; ++i) segment(s.rmat)[i] = identity[static_cast<size_t>(i)];
  for (int i = 0; i < 6; ++i) segment(s.umat)[i] = u_old_[static_cast<size_t>(i)];
  double* block_start = segment(s.history);
  const int32_t guarded = std::max(1, hl) + 2 * guard_count;
  // Fills both guards in one pass: i counts from the front and guarded - 1 - i from the back.
  for (int32_t i = 0; i < guard_count; ++i) block_start[i] = block_start[guarded - 1 - i] = guard_value;
  // Slots outside 1 to hl are skipped without a message. The values go in before init_materials,
  // so the set-up finds them in place.
  for (const auto& [slot, value] : m.initial_history)
    if (slot >= 1 && slot <= hl) history()[slot - 1] = value;
  init_materials();
  if (side == Side::device) {
    try {
      device_ = std::make_unique<DevicePointGroup>(m.type, hl);
    } catch (...) {
      // The destructor does not run for an object whose constructor throws, so the file name and
      // the global tables are put back here before the error goes on to the caller.
      release();
      throw;
    }
  }
}

PointDriver::~PointDriver() { release(); }

// Shared by the destructor and the constructor's error path. The empty add_curves call is there
// for its first line, which zeroes the curve counts.
void PointDriver::release() {
  device_.reset();
  close_output_unit(eroded_elements_unit, false);
  output_file_names.eroded_elements = saved_eroded_name_;
  reset_counts();
  add_curves({}, {});
}

const double* PointDriver::parameters() const { return ra + ip_mat_parm; }
double* PointDriver::history() { return segment(family_segments[tet].history) + guard_count; }

// False once a value next to the history block has been overwritten, which shows a material model
// writing outside its own slots.
bool PointDriver::guards_intact() const {
  const double* block_start = ra + *family_segments[tet].history;
  const int32_t block = std::max(1, history_length()) + 2 * guard_count;
  for (int32_t i = 0; i < guard_count; ++i)
    if (block_start[i] != guard_value || block_start[block - 1 - i] != guard_value) return false;
  return true;
}

// Runs the set-up on the parameters and history as they now stand; the initial values are not
// written again first.
void PointDriver::setup_again() { init_materials(); }
int32_t PointDriver::history_length() const {
  return (type_ >= 1 && type_ < history_table_size) ? his_length[type_] : 0;
}

// Takes the total stretch u and rotation r at the end of the step, not increments. Their product F
// is decomposed again, and the strain increment comes from the new stretch and the one kept from
// the step before, so steps must be called in path order.
Row PointDriver::step(const Nine& u, const Nine& r, double dt) {
  const FamilySegments& s = family_segments[tet];
  const Nine f = product(r, u);
  double* fm = segment(s.fmat);
  for (int i = 0; i < 9; ++i) fm[i] = f[static_cast<size_t>(i)];
  double* rm = segment(s.rmat);
  double un[6], uin[6];
  POLAR_DECOMPOSITION(fm, rm, un, uin);
  for (int i = 0; i < 9; ++i) r_[static_cast<size_t>(i)] = rm[i];
  double d[6];
  strain_increment_midpoint(un, u_old_.data(), uin, ui_old_.data(), d);
  double* deps = ra + ip_tetl_deps;
  double* strain = segment(s.strain);
  for (int i = 0; i < 6; ++i) {
    deps[i] = d[i];
    strain[i] += d[i];
    // The old stretch may be replaced only now, after the strain increment has been formed from
    // it.
    u_old_[static_cast<size_t>(i)] = un[i];
    ui_old_[static_cast<size_t>(i)] = uin[i];
  }
  double* um = segment(s.umat);
  for (int i = 0; i < 6; ++i) um[i] = un[i];
  // Taken from the total deformation and the initial volume, so round-off does not pile up over
  // the steps. A uniaxial stretch of 1.01 gives 1.01 times the initial volume.
  segment(s.volume)[0] = det3(fm) * segment(s.inivol)[0];
  // The driver is the time loop of its single point: it owns the clock.
  step_clock.step = dt;
  // The models see the time at the end of the step; time_ itself moves on after the update.
  step_clock.time = time_ + dt;
  if (device_ != nullptr)
    device_->update();
  else
    material_update_dispatch(tet);
  time_ += dt;
  return state();
}

// Everything a step changes, to try a step again.
struct PointDriver::Snapshot {
  // The pieces of state_pieces end to end, without names or lengths; save and restore must
  // therefore walk the same list with the same history count.
  std::vector<double> reals;
  int32_t fail = 0;
  float energy = 0.0f;
  double time = 0.0;
  Six u_old{}, ui_old{};
  Nine r{};
};

namespace {

// The real-valued pieces of the element's state: (segment start, count).
std::vector<std::pair<double*, int32_t>> state_pieces(int32_t history_count) {
  // Any real value that a step changes must be listed here, or repeated trials would add it up.
  // The part's values belong to it because the stress work is booked there, and the history count
  // includes the guards. The step clock is absent since step sets it afresh from time_.
  const FamilySegments& s = family_segments[tet];
  return {{ra + *s.strain, 6},  {ra + *s.stress, 6}, {ra + ip_tetl_deps, 6},
          {ra + *s.history, history_count}, {ra + *s.eosdata, 3}, {ra + *s.stiffness, 6},
          {ra + *s.umat, 6},    {ra + *s.fmat, 9},   {ra + *s.rmat, 9},
          {ra + *s.volume, 1},  {ra + ip_part_rdata, part_real_count}};
}

}  // namespace

PointDriver::Snapshot PointDriver::save() const {
  Snapshot out;
  for (const auto& [at, n] : state_pieces(std::max(1, history_length()) + 2 * guard_count))
    out.reals.insert(out.reals.end(), at, at + n);
  out.fail = ia[*family_segments[tet].fail];
  out.energy = sa[*family_segments[tet].eint];
  out.time = time_;
  out.u_old = u_old_;
  out.ui_old = ui_old_;
  out.r = r_;
  return out;
}

void PointDriver::restore(const Snapshot& snap) {
  size_t k = 0;
  for (const auto& [at, n] : state_pieces(std::max(1, history_length()) + 2 * guard_count))
    for (int32_t i = 0; i < n; ++i) at[i] = snap.reals[k++];
  ia[*family_segments[tet].fail] = snap.fail;
  sa[*family_segments[tet].eint] = snap.energy;
  time_ = snap.time;
  u_old_ = snap.u_old;
  ui_old_ = snap.ui_old;
  r_ = snap.r;
}

// Finds the lateral stretch at which the mean of the two lateral corotational stresses is zero, by
// secant iteration. Each trial first restores the state before the step, so only the last trial
// remains in the database and the time advances by one dt.
Row PointDriver::step_uniaxial_stress(double a, const Nine& r, double dt) {
  const Snapshot before = save();
  double last = 0.0;  // lateral stretch of the last trial
  auto trial = [&](double lateral, Row& row) {
    last = lateral;
    restore(before);
    row = step({a, 0, 0, 0, lateral, 0, 0, 0, lateral}, r, dt);
    return 0.5 * (row.corotational_stress[1] + row.corotational_stress[2]);
  };
  // The first correction from the constrained modulus of the stiffness slots.
  const Row start = state();
  // The lower bound of 1 keeps the divisions below defined when the stiffness slots are still
  // zero.
  const double modulus = std::max(1.0, start.stiffness[1] + 4.0 / 3.0 * start.stiffness[0]);
  Row row;
  double x0 = lateral_;
  double f0 = trial(x0, row);
  // Lateral tension calls for a smaller stretch: a mean stress of 100 with a modulus of 1e5
  // multiplies x0 by 0.999.
  double x1 = x0 * (1.0 - f0 / modulus);
  for (int pass = 0; pass < 50; ++pass) {
    // The tolerance is relative to the axial stress; the small share of the modulus lets a step
    // with almost no axial stress converge. This test can end the loop only on the first pass,
    // when the previous step's lateral stretch already fits.
    if (std::fabs(f0) <= 1e-6 * std::fabs(row.corotational_stress[0]) + 1e-12 * modulus) break;
    const double f1 = trial(x1, row);
    if (std::fabs(f1) <= 1e-6 * std::fabs(row.corotational_stress[0]) + 1e-12 * modulus) {
      x0 = x1;
      f0 = f1;
      break;
    }
    // With stretches 1 and 0.999 giving 100 and 50, the slope is 50000 and the next trial is 0.999
    // - 50 / 50000 = 0.998. Equal stresses or equal stretches give no usable slope, and the
    // modulus correction is used instead.
    const double slope = (f1 - f0) / (x1 - x0);
    x0 = x1;
    f0 = f1;
    x1 = slope != 0.0 && std::isfinite(slope) ? x1 - f1 / slope : x1 * (1.0 - f1 / modulus);
  }
  if (last != x0) trial(x0, row);
  // The next step starts its search here, close to its answer when the path advances in small
  // steps.
  lateral_ = x0;
  return row;
}

Row PointDriver::state() const {
  const FamilySegments& s = family_segments[tet];
  Row row;
  row.time = time_;
  const double* strain = ra + *s.strain;
  const double* stress = ra + *s.stress;
  for (int i = 0; i < 6; ++i) {
    row.strain[static_cast<size_t>(i)] = strain[i];
    row.corotational_stress[static_cast<size_t>(i)] = stress[i];
  }
  // The database keeps the stress in the corotational frame; r_, the rotation of the last step,
  // turns it into the values that csv_line writes.
  rotate_sym_tensor6(row.corotational_stress.data(), r_.data(), row.stress.data(), 0);
  const double* h = ra + *s.history + guard_count;
  row.history.assign(h, h + history_length());
  row.energy = sa[*s.eint];
  const double* k = ra + *s.stiffness;
  for (int i = 0; i < 6; ++i) row.stiffness[static_cast<size_t>(i)] = k[i];
  row.fail = ia[*s.fail];
  row.volume_ratio = ra[*s.volume] / ra[*s.inivol];
  for (int i = 0; i < 3; ++i) row.eos[static_cast<size_t>(i)] = ra[*s.eosdata + i];
  return row;
}

// The 22 fixed columns and the history columns must keep the order in which csv_line writes them.
// Shear components run 12, 23, 13.
std::string csv_header(int32_t history_length) {
  std::string h = "time,e11,e22,e33,e12,e23,e13,s11,s22,s33,s12,s23,s13,energy,k1,k2,k3,k4,k5,k6,fail,"
      "volume_ratio";
  for (int32_t i = 1; i <= history_length; ++i) h += ",h" + std::to_string(i);
  return h;
}

std::string csv_line(const Row& row) {
  std::ostringstream out;
  out.precision(10);
  out << row.time;
  for (double v : row.strain) out << ',' << v;
  for (double v : row.stress) out << ',' << v;
  out << ',' << row.energy;
  for (double v : row.stiffness) out << ',' << v;
  out << ',' << row.fail << ',' << row.volume_ratio;
  for (double v : row.history) out << ',' << v;
  return out.str();
}

Nine uniaxial_strain(double stretch) { return {stretch, 0, 0, 0, 1, 0, 0, 0, 1}; }
Nine hydrostatic(double stretch) { return {stretch, 0, 0, 0, stretch, 0, 0, 0, stretch}; }

// F = I + gamma e1 (x) e2 is the rotation by -theta about e3 times a
// symmetric stretch, tan theta = gamma / 2.
Nine simple_shear_rotation(double gamma) {
  const double n[3] = {0, 0, 1};
  // For gamma = 0.2 the angle is -atan(0.1), about -0.0997 radians.
  return rotation(n, -std::atan(gamma / 2.0));
}
Nine simple_shear_stretch(double gamma) {
  // In column order gamma at index 3 is row 1, column 2.
  const Nine f{1, 0, 0, gamma, 1, 0, 0, 0, 1};
  Nine rt = simple_shear_rotation(gamma);
  // R^T: transpose in column order.
  std::swap(rt[1], rt[3]);
  std::swap(rt[2], rt[6]);
  std::swap(rt[5], rt[7]);
  // U = R^T F. For gamma = 0.2 this gives about 0.9950 and 1.0149 on the diagonal and 0.0995
  // beside it.
  Nine u = product(rt, f);
  // Symmetrise against round-off.
  const double a = 0.5 * (u[1] + u[3]), b = 0.5 * (u[2] + u[6]), c = 0.5 * (u[5] + u[7]);
  u[1] = u[3] = a;
  u[2] = u[6] = b;
  u[5] = u[7] = c;
  return u;
}
Nine confined_shear_stretch(double gamma) {
  Nine u = simple_shear_stretch(gamma);
  // Simple shear leaves axis 3 at stretch 1, so this entry can be replaced alone. A shear of 0.2
  // gives 0.98; a negative shear stretches the axis instead.
  u[8] = 1.0 - gamma / 10.0;
  return u;
}

// Rodrigues' formula, right-handed about n, which must have unit length because it is not
// normalised here.
Nine rotation(const double n[3], double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  Nine r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = (1.0 - c) * n[i] * n[j] + (i == j ? c : 0.0);
      // For i and j different, 3 - i - j is the remaining axis. Row 0, column 1 gets -s * n[2],
      // and row 1, column 0 gets +s * n[2].
      if (i != j) v += ((j == (i + 1) % 3) ? -1.0 : 1.0) * s * n[3 - i - j];
      r[static_cast<size_t>(i + 3 * j)] = v;
    }
  return r;
}

Nine product(const Nine& a, const Nine& b) {
  Nine c{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j)
      for (size_t k = 0; k < 3; ++k) c[i + 3 * j] += a[i + 3 * k] * b[k + 3 * j];
  return c;
}

}  // namespace material_driver
