// Element and integration-point state of the nine solid families, read and
// written by (element index, family code, point index).
//
// A per-point segment of width w holds the elements in index order, each
// element's points in point order, each point's w values together. The
// segments exist for family codes 1..9 only; every other code gets a fixed
// answer (zeros, 0, 1.0 for the mass scale, an unchanged output or no
// store). Indices are not checked. The single-point tetrahedron (tetl) reads
// and writes its one stress, strain and second-damage entry whatever point
// or component index is passed.
#pragma once

#include <cstdint>

void element_ip_stress_get(int32_t e, int32_t f, int32_t ip, double out[6]);
void element_ip_stress_set(int32_t e, int32_t f, int32_t ip, const double in[6]);
// Same effect as element_ip_stress_set.
void element_ip_stress_put(int32_t e, int32_t f, int32_t ip, const double in[6]);
void element_ip_stress_add(int32_t e, int32_t f, int32_t ip, const double in[6]);
// ((s11 + s22) + s33) / -3.
double element_ip_pressure(int32_t e, int32_t f, int32_t ip);
// Multiplies every stress value of the element by factor.
void element_stress_scale(int32_t e, int32_t f, double factor);

void element_ip_strain_get(int32_t e, int32_t f, int32_t ip, double out[6]);
void element_ip_strain_set(int32_t e, int32_t f, int32_t ip, const double in[6]);
void element_ip_strain_add(int32_t e, int32_t f, int32_t ip, const double in[6]);

// The point's stress, and its strain as a tensor (engineering shears
// halved), rotated by the point's rotation R into R s R^T.
void element_ip_stress_rotated(int32_t e, int32_t f, int32_t ip, double out[6]);
void element_ip_strain_rotated(int32_t e, int32_t f, int32_t ip, double out[6]);

// Every point's rotation R (nine values, column order) and stretch tensor U
// (six values: 11, 22, 33, 12, 23, 13) start as the identity. The set-up
// only marks them pending (defer_identity_point_matrices); the identity is
// written for every point of every family by the first routine that reads or
// writes either table (realize_identity_point_matrices), so a run that ends
// after its set-up, a deck check, never maps the two tables. Every reader and
// writer of R or U calls realize first; the restart dump is written realized
// and reads back with nothing pending.
inline bool identity_point_matrices_pending = false;
void defer_identity_point_matrices();
// Writes the identity diagonals (the other entries are zero, as the tables
// were never written) when they are pending; otherwise does nothing.
void realize_identity_point_matrices();

// The element phases may leave the deformation gradient F of some elements
// to its first reader (elements/element_phases.h). While reference_f_pending
// is set, every reader and writer of F, of the initial F or of the reference
// gradients calls realize_pending_reference_f first, which runs the routine
// the element phases name in reference_f_realizer when they leave F pending.
inline bool reference_f_pending = false;
inline void (*reference_f_realizer)() = nullptr;
inline void realize_pending_reference_f() {
  if (reference_f_pending && reference_f_realizer != nullptr) reference_f_realizer();
}

// The identity start of one per-point quantity of all nine families (a
// member of the family segment table such as &FamilySegments::rmat): 1.0 on
// the diagonal of every point's matrix (nine values) or tensor (six), the
// other entries keeping their (zero) content. Families without elements
// are skipped.
struct FamilySegments;
using PointQuantity = int64_t* FamilySegments::*;
void set_identity_matrices(PointQuantity quantity);
void set_identity_tensors(PointQuantity quantity);

// Which per-point tables of a family the step keeps in memory. The
// deformation gradient F of a point is formed by the kinematics and read at
// once by the strains; the coordinate gradients (dxi_dx) are formed by the
// kinematics and read by the internal forces. Where nothing else reads F
// (no material, output, state file or device of the run does), a family's
// step carries F from the kinematics to the strains in a small buffer of the
// thread and leaves the table untouched, so its pages never take memory;
// where nothing but the host forces reads dxi_dx, the forces form the
// gradients again from the same coordinates (the same bits). Index: family
// code 1..9; true (kept) unless the run decides otherwise before its first
// step (model/setup/point_table_readers.h). Cleared segments keep them all.
inline bool point_f_kept[10] = {true, true, true, true, true, true, true, true, true, true};
inline bool point_gradients_kept[10] = {true, true, true, true, true, true, true, true, true, true};
void keep_all_point_tables();
// F of a point from the current coordinates, for a reader of a family whose
// F is not kept (set by the element phases).
inline void (*current_point_f)(int32_t e, int32_t f, int32_t ip, double out[9]) = nullptr;

// F of point ip (1-based) of element e (1-based) of family f: the value of
// the step's kinematics; for a family whose F is not kept, F of the current
// coordinates.
void element_ip_deformation_gradient(int32_t e, int32_t f, int32_t ip, double out[9]);
void element_ip_deformation_gradient_set(int32_t e, int32_t f, int32_t ip, const double in[9]);
void element_ip_stretch_get(int32_t e, int32_t f, int32_t ip, double out[6]);

// Initial deformation gradients are stored only for the elements whose flag
// (inifmat_flg) is 1; every other element's points hold the identity, which
// is not stored (its entries are not read). A family's table of them
// (ini_fmat, 9 per point) has no room until one of its elements is given
// one: the setters below make the room, and a phase that stores them while
// the contact threads may run makes it beforehand (initial_f_room).
//
// Makes the room of family f's initial deformation gradients, 9 per point of
// every element, when it has none yet; cleared room (never read without the
// element's flag). A growth moves the later segments of ra: no start copied
// before the call stays valid.
void initial_f_room(int32_t f);
// True when family f's table has its room.
bool initial_f_room_made(int32_t f);
// Stores the point's initial deformation gradient and flags the element; a
// newly flagged element's other points start from the identity.
void element_initial_f_set(int32_t e, int32_t f, int32_t ip, const double in[9]);
// Same effect as element_initial_f_set.
void element_ip_initial_f_set(int32_t e, int32_t f, int32_t ip, const double in[9]);
// The point's initial deformation gradient: the identity for an element
// without its flag.
void element_ip_initial_f_get(int32_t e, int32_t f, int32_t ip, double out[9]);
// Flags the element and stores, for every point, the inverse of its current
// deformation gradient as its initial one.
void element_initial_f_from_current(int32_t e, int32_t f);

// Internal energies are single precision: an increment is added in double
// and the sum rounded to single.
void element_ip_energy_add(int32_t e, int32_t f, int32_t ip, double value);
void element_ip_energies_get(int32_t e, int32_t f, float* out);
void element_ip_energies_set(int32_t e, int32_t f, const float* in);

double element_ip_dmgb_get(int32_t e, int32_t f, int32_t k);
void element_ip_dmgb_set(int32_t e, int32_t f, int32_t k, double value);

// Field value k (1..n_fields) of the point; the copy writes all n_fields.
void element_ip_field_set(int32_t e, int32_t f, int32_t ip, int32_t k, double value);
void element_ip_field_copy(int32_t e, int32_t f, int32_t ip, double* out);

// The first of the point's three equation-of-state values; 0 for codes
// other than 1..9. Callers that want another of the three read it through
// element_ip_eos_values.
double element_ip_eos_data(int32_t e, int32_t f, int32_t ip);
void element_ip_eos_values(int32_t e, int32_t f, int32_t ip, double out[3]);

double element_size(int32_t e, int32_t f);
double element_stiffness_get(int32_t e, int32_t f, int32_t k);
void element_tstiff_set(int32_t e, int32_t f, double value);
double element_tstiff_get(int32_t e, int32_t f);
// Stored in single precision.
void element_sms_set(int32_t e, int32_t f, double value);
// 0 while selective mass scaling is off.
double element_sms_factor(int32_t e, int32_t f);
int32_t element_restart_flag(int32_t e, int32_t f);
void element_restart_mark(int32_t e, int32_t f);
// The first of the element's two mass scaling factors; 1.0 for codes other
// than 1..9.
double element_mass_scale(int32_t e, int32_t f);
void element_master_nodes_set(int32_t e, int32_t f, const int32_t* nodes);
int32_t element_fail_get(int32_t e, int32_t f);
void element_fail_set(int32_t e, int32_t f, int32_t value);
// Same as the unguarded pair (the guard skips a position of 0, which only
// codes other than 1..9 give).
int32_t element_fail_get_guarded(int32_t e, int32_t f);
void element_fail_set_guarded(int32_t e, int32_t f, int32_t value);

// 32-bit sum of values[0..n-1]; 0 when n is 0 or less.
int32_t int_array_sum(const int32_t* values, int32_t n);
