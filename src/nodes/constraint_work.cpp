/*
 * Keeps, per node, what the energy balance needs to work out how much energy constraints and added
 * mass put in. A run begins with start_constraint_ledger; boundary code then notes a node before
 * changing it, and the update reads and fills the arrays through the pointers of
 * constraint_ledger. The storage is shared by these routines and sized on demand, so pointers
 * taken earlier must not be used after the node count changes.
 */
#include "nodes/constraint_work.h"

#include <algorithm>
#include <vector>

#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/run_controls.h"
#include "state/boundary_state.h"
#include "state/run_control.h"

namespace {

struct LedgerStorage {
  std::vector<double> start, entering, mass, scaled_mass, carry;
  std::vector<uint8_t> noted, carried;
};
LedgerStorage ledger;

bool mass_scaling_possible() { return min_time_step > 0.0 || min_time_step_curve != 0; }

// The tests on single values come first; the scan over the boundary codes of all nodes runs only
// when none of them has decided.
bool ledger_needed() {
  if (sms_active != 0 || n_nodes <= 0) return false;
  if (symmetry_plane_active[0] != 0 || symmetry_plane_active[1] != 0 || symmetry_plane_active[2] != 0) return true;
  if (n_node_presc > 0 || velocity_cap_nodes != 0.0 || mass_scaling_possible()) return true;
  const int32_t* bc = ia + ip_node_bc;
  return std::any_of(bc, bc + n_nodes, [](int32_t code) { return code != 0; });
}

// Sizes the arrays to the model; a change of the node count starts them
// afresh.
void size_storage() {
  const size_t n = static_cast<size_t>(n_nodes);
  // The arrays other than scaled_mass are resized together, so the size of this one speaks for
  // them.
  if (ledger.noted.size() == n) return;
  ledger.start.assign(6 * n, 0.0);
  ledger.entering.assign(3 * n, 0.0);
  ledger.mass.assign(n, 0.0);
  ledger.noted.assign(n, 0);
  ledger.carry.assign(3 * n, 0.0);
  ledger.carried.assign(n, 0);
  ledger.scaled_mass.clear();
}

ConstraintLedger view() {
  ConstraintLedger v;
  v.start = ledger.start.data();
  v.entering = ledger.entering.data();
  v.noted = ledger.noted.data();
  v.mass = ledger.mass.data();
  v.carry = ledger.carry.data();
  v.carried = ledger.carried.data();
  if (mass_scaling_possible()) {
    // An empty array means no snapshot yet: the current added masses are copied once, and later
    // calls leave them to the ledger's user.
    if (ledger.scaled_mass.size() != static_cast<size_t>(n_nodes)) {
      const double* added = ra + ip_node_addmass;
      ledger.scaled_mass.assign(added, added + n_nodes);
    }
    v.scaled_mass = ledger.scaled_mass.data();
  }
  return v;
}

}  // namespace

ConstraintLedger constraint_ledger() {
  if (!ledger_needed()) return {};
  size_storage();
  return view();
}

bool ledger_skips_node(int64_t i) {
  if (ia[ip_node_rigid + i] != 0) return true;
  // Starts lie two integers apart per node; a start equal to the next node's means no masters.
  const bool has_masters = ia[ip_jcon1 + 2 * i] < ia[ip_jcon1 + 2 * (i + 1)];
  return has_masters && ia[ip_merge_n2f + i] >= 0 && ia[ip_node_free + i] != 1;
}

void note_constrained_node(int32_t node) {
  if (ledger.noted.size() != static_cast<size_t>(n_nodes)) {
    if (!ledger_needed()) return;
    size_storage();
  }
  const int64_t i = node - 1;
  // A second note would store values a constraint has already changed, so the first one stands
  // until the flags are cleared.
  if (ledger.noted[static_cast<size_t>(i)] != 0 || ledger_skips_node(i)) return;
  ledger.noted[static_cast<size_t>(i)] = 1;
  double* s = &ledger.start[6 * static_cast<size_t>(i)];
  for (int d = 0; d < 3; ++d) {
    s[d] = ra[ip_node_velo + 3 * i + d];
    s[3 + d] = ra[ip_node_acc + 3 * i + d];
  }
}

void keep_step_masses(const double* mass) {
  if (ledger.mass.size() != static_cast<size_t>(n_nodes)) return;
  std::copy(mass, mass + n_nodes, ledger.mass.begin());
}

void start_constraint_ledger() {
  ledger.scaled_mass.clear();
  std::fill(ledger.noted.begin(), ledger.noted.end(), 0);
  std::fill(ledger.carried.begin(), ledger.carried.end(), 0);
  if (ledger_needed()) {
    size_storage();
    // Called only for its side effect of taking the added-mass snapshot anew, since the old one
    // was cleared above.
    view();
  }
}

double first_row_acceleration(int64_t i, int d) {
  // A size other than three per node means that no forces are kept for this model.
  if (first_row_forces.size() != 3 * static_cast<size_t>(n_nodes)) return 0.0;
  const double mass = ra[ip_node_mass + i] + ra[ip_node_addmass + i];
  return mass > 0.0 ? first_row_forces[static_cast<size_t>(3 * i + d)] / mass : 0.0;
}
