// Linear selective mass scaling (*SMS_LINEAR): per entry a node set and a
// centre. Each step a field linear in the node offsets (or in their absolute
// values, per coordinate) is fitted to the nodal forces per direction, the
// working forces are blended towards that field's inertial forces (extra
// mass alpha m against the unexplained part of the acceleration) and the
// velocity off the fitted shape is relaxed by q = b^(dt / end_time) per step.
// The elements inside the set carry alpha as their scaling factor.
#pragma once

#include <cstdint>

// Number of *SMS_LINEAR entries.
inline int32_t sms_linear_count = 0;

// Words of the 100-word entry records.
inline constexpr int32_t sms_linear_record = 100;

// Two passes: count receives the selected non-rigid nodes over all entries;
// mode 1 fills the records, mode 2 the node list and each entry's range.
// The elements whose nodes are all selected get alpha.
void sms_linear_setup(int32_t& count, int32_t mode);

// The blend of every entry on the working forces w and masses m (three and
// one values per node); nothing without entries. Books the energies as
// book_sms_linear_energies does.
void sms_linear_step(double* w, const double* m);

// Books in the energy ledger the sums over the entries of the blend work
// of the last step (word 3) and of the relaxation term of the run (word 4):
// the step after its blend, a continued run once its dump is read.
void book_sms_linear_energies();

// |x| for selector 2, else x.
double abs_if_selected(double x, int32_t selector);

// The fit of one direction: the coefficients c of a = c . phi for the
// moment matrix a (row order) and right-hand side r. Offsets whose moment is
// 0 are left out; c is 0 where the remaining system is singular.
void sms_linear_fit(const double a[9], const double r[3], double c[3]);

// The decay factor of the velocity relaxation: b^(dt / end); 1 without an
// end time.
double sms_linear_decay(double b, double dt, double end);
