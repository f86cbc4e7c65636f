/*
 * Turns an element index, family code and point index into a position in one of the shared arrays
 * ra, sa or ia, then reads or writes the values there. Segment starts are looked up on each call
 * through family_segments rather than kept, because growth of ra can move segments. Two kinds of
 * table content may still be pending when an accessor runs: the identity rotations and stretches,
 * and the deformation gradient F. The accessors of those tables therefore settle the pending work
 * before they compute a position. Initial deformation gradients also depend on a per-element flag
 * that says whether the table entries count.
 */
#include "database/integration_point_state.h"

#include "database/element_families.h"
#include "database/segment_resize.h"
#include "database/segment_room.h"
#include "database/model_counts.h"
#include "state/mesh_counts.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"
#include "state/run_control.h"
#include "state/setup_counts.h"

namespace {

using Member = int64_t* FamilySegments::*;

// The table holds pointers to the start positions, so this reads the position as it stands now. A
// result kept across a resize of ra may be stale.
int64_t start_of(int32_t f, Member member) { return *(family_segments[f].*member); }

// Value 1 of point ip of element e in a per-point segment of width w.
int64_t point_at(int32_t f, Member member, int32_t e, int32_t ip, int32_t w) {
  return point_entry(start_of(f, member), f, e, ip, w, 1);
}

// As point_at, with the single-point tetrahedron's point always its first.
int64_t collapsed_point_at(int32_t f, Member member, int32_t e, int32_t ip, int32_t w) {
  // For tetl, ip 1 and ip 4 both give the element's single entry; in the other families ip selects
  // the point.
  return point_at(f, member, e, f == family_tetl ? 1 : ip, w);
}

// Value 1 of element e in a per-element segment of width w.
int64_t element_at(int32_t f, Member member, int32_t e, int32_t w) {
  // The product is formed in 64 bits. With w = 9, element 5 starts 4 * 9 = 36 values after the
  // segment start.
  return start_of(f, member) + static_cast<int64_t>(e - 1) * w;
}

void copy_out(int64_t at, int32_t n, double* out) {
  for (int32_t c = 0; c < n; ++c) out[c] = ra[at + c];
}

void copy_in(int64_t at, int32_t n, const double* in) {
  for (int32_t c = 0; c < n; ++c) ra[at + c] = in[c];
}

void add_in(int64_t at, int32_t n, const double* in) {
  for (int32_t c = 0; c < n; ++c) ra[at + c] += in[c];
}

}  // namespace

void element_ip_stress_get(int32_t e, int32_t f, int32_t ip, double out[6]) {
  // The output is zeroed here, so the caller can use all six components without testing the family
  // first.
  if (!is_solid_family(f)) {
    for (int c = 0; c < 6; ++c) out[c] = 0.0;
    return;
  }
  copy_out(collapsed_point_at(f, &FamilySegments::stress, e, ip, 6), 6, out);
}

void element_ip_stress_set(int32_t e, int32_t f, int32_t ip, const double in[6]) {
  if (!is_solid_family(f)) return;
  copy_in(collapsed_point_at(f, &FamilySegments::stress, e, ip, 6), 6, in);
}

void element_ip_stress_put(int32_t e, int32_t f, int32_t ip, const double in[6]) {
  element_ip_stress_set(e, f, ip, in);
}

void element_ip_stress_add(int32_t e, int32_t f, int32_t ip, const double in[6]) {
  if (!is_solid_family(f)) return;
  add_in(point_at(f, &FamilySegments::stress, e, ip, 6), 6, in);
}

double element_ip_pressure(int32_t e, int32_t f, int32_t ip) {
  if (!is_solid_family(f)) return 0.0;
  const int64_t at = collapsed_point_at(f, &FamilySegments::stress, e, ip, 6);
  // Compression gives a positive pressure: normal stresses -30, -60 and -90 sum to -180 and yield
  // 60. The brackets fix the order of the additions, and changing it can change the last bits.
  return ((ra[at] + ra[at + 1]) + ra[at + 2]) / -3.0;
}

void element_stress_scale(int32_t e, int32_t f, double factor) {
  if (!is_solid_family(f)) return;
  // An element's points lie side by side, so one run covers them all. With 8 points n is 48, and
  // element 3 starts 96 values into the segment.
  const int32_t n = 6 * points_per_element[f];
  const int64_t at = element_at(f, &FamilySegments::stress, e, n);
  for (int32_t c = 0; c < n; ++c) ra[at + c] *= factor;
}

void element_ip_strain_get(int32_t e, int32_t f, int32_t ip, double out[6]) {
  if (!is_solid_family(f)) {
    for (int c = 0; c < 6; ++c) out[c] = 0.0;
    return;
  }
  copy_out(collapsed_point_at(f, &FamilySegments::strain, e, ip, 6), 6, out);
}

void element_ip_strain_set(int32_t e, int32_t f, int32_t ip, const double in[6]) {
  if (!is_solid_family(f)) return;
  copy_in(collapsed_point_at(f, &FamilySegments::strain, e, ip, 6), 6, in);
}

void element_ip_strain_add(int32_t e, int32_t f, int32_t ip, const double in[6]) {
  if (!is_solid_family(f)) return;
  add_in(point_at(f, &FamilySegments::strain, e, ip, 6), 6, in);
}

void element_ip_stress_rotated(int32_t e, int32_t f, int32_t ip, double out[6]) {
  // For other codes out keeps what the caller had in it, unlike element_ip_stress_get, which
  // writes zeros.
  if (!is_solid_family(f)) return;
  // Must come before the copy of rmat: a rotation still pending has a zero diagonal, and rotating
  // with it would turn any stress into zero.
  realize_identity_point_matrices();
  double s[6];
  double r[9];
  copy_out(point_at(f, &FamilySegments::stress, e, ip, 6), 6, s);
  copy_out(point_at(f, &FamilySegments::rmat, e, ip, 9), 9, r);
  rotate_sym_tensor(s, r, out, 0);
}

void element_ip_strain_rotated(int32_t e, int32_t f, int32_t ip, double out[6]) {
  if (!is_solid_family(f)) return;
  realize_identity_point_matrices();
  double s[6];
  double r[9];
  copy_out(point_at(f, &FamilySegments::strain, e, ip, 6), 6, s);
  // The rotation mixes normal and shear components, which holds only for tensor shears, so an
  // engineering shear of 0.02 enters as 0.01. Only the local copy is halved; the stored strain
  // stays as it was.
  for (int c = 3; c < 6; ++c) s[c] *= 0.5;  // engineering to tensor shears
  copy_out(point_at(f, &FamilySegments::rmat, e, ip, 9), 9, r);
  rotate_sym_tensor(s, r, out, 0);
}

// Belongs before any R or U is stored, because the later realization writes 1.0 over every
// diagonal and leaves the other entries alone.
void defer_identity_point_matrices() { identity_point_matrices_pending = true; }

namespace {

// Writes 1 at the given offsets of every point's block of `width` values.
template <int N>
void set_diagonal(PointQuantity quantity, int32_t width, const int32_t (&diagonal)[N]) {
  for (int32_t f = 1; f <= 9; ++f) {
    // Counted in 64 bits. A family without elements gives 0 points, so nothing is written for it.
    const int64_t points = int64_t{element_count[f]} * points_per_element[f];
    double* values = ra + start_of(f, quantity);
    for (int64_t p = 0; p < points; ++p)
      for (const int32_t d : diagonal) values[p * width + d] = 1.0;
  }
}

}  // namespace

// Offsets 0, 4 and 8 are the diagonal in row or column order alike. With nine values per point,
// the third point's ones land at 18, 22 and 26.
void set_identity_matrices(PointQuantity quantity) { set_diagonal(quantity, 9, {0, 4, 8}); }

void set_identity_tensors(PointQuantity quantity) { set_diagonal(quantity, 6, {0, 1, 2}); }

void realize_identity_point_matrices() {
  if (!identity_point_matrices_pending) return;
  // Once the flag is down, later calls return at once, so rotations and stretches stored since
  // then are not reset to the identity.
  identity_point_matrices_pending = false;
  set_identity_tensors(&FamilySegments::umat);
  set_identity_matrices(&FamilySegments::rmat);
}

void keep_all_point_tables() {
  // From here on element_ip_deformation_gradient takes F from the fmat table for every family.
  for (int32_t f = 0; f < 10; ++f) point_f_kept[f] = point_gradients_kept[f] = true;
}

void element_ip_deformation_gradient(int32_t e, int32_t f, int32_t ip, double out[9]) {
  if (!is_solid_family(f)) return;
  // Both conditions are needed: current_point_f is null until it is set, and until then the table
  // is read even for a family whose F is not kept.
  if (!point_f_kept[f] && current_point_f != nullptr) {
    current_point_f(e, f, ip, out);
    return;
  }
  realize_pending_reference_f();
  copy_out(point_at(f, &FamilySegments::fmat, e, ip, 9), 9, out);
}

void element_ip_deformation_gradient_set(int32_t e, int32_t f, int32_t ip, const double in[9]) {
  if (!is_solid_family(f)) return;
  // Settled before the store, so that a realization run later cannot write over the value set
  // here.
  realize_pending_reference_f();
  copy_in(point_at(f, &FamilySegments::fmat, e, ip, 9), 9, in);
}

void element_ip_stretch_get(int32_t e, int32_t f, int32_t ip, double out[6]) {
  if (!is_solid_family(f)) return;
  realize_identity_point_matrices();
  copy_out(point_at(f, &FamilySegments::umat, e, ip, 6), 6, out);
}

namespace {

// Indexed by family code. Code 0 has no segment, so callers test is_solid_family before they use
// an entry.
constexpr const char* initial_f_segments[10] = {
    "",                 "ip_tetl_ini_fmat", "ip_hexl_ini_fmat", "ip_tetq_ini_fmat", "ip_hexq_ini_fmat",
    "ip_tetc_ini_fmat", "ip_hexc_ini_fmat", "ip_pril_ini_fmat", "ip_priq_ini_fmat", "ip_pric_ini_fmat"};

// Nine values per point: 100 elements of 4 points need 3600 entries.
int64_t initial_f_entries(int32_t f) { return 9 * int64_t{points_per_element[f]} * element_count[f]; }

}  // namespace

bool initial_f_room_made(int32_t f) {
  return is_solid_family(f) && db_segment_room(initial_f_segments[f], db_kind_r) >= initial_f_entries(f);
}

void initial_f_room(int32_t f) {
  if (!is_solid_family(f)) return;
  const int64_t room = db_segment_room(initial_f_segments[f], db_kind_r);
  // Only the shortfall is requested: with 3600 entries needed and 900 present it is 2700. Once the
  // room is there, a repeated call changes nothing.
  const int64_t short_by = initial_f_entries(f) - room;
  if (short_by > 0) db_resize_ra(initial_f_segments[f], 1, short_by);
}

void element_initial_f_set(int32_t e, int32_t f, int32_t ip, const double in[9]) {
  if (!is_solid_family(f)) return;
  realize_pending_reference_f();
  // Has to precede every position computed below, since a growth moves segments of ra.
  initial_f_room(f);
  int32_t& flag = ia[element_at(f, &FamilySegments::inifmat_flg, e, 1)];
  // The gradients of an element without its flag are not stored: its other
  // points start from the identity.
  if (flag != 1) {
    static constexpr double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int32_t k = 1; k <= points_per_element[f]; ++k)
      copy_in(point_at(f, &FamilySegments::ini_fmat, e, k, 9), 9, identity);
  }
  // Written after the identity fill, which also covers this point. For a newly flagged element of
  // 4 points and ip 2, points 1, 3 and 4 hold the identity and point 2 holds in; if the flag was
  // already 1, the other points keep their values.
  copy_in(point_at(f, &FamilySegments::ini_fmat, e, ip, 9), 9, in);
  flag = 1;
}

void element_ip_initial_f_set(int32_t e, int32_t f, int32_t ip, const double in[9]) {
  element_initial_f_set(e, f, ip, in);
}

void element_ip_initial_f_get(int32_t e, int32_t f, int32_t ip, double out[9]) {
  if (!is_solid_family(f)) return;
  // The flag is tested before the table is touched, because a family with no flagged element may
  // have no room in ini_fmat.
  if (ia[element_at(f, &FamilySegments::inifmat_flg, e, 1)] != 1) {
    for (int32_t c = 0; c < 9; ++c) out[c] = c % 4 == 0 ? 1.0 : 0.0;
    return;
  }
  copy_out(point_at(f, &FamilySegments::ini_fmat, e, ip, 9), 9, out);
}

void element_initial_f_from_current(int32_t e, int32_t f) {
  if (!is_solid_family(f)) return;
  realize_pending_reference_f();
  initial_f_room(f);
  // Each point's F is read before the flag is set: F of the current
  // coordinates (a family whose F is not kept) takes the old initial F.
  for (int32_t ip = 1; ip <= points_per_element[f]; ++ip) {
    double det = 0.0, current[9], inverse[9];
    // Goes through the public reader, so a family whose F is not kept is served by current_point_f
    // when that is set.
    element_ip_deformation_gradient(e, f, ip, current);
    INV_3X3(current, inverse, &det);
    copy_in(point_at(f, &FamilySegments::ini_fmat, e, ip, 9), 9, inverse);
  }
  // The loop has stored every point, so no identity fill is needed before flagging, unlike in
  // element_initial_f_set.
  ia[element_at(f, &FamilySegments::inifmat_flg, e, 1)] = 1;
}

void element_ip_energy_add(int32_t e, int32_t f, int32_t ip, double value) {
  if (!is_solid_family(f)) return;
  float& stored = sa[point_at(f, &FamilySegments::eint, e, ip, 1)];
  // An increment below half the spacing of the stored single is lost: near 1.0e8 the spacing is 8,
  // so adding 3 leaves 1.0e8.
  stored = static_cast<float>(static_cast<double>(stored) + value);
}

void element_ip_energies_get(int32_t e, int32_t f, float* out) {
  if (!is_solid_family(f)) return;
  const int32_t p = points_per_element[f];
  // One energy per point makes the element's width p, so out must have room for p values.
  const int64_t at = element_at(f, &FamilySegments::eint, e, p);
  for (int32_t i = 0; i < p; ++i) out[i] = sa[at + i];
}

void element_ip_energies_set(int32_t e, int32_t f, const float* in) {
  if (!is_solid_family(f)) return;
  const int32_t p = points_per_element[f];
  const int64_t at = element_at(f, &FamilySegments::eint, e, p);
  for (int32_t i = 0; i < p; ++i) sa[at + i] = in[i];
}

double element_ip_dmgb_get(int32_t e, int32_t f, int32_t k) {
  if (!is_solid_family(f)) return 0.0;
  const int32_t w = dmgb_values_per_element[f];
  // k counts from 1 within the element's w values: with w = 8, element 2 and k = 3 give offset 8 +
  // 2 = 10. For tetl k is ignored.
  return ra[element_at(f, &FamilySegments::dmgb, e, w) + (f == family_tetl ? 0 : k - 1)];
}

void element_ip_dmgb_set(int32_t e, int32_t f, int32_t k, double value) {
  if (!is_solid_family(f)) return;
  const int32_t w = dmgb_values_per_element[f];
  ra[element_at(f, &FamilySegments::dmgb, e, w) + (f == family_tetl ? 0 : k - 1)] = value;
}

void element_ip_field_set(int32_t e, int32_t f, int32_t ip, int32_t k, double value) {
  if (!is_solid_family(f)) return;
  // The width is the run's n_fields, so a k outside 1..n_fields would land outside this point's
  // values.
  ra[point_at(f, &FamilySegments::field, e, ip, n_fields) + k - 1] = value;
}

void element_ip_field_copy(int32_t e, int32_t f, int32_t ip, double* out) {
  // With no fields defined, out is left untouched.
  if (!is_solid_family(f) || n_fields <= 0) return;
  copy_out(point_at(f, &FamilySegments::field, e, ip, n_fields), n_fields, out);
}

double element_ip_eos_data(int32_t e, int32_t f, int32_t ip) {
  // The values exist only in a model with an equation of state.
  if (!is_solid_family(f) || eos_volume_work_active == 0) return 0.0;
  return ra[point_at(f, &FamilySegments::eosdata, e, ip, 3)];
}

void element_ip_eos_values(int32_t e, int32_t f, int32_t ip, double out[3]) {
  if (!is_solid_family(f) || eos_volume_work_active == 0) {
    for (int c = 0; c < 3; ++c) out[c] = 0.0;
    return;
  }
  copy_out(point_at(f, &FamilySegments::eosdata, e, ip, 3), 3, out);
}

double element_size(int32_t e, int32_t f) {
  if (!is_solid_family(f)) return 0.0;
  return ra[element_at(f, &FamilySegments::esize, e, 1)];
}

double element_stiffness_get(int32_t e, int32_t f, int32_t k) {
  if (!is_solid_family(f)) return 0.0;
  // Six values per element, k from 1: element 4 and k = 2 give offset 18 + 1 = 19.
  return ra[element_at(f, &FamilySegments::stiffness, e, 6) + k - 1];
}

void element_tstiff_set(int32_t e, int32_t f, double value) {
  if (!is_solid_family(f)) return;
  ra[element_at(f, &FamilySegments::tstiff, e, 1)] = value;
}

double element_tstiff_get(int32_t e, int32_t f) {
  if (!is_solid_family(f)) return 0.0;
  return ra[element_at(f, &FamilySegments::tstiff, e, 1)];
}

void element_sms_set(int32_t e, int32_t f, double value) {
  if (!is_solid_family(f)) return;
  sa[element_at(f, &FamilySegments::sms, e, 1)] = static_cast<float>(value);
}

double element_sms_factor(int32_t e, int32_t f) {
  // While scaling is off the segment is not read at all.
  if (sms_active == 0 || !is_solid_family(f)) return 0.0;
  return sa[element_at(f, &FamilySegments::sms, e, 1)];
}

int32_t element_restart_flag(int32_t e, int32_t f) {
  if (!is_solid_family(f)) return 0;
  return ia[element_at(f, &FamilySegments::restart, e, 1)];
}

void element_restart_mark(int32_t e, int32_t f) {
  if (!is_solid_family(f)) return;
  // Sets the flag only; no routine here returns it to 0.
  ia[element_at(f, &FamilySegments::restart, e, 1)] = 1;
}

double element_mass_scale(int32_t e, int32_t f) {
  // A factor of 1.0 leaves a mass unchanged when multiplied in.
  if (!is_solid_family(f)) return 1.0;
  return ra[element_at(f, &FamilySegments::mscale, e, 2)];
}

void element_master_nodes_set(int32_t e, int32_t f, const int32_t* nodes) {
  if (!is_solid_family(f)) return;
  const int32_t n = nodes_per_element[f];
  // The width is the family's node count, so nodes must supply that many entries.
  const int64_t at = element_at(f, &FamilySegments::mnode, e, n);
  for (int32_t k = 0; k < n; ++k) ia[at + k] = nodes[k];
}

int32_t element_fail_get(int32_t e, int32_t f) {
  if (!is_solid_family(f)) return 0;
  return ia[element_at(f, &FamilySegments::fail, e, 1)];
}

void element_fail_set(int32_t e, int32_t f, int32_t value) {
  if (!is_solid_family(f)) return;
  ia[element_at(f, &FamilySegments::fail, e, 1)] = value;
}

int32_t element_fail_get_guarded(int32_t e, int32_t f) { return element_fail_get(e, f); }

void element_fail_set_guarded(int32_t e, int32_t f, int32_t value) {
  element_fail_set(e, f, value);
}

int32_t int_array_sum(const int32_t* values, int32_t n) {
  uint32_t sum = 0;  // wraps like a 32-bit sum, without signed overflow
  // Adding 1 to 2147483647 gives 2147483648 here, which is returned as -2147483648.
  for (int32_t k = 0; k < n; ++k) sum += static_cast<uint32_t>(values[k]);
  return static_cast<int32_t>(sum);
}
