/*
 * Turns the part data of the scaling command into a sparse mass matrix and later adds increments
 * to it. sms_part_setup writes the target step and largest factor into the part records,
 * sms_reorder numbers the nodes, and sms_setup reads both: pass 1 sizes the rows, pass 2 fills
 * them. The matrix lives in shared work arrays reached through Layout, which hides whether indices
 * are 1-based or 0-based. Element blocks from sms_element_matrix enter through assemble, at set-up
 * with p = 1 and afterwards with the final p. sms_index_shift comes last, since pass 2 needs
 * 1-based arrays.
 */
#include "sms/sms_matrix.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/command_codes.h"
#include "state/connector_counts.h"
#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/history_access.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "geometry_update/time_step_control.h"
#include "model/parts/part_tables.h"
#include "model/setup_support.h"
#include "state/family_codes.h"
#include "state/setup_counts.h"
#include "model/sets/set_records.h"
#include "numerics/topology/node_constraints.h"
#include "numerics/transform_entries.h"
#include "report/input_errors.h"
#include "state/run_control.h"
#include "state/boundary_state.h"

namespace {

constexpr int32_t entity_part_code = 6;
constexpr int32_t entity_part_set_code = 7;
constexpr int32_t entity_all_parts_code = 100;
constexpr int32_t sms_all_parts = -100;

double& part_slot(int32_t part, int32_t slot) {
  return ra[ip_part_rdata + int64_t{part_rdata_width} * (part - 1) + slot - 1];
}

// Node weight of the higher-order element matrices, by local node (1-based).
double node_weight(int32_t family, int32_t k) {
  // The weights of a family add up to 1 apart from rounding, so mass times weight is the node's
  // lumped share: ten tetq nodes give 4 * 0.15625 + 6 * 0.0625 = 1. The thresholds depend on the
  // local node order.
  switch (family) {
    case family_tetq: return k <= 4 ? 0.15625 : 0.0625;
    case family_hexq: return k <= 8 ? 0.052734375 : k <= 20 ? 0.03515625 : k <= 26 ? 0.0234375 : 0.015625;
    case family_tetc: return k <= 4 ? 0.080153 : k <= 16 ? 0.034335 : 0.066843;
    case family_hexc:
      return k <= 8    ? 0.037037037037037035
             : k <= 32 ? 0.018518518518518517
             : k <= 56 ? 0.009259259259259259
                       : 0.004629629629629629;
    case family_priq: return k <= 6 ? 0.075 : k <= 15 ? 0.05 : 0.03333333333333333;
    case family_pric:
      if (k <= 6) return 0.055803571428571425;
      if (k == 7 || k == 8 || k == 11 || k == 12 || (k >= 17 && k <= 24)) return 0.022321428571428572;
      if (k <= 16) return 0.027901785714285712;
      if (k <= 36) return 0.011160714285714286;
      return k <= 38 ? 0.03198939732142857 : 0.015994977937745194;
    default: return 0.0;
  }
}

// Base H and diagonal multiplier N of the higher-order families (D_a = N H
// w_a, P_ab = H (w_a + w_b)); the hexq base carries its factor 1.1 on
// purpose.
void higher_order_base(int32_t family, double mass, double& base, double& multiplier) {
  // Base times multiplier is the element mass, so a diagonal becomes mass * w; for hexq it is 1.1
  // * mass * w. An unlisted family gets zeros and so no coupling.
  switch (family) {
    case family_tetq: base = mass / 20.0, multiplier = 20.0; return;
    case family_hexq: base = 1.1 * mass / 54.0, multiplier = 54.0; return;
    case family_tetc: base = mass / 40.0, multiplier = 40.0; return;
    case family_hexc: base = 0.0078125 * mass, multiplier = 128.0; return;
    case family_priq: base = mass / 36.0, multiplier = 36.0; return;
    case family_pric: base = mass / 80.0, multiplier = 80.0; return;
    default: base = multiplier = 0.0;
  }
}

// Linear families: g = m / k, D = (k/4... ) as (divisor, diagonal multiple).
bool linear_family(int32_t family, double& divisor, double& diagonal) {
  // The multiple is the number of partners of a node, which makes multiple / divisor its lumped
  // share: tetl gives 3 / 12 = 1/4 of the mass, hexl 7 / 56 = 1/8, pril 5 / 30 = 1/6.
  switch (family) {
    case family_tetl: divisor = 12.0, diagonal = 3.0; return true;
    case family_hexl: divisor = 56.0, diagonal = 7.0; return true;
    case family_pril: divisor = 30.0, diagonal = 5.0; return true;
    default: return false;
  }
}

// The first word of a pair is looked up by node, the second by new index. precon is keyed by new
// index too, so a node number has to pass through new_index first.
int32_t new_index(int32_t node) { return ia[ip_sms_reorder + 2 * int64_t{node - 1}]; }
int32_t node_of(int32_t k) { return ia[ip_sms_reorder + 2 * int64_t{k - 1} + 1]; }
double precon(int32_t k) { return ra[ip_sms_precon + k - 1]; }

// Index layout of the stored arrays: base 1 for 1-based pointers and
// columns, 0 for the shifted device arrays.
struct Layout {
  bool device;
  int32_t base;
  // Position in ip_sms_val / ip_sms_col of the first entry of row k.
  int64_t row_start(int32_t k) const { return int64_t{ia[ip_sms_row + k - 1]} - base; }
  int64_t row_end(int32_t k) const { return int64_t{ia[ip_sms_row + k]} - base; }
  // Gives a 1-based column in either layout: with base 0 a stored 4 reads as 5, and callers can
  // compare it with new_index directly.
  int32_t column(int64_t at) const { return ia[ip_sms_col + at] + (1 - base); }
  // A linear search, because the columns of a row are not kept sorted. The diagonal in the first
  // slot is skipped, and -1 means that the pair has no slot.
  int64_t find(int32_t row, int32_t col) const {
    for (int64_t at = row_start(row) + 1; at < row_end(row); ++at)
      if (column(at) == col) return at;
    return -1;
  }
  void add_diagonal(int32_t k, double value) const {
    float& v = sa[ip_sms_val + row_start(k)];
    v = static_cast<float>(static_cast<double>(v) + value);
  }
  void add_entry(int64_t at, double value) const {
    float& v = sa[ip_sms_val + at];
    v = static_cast<float>(static_cast<double>(v) + value);
  }
};

Layout layout_for(int32_t one_based) {
  // Base 0 fits the arrays after sms_index_shift; used on arrays that are still 1-based it would
  // address one slot too far.
  const bool device = sms_device_form();
  return Layout{device, device && one_based == 0 ? 0 : 1};
}

// An entry a between two nodes is spread as a(e_i - e_j)(e_i - e_j)^T: added to both diagonals and
// subtracted from the pair, so that before the scaling by p the row sums do not change. A diagonal
// entry of the block is net mass and goes to diagonals alone.
void assemble(int32_t family, const int32_t* nodes, const float* matrix, const Layout& at) {
  const int32_t n = nodes_per_element[family];
  const double half = at.device ? 1.0 : 0.5;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t ni = nodes[i];
    if (ni <= 0) continue;
    const bool merged = ia[ip_node_merge + ni - 1] != 0;
    const int32_t ri = new_index(ni);
    for (int32_t j = i; j < n; ++j) {
      const double a = matrix[sms_block_size * j + i];
      if (j == i) {
        if (merged) {
          // The masters share the entry by the weights in the third word of their ip_scon2
          // records, each scaled with its own p and not with that of the merged node.
          for (int32_t m = ia[ip_jcon1 + 2 * (ni - 1)]; m < ia[ip_jcon1 + 2 * ni]; ++m) {
            const int32_t r = new_index(ia[ip_jcon2 + m - 1]);
            const double w = ra[ip_scon2 + 3 * int64_t{m - 1} + 2];
            at.add_diagonal(r, half * a * w * precon(r) * precon(r));
          }
        } else {
          at.add_diagonal(ri, half * a * precon(ri) * precon(ri));
        }
        continue;
      }
      if (merged || a == 0.0) continue;
      const int32_t nj = nodes[j];
      if (nj <= 0) continue;
      const int32_t rj = new_index(nj);
      // A node listed twice (a collapsed element) couples with itself:
      // a(e - e)(e - e)^T is nothing.
      if (rj == ri) continue;
      // The host form keeps a pair in the row of the smaller index, hence the ordering. With a = 2
      // and p = 1 each host diagonal gains 1, which counts as 2 in the product, and the pair gains
      // -2.
      const int32_t lo = std::min(ri, rj), hi = std::max(ri, rj);
      const double plo = precon(lo), phi = precon(hi);
      at.add_diagonal(lo, half * a * plo * plo);
      at.add_diagonal(hi, half * a * phi * phi);
      // A pair without a slot, for instance one dropped by scale_and_compress, changes the two
      // diagonals only.
      if (const int64_t e = at.find(lo, hi); e >= 0) at.add_entry(e, -a * plo * phi);
      if (at.device)
        if (const int64_t e = at.find(hi, lo); e >= 0) at.add_entry(e, -a * plo * phi);
    }
  }
}

// Elements around every node (all nodes of the solid families, not only the
// corners): (element, family) pairs.
struct Incidence {
  std::vector<int32_t> start;  // n + 1
  std::vector<int32_t> element, family;
};

Incidence all_node_incidence() {
  const int32_t n = n_nodes;
  Incidence inc;
  // The count of node k goes into start[k + 1], so after the running sum start[k] is where node k
  // begins and start[n + 1] is the total.
  inc.start.assign(n + 2, 0);
  for (int32_t f = 1; f <= 9; ++f) {
    const int32_t per = nodes_per_element[f];
    const int32_t* list = ia + *family_segments[f].node;
    for (int64_t k = 0; k < int64_t{element_count[f]} * per; ++k)
      if (list[k] > 0) ++inc.start[list[k] + 1];
  }
  for (int32_t k = 1; k <= n + 1; ++k) inc.start[k] += inc.start[k - 1];
  inc.element.resize(inc.start[n + 1]);
  inc.family.resize(inc.start[n + 1]);
  std::vector<int32_t> fill(inc.start.begin(), inc.start.end() - 1);
  for (int32_t f = 1; f <= 9; ++f) {
    const int32_t per = nodes_per_element[f];
    const int32_t* list = ia + *family_segments[f].node;
    for (int32_t e = 0; e < element_count[f]; ++e)
      for (int32_t a = 0; a < per; ++a) {
        const int32_t node = list[int64_t{e} * per + a];
        if (node <= 0) continue;
        // An element listing a node twice is kept once around it.
        const int32_t pos = fill[node];
        // Comparing with the last stored pair is enough, because all nodes of one element are
        // handled before the next element.
        if (pos > inc.start[node] && inc.element[pos - 1] == e + 1 && inc.family[pos - 1] == f) continue;
        inc.element[pos] = e + 1;
        inc.family[pos] = f;
        ++fill[node];
      }
  }
  // Entries left unused by repeated nodes are marked empty.
  for (int32_t node = 1; node <= n; ++node)
    for (int32_t p = fill[node]; p < inc.start[node + 1]; ++p) inc.element[p] = 0;
  return inc;
}

const int32_t* element_nodes(int32_t element, int32_t family) {
  return ia + *family_segments[family].node + int64_t{nodes_per_element[family]} * (element - 1);
}

// Calls keep(row, column) for every stored pair of the pattern (anchor row
// below its partner; both orders in the device form). marker holds n
// integers, cleared by the caller.
template <class Keep>
void enumerate_pairs(const Incidence& inc, std::vector<int32_t>& marker, bool device, Keep&& keep) {
  // The stamp in marker is the anchor's own number, so nothing is cleared between anchors, and a
  // node met again through a second shared element is passed over. A pair is reported from its
  // lower new index alone and so comes out once.
  for (int32_t anchor = 1; anchor <= n_nodes; ++anchor) {
    const int32_t ra_ = new_index(anchor);
    for (int32_t p = inc.start[anchor]; p < inc.start[anchor + 1]; ++p) {
      if (inc.element[p] == 0) continue;
      const int32_t f = inc.family[p];
      const int32_t* list = element_nodes(inc.element[p], f);
      for (int32_t a = 0; a < nodes_per_element[f]; ++a) {
        const int32_t x = list[a];
        if (x <= 0 || marker[x - 1] == anchor) continue;
        marker[x - 1] = anchor;
        const int32_t rx = new_index(x);
        if (!(ra_ < rx)) continue;
        keep(ra_, rx);
        if (device) keep(rx, ra_);
      }
    }
  }
}

// The element's own step at set-up, with the stiffness-damping term.
double setup_element_step(int32_t e, int32_t f) {
  // Damping shortens the step by sqrt(xi^2 + 1) - xi: for xi = 0.75 the factor is 1.25 - 0.75 =
  // 0.5.
  const double h = element_size(e, f);
  double step = element_critical_step(h, element_stiffness_get(e, f, 1), element_stiffness_get(e, f, 2),
                                      element_density(e, f), 0.0);
  double xi = element_stiffness_get(e, f, 3) / h;
  if (xi != 0.0) {
    xi *= 1.0 - element_stiffness_get(e, f, 4);
    step *= std::sqrt(xi * xi + 1.0) - xi;
  }
  return step;
}

// Pass 2, step 3: the scaled elements' factors and couplings.
void assemble_scaled_elements() {
  std::vector<float> block(sms_block_size * sms_block_size);
  int32_t nodes[sms_block_size];
  for (int32_t f = 1; f <= 9; ++f) {
    double* mscale = ra + *family_segments[f].mscale;
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      const int32_t part = element_part(e, f);
      const double beta_max = part_slot(part, part_slot_sms_beta_max);
      // Elements of a part with largest factor 0 are left alone: no coupling, and their factor and
      // scale words are not written.
      if (beta_max == 0.0) continue;
      const double target = part_slot(part, part_slot_sms_target);
      // With target 0 the step is not computed; sms_factor_for_step returns before it would divide
      // by the 0.0 passed here.
      const double beta = sms_factor_for_step(beta_max, target, target == 0.0 ? 0.0 : setup_element_step(e, f));
      element_sms_set(e, f, beta);
      std::fill(block.begin(), block.end(), 0.0f);
      // New scale 1 against old scale 0 makes the block diagonal vanish and leaves the couplings.
      // A tetl of mass 12 with beta 2 has 2 per pair, so the full diagonal of each of its nodes
      // grows by 3 * 2 = 6.
      sms_element_matrix(e, f, beta, 1.0, 0.0, nodes, block.data());
      sms_assemble_setup(f, nodes, block.data());
      mscale[2 * int64_t{e - 1}] = mscale[2 * int64_t{e - 1} + 1] = 1.0;
    }
  }
}

// Pass 2, step 4: marks the constrained nodes and adds their diagonal to
// their masters', levels from the last to the first.
void add_constrained_masses(std::vector<int32_t>& constrained, const Layout& at) {
  // The vector still holds the stamps of enumerate_pairs, which would otherwise read as
  // constrained nodes.
  std::fill(constrained.begin(), constrained.end(), 0);
  for (int32_t l = 1; l <= constraint_level_count; ++l)
    for (int32_t p = ia[ip_jcon_ptr_node + l - 1]; p < ia[ip_jcon_ptr_node + l]; ++p)
      constrained[ia[ip_jcon_node + p - 1] - 1] = 1;
  for (int32_t l = constraint_level_count; l >= 1; --l)
    for (int32_t p = ia[ip_jcon_ptr_node + l - 1]; p < ia[ip_jcon_ptr_node + l]; ++p) {
      const int32_t node = ia[ip_jcon_node + p - 1];
      // Read after the later levels have added their shares, so mass travels up a chain of
      // masters. The stored value already has the host form's half: a stored 2 with two masters of
      // weight 0.5 gives each of them 1.
      const double own = sa[ip_sms_val + at.row_start(new_index(node))];
      for (int32_t m = ia[ip_jcon1 + 2 * (node - 1)]; m < ia[ip_jcon1 + 2 * node]; ++m)
        at.add_diagonal(new_index(ia[ip_jcon2 + m - 1]), ra[ip_scon2 + 3 * int64_t{m - 1} + 2] * own);
    }
}

// Prescribed-motion summary of a node: any entry in a local system, any
// translational entry, any rotational entry.
struct Prescribed {
  bool local = false, translation = false, rotation = false;
};

Prescribed prescribed_of(int32_t node) {
  Prescribed s;
  if (n_node_presc == 0) return s;
  for (int32_t d = 1; d <= 6; ++d) {
    // The range of a direction ends where the next node's range for the same direction begins, so
    // the table needs six more pointers after the last node.
    const int32_t first = ia[ip_node_ptr_pre + 6 * int64_t{node - 1} + d - 1];
    const int32_t last = ia[ip_node_ptr_pre + 6 * int64_t{node} + d - 1];
    for (int32_t r = first; r < last; ++r) {
      if (ia[ip_node_ipresc + presc_record_width * int64_t{r - 1} + 3] != 0) s.local = true;
      (d <= 3 ? s.translation : s.rotation) = true;
    }
  }
  return s;
}

// Pass 2, step 5: couplings of constrained nodes, of nodes prescribed in a
// local system, and between translational and rotational prescriptions go.
void decouple(const std::vector<int32_t>& constrained, const Layout& at) {
  // Entries are set to 0 here and removed by scale_and_compress, while the diagonals keep the
  // inertia of the lost coupling. Two unconstrained nodes with translational prescriptions in the
  // global system stay coupled; a translational one and a rotational one do not.
  for (int32_t k = 1; k <= n_nodes; ++k) {
    const int32_t a = node_of(k);
    const Prescribed pa = prescribed_of(a);
    for (int64_t e = at.row_start(k) + 1; e < at.row_end(k); ++e) {
      const int32_t b = node_of(at.column(e));
      if (b == a) continue;
      const Prescribed pb = prescribed_of(b);
      const bool translation = pa.translation || pb.translation;
      const bool rotation = pa.rotation || pb.rotation;
      if (constrained[a - 1] != 0 || constrained[b - 1] != 0 || pa.local || pb.local ||
          (translation && rotation))
        sa[ip_sms_val + e] = 0.0f;
    }
  }
}

// Pass 2, steps 6 to 8: nodal ratios, factors, scaling and compression
// (every row keeps its diagonal, also when 0).
void scale_and_compress(const Layout& at) {
  const int32_t n = n_nodes;
  const double full = at.device ? 1.0 : 2.0;
  for (int32_t k = 1; k <= n; ++k) {
    // Brings the halved host diagonal back to its full value. Lumped mass 3 with a coupling share
    // of 6 gives the ratio 9 / 3 = 3 and p = 1/3.
    const double diagonal = full * sa[ip_sms_val + at.row_start(k)];
    const int32_t node = node_of(k);
    const double lumped = ra[ip_node_mass + node - 1];
    // A node without lumped mass has no ratio to give.
    ra[ip_sms_nsf + node - 1] = lumped != 0.0 ? diagonal / lumped : 0.0;
    // A diagonal that is not positive gets p = 1, which avoids dividing by zero or taking the root
    // of a negative number.
    ra[ip_sms_precon + k - 1] = diagonal > 0.0 ? 1.0 / std::sqrt(diagonal) : 1.0;
  }
  // A loop of its own, because each entry also needs the p of its column, which may belong to a
  // later row. A full diagonal of 9 ends as 1 in the device form and as 0.5 in the host form.
  for (int32_t k = 1; k <= n; ++k)
    for (int64_t e = at.row_start(k); e < at.row_end(k); ++e) {
      float& v = sa[ip_sms_val + e];
      v = static_cast<float>(static_cast<double>(v) * precon(k) * precon(at.column(e)));
    }
  // Compression works in place: kept cannot overtake e, so no entry is overwritten before it is
  // read. from carries the old row start along, because the row pointers are replaced as the loop
  // advances.
  int64_t kept = 0;
  int64_t from = at.row_start(1);
  for (int32_t k = 1; k <= n; ++k) {
    const int64_t end = at.row_end(k);
    ia[ip_sms_row + k - 1] = static_cast<int32_t>(kept + 1);
    for (int64_t e = from; e < end; ++e) {
      // Besides the decoupled pairs this drops pairs whose shared elements carry no factor.
      if (e != from && sa[ip_sms_val + e] == 0.0f) continue;
      ia[ip_sms_col + kept] = ia[ip_sms_col + e];
      sa[ip_sms_val + kept] = sa[ip_sms_val + e];
      ++kept;
    }
    from = end;
  }
  ia[ip_sms_row + n] = static_cast<int32_t>(kept + 1);
  sms_entry_end = static_cast<int32_t>(kept + 1);
}

}  // namespace

bool sms_device_form() { return gpu_time_integration > 0; }

double sms_factor_for_step(double beta_max, double target, double dt_element) {
  // A critical step grows with the square root of mass, hence the square: a target of four times
  // the element's step asks for 16, cut to beta_max if that is smaller. There is no lower bound,
  // so an element at twice the target gets 0.25.
  if (target == 0.0) return beta_max;
  return std::min(beta_max, (target / dt_element) * (target / dt_element));
}

// Entries are applied in order, so a part selected twice keeps the values of the later entry. One
// positive largest factor is enough for sms_active; later entries do not reset it.
void sms_part_setup() {
  sms_active = 0;
  const int32_t entries = entries_of(command_sms);
  if (entries == 0 || n_parts == 0) return;
  std::vector<int32_t> list(std::max(n_parts, 1));
  for (int32_t k = 1; k <= entries; ++k) {
    set_error_context(command_sms, k, 0, 0);
    int32_t type = entry_int(command_sms, k, 1);
    int32_t id = entry_int(command_sms, k, 2);
    const int32_t transform = entry_int(command_sms, k, 3);
    const double beta_max = entry_real(command_sms, k, 1);
    const double target = entry_real(command_sms, k, 2);
    sms_start_time = entry_real(command_sms, k, 3);
    // All parts become a set with the reserved number -100, so the part-set branch serves both
    // cases.
    if (type == entity_all_parts_code) type = entity_part_set_code, id = sms_all_parts;
    if (beta_max > 0.0) sms_active = 1;
    if (type == entity_part_code) {
      int32_t node_offset = 0, element_offset = 0, part_offset = 0;
      if (transform != 0) transform_get_idata(node_offset, element_offset, part_offset, transform);
      id += part_offset;
      const int32_t part = part_u2i(id, command_sms);
      // Index 0 has no record; part_slot would write in front of the first part.
      if (part == 0) continue;
      part_slot(part, part_slot_sms_target) = target;
      part_slot(part, part_slot_sms_beta_max) = beta_max;
    } else if (type == entity_part_set_code) {
      int32_t count = 0;
      part_set_parts(list, count, id, command_sms);
      for (int32_t i = 0; i < count; ++i) {
        const int32_t part = part_u2i(list[i], 0);
        if (part == 0) continue;
        part_slot(part, part_slot_sms_target) = target;
        part_slot(part, part_slot_sms_beta_max) = beta_max;
      }
    }
  }
}

double sms_element_matrix(int32_t element, int32_t family, double q, double c, double d, int32_t* nodes,
                          float* matrix) {
  const int32_t n = nodes_per_element[family];
  ELEMENT_NODES(&element, &family, nodes);
  const double mass = element_mass(element, family);
  // The diagonal changes by c - e, the couplings by c - d. For c = 1, d = 0 the diagonal change is
  // 0; for c = 1.5, d = 1 it is half the lumped share before q is applied. When c is 0 and d
  // positive, e equals c and the diagonal stays as it is.
  const double e = c == 0.0 && d > 0.0 ? c : std::max(1.0, d);
  double diagonal[sms_block_size];
  double divisor = 0.0, multiple = 0.0, base = 0.0, multiplier = 0.0;
  const bool linear = linear_family(family, divisor, multiple);
  if (!linear) higher_order_base(family, mass, base, multiplier);
  double w[sms_block_size];
  for (int32_t a = 0; a < n; ++a) {
    w[a] = linear ? 0.0 : node_weight(family, a + 1);
    diagonal[a] = linear ? multiple * mass / divisor : multiplier * base * w[a];
  }
  auto coupling = [&](int32_t a, int32_t b) { return linear ? mass / divisor : base * (w[a] + w[b]); };
  if (q == 0.0) {
    // With q = 0 the couplings vanish and the diagonal is stored without the factor q, which would
    // cancel it.
    for (int32_t a = 0; a < n; ++a)
      for (int32_t b = 0; b < n; ++b) matrix[sms_block_size * a + b] = 0.0f;
    for (int32_t a = 0; a < n; ++a) matrix[sms_block_size * a + a] = static_cast<float>((c - e) * diagonal[a]);
    return q;
  }
  for (int32_t a = 0; a < n; ++a)
    for (int32_t b = 0; b < n; ++b) {
      const double entry = a == b ? (c - e) * diagonal[a] : (c - d) * coupling(a, b);
      const float stored = static_cast<float>(entry);
      matrix[sms_block_size * a + b] = static_cast<float>(q * static_cast<double>(stored));
    }
  return q;
}

void sms_assemble_type(int32_t family, const int32_t* nodes, const float* matrix, int32_t one_based) {
  assemble(family, nodes, matrix, layout_for(one_based));
}

void sms_assemble_setup(int32_t family, const int32_t* nodes, const float* matrix) {
  assemble(family, nodes, matrix, layout_for(1));
}

// Uses the 0-based layout in the device form, so sms_index_shift must have run. With p = 1/3 and
// dm = 0.9 the stored diagonal grows by 0.1 in the device form and by 0.05 in the host form.
void sms_add_node_mass(int32_t node, double dm) {
  const Layout at = layout_for(0);
  const int32_t k = new_index(node);
  at.add_diagonal(k, (at.device ? 1.0 : 0.5) * dm * precon(k) * precon(k));
}

double mass_scaling_margin(double x) { return 1.1 * x; }

void sms_reorder() {
  const int32_t n = n_nodes;
  int32_t* reorder = ia + ip_sms_reorder;
  if (!sms_device_form()) {
    for (int32_t k = 1; k <= n; ++k) reorder[2 * (k - 1)] = reorder[2 * (k - 1) + 1] = k;
    return;
  }
  for (int32_t k = 0; k < 2 * n; ++k) reorder[k] = 0;
  const Incidence inc = all_node_incidence();
  std::vector<std::vector<uint8_t>> marks(10);
  for (int32_t f = 1; f <= 9; ++f) marks[f].assign(element_count[f], 0);
  std::vector<int32_t> front, next;
  int32_t numbered = 0, lowest = 1;
  // Writes both words together, so that the two lookups stay inverse to each other; 0 in the first
  // word means not numbered yet.
  auto number = [&](int32_t node) {
    reorder[2 * (node - 1)] = ++numbered;
    reorder[2 * (numbered - 1) + 1] = node;
  };
  // A node that belongs to no element takes a round of its own. Since numbers are not taken back,
  // lowest can move on from where it stopped, and the search runs over the nodes once in total.
  while (numbered < n) {
    while (reorder[2 * (lowest - 1)] != 0) ++lowest;
    number(lowest);
    front.assign(1, lowest);
    while (!front.empty() && numbered < n) {
      next.clear();
      for (const int32_t node : front)
        for (int32_t p = inc.start[node]; p < inc.start[node + 1]; ++p) {
          const int32_t e = inc.element[p], f = inc.family[p];
          // The first visit numbers all nodes of an element, so a second one would find nothing
          // new.
          if (e == 0 || marks[f][e - 1] != 0) continue;
          marks[f][e - 1] = 1;
          const int32_t* list = element_nodes(e, f);
          for (int32_t a = 0; a < nodes_per_element[f]; ++a) {
            const int32_t x = list[a];
            if (x <= 0 || reorder[2 * (x - 1)] != 0) continue;
            number(x);
            // Nodes beyond the corners get a number but do not carry the front on; elements joined
            // only through such nodes are reached by a later restart.
            if (a < corner_node_count[f]) next.push_back(x);
          }
        }
      front.swap(next);
    }
  }
}

void sms_setup(int32_t pass) {
  const int32_t n = n_nodes;
  const bool device = sms_device_form();
  const Incidence inc = all_node_incidence();
  std::vector<int32_t> marker(n, 0);
  int32_t* row = ia + ip_sms_row;
  if (pass == 1) {
    for (int32_t k = 0; k <= n; ++k) row[k] = 0;
    // Every row starts with one entry, its diagonal, which enumerate_pairs does not report.
    std::vector<int64_t> count(n + 1, 1);
    enumerate_pairs(inc, marker, device, [&](int32_t r, int32_t) { ++count[r]; });
    // Row pointer k: one past the end of row k (1-based).
    int64_t sum = 1;
    // Rows of 3 and 2 entries give the ends 4 and 6, which pass 2 counts down to the starts 1 and
    // 4.
    for (int32_t k = 1; k <= n; ++k) row[k - 1] = static_cast<int32_t>(sum += count[k]);
    row[n] = static_cast<int32_t>(sum);
    sms_entry_end = static_cast<int32_t>(sum);
    return;
  }
  // Rows fill from their ends; the first slot of each row is its diagonal.
  enumerate_pairs(inc, marker, device, [&](int32_t r, int32_t c) {
    const int32_t at = --row[r - 1];
    ia[ip_sms_col + at - 1] = c;
    sa[ip_sms_val + at - 1] = 0.0f;
  });
  // Once the pairs are in, one slot is left at the front of each row. Placing the diagonal earlier
  // would put it at the end, where row_start would not find it.
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t at = --row[k - 1];
    ia[ip_sms_col + at - 1] = k;
  }
  row[n] = sms_entry_end;
  const Layout at{device, 1};
  const double half = device ? 1.0 : 0.5;
  for (int32_t k = 1; k <= n; ++k) {
    // Assembly multiplies by p, so p = 1 keeps the values unscaled until the final diagonals are
    // known.
    ra[ip_sms_precon + k - 1] = 1.0;
    for (int64_t e = at.row_start(k); e < at.row_end(k); ++e) sa[ip_sms_val + e] = 0.0f;
    sa[ip_sms_val + at.row_start(k)] = static_cast<float>(half * ra[ip_node_mass + node_of(k) - 1]);
  }
  // The order matters: masters take over diagonals that already include the element couplings,
  // pairs must be zeroed before compression can drop them, and p needs the finished diagonals.
  assemble_scaled_elements();
  add_constrained_masses(marker, at);
  decouple(marker, at);
  scale_and_compress(at);
}

void sms_index_shift() {
  const int32_t n = n_nodes;
  // Columns go first, as this loop still reads the row pointers as 1-based bounds. A second call
  // would shift everything again.
  for (int32_t e = ia[ip_sms_row] - 1; e < ia[ip_sms_row + n] - 1; ++e) ia[ip_sms_col + e] -= 1;
  for (int32_t k = 0; k <= n; ++k) ia[ip_sms_row + k] -= 1;
}
