/*
 * Turns nodal contact forces into stresses, friction ratio, energy and wear, and adds particle
 * loading to a running impulse per area. Both jobs copy the loads into double vectors, move the
 * shares of constrained nodes to the nodes they are tied to, sum over split groups, then divide by
 * effective area and store as float. The order matters, since ties and group sums add up forces
 * and would be wrong on values already divided by area. Inputs and results live in the global
 * arrays ia, ra and sa.
 */
#include "contact/nodal_contact_results.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "state/contact_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/split_counts.h"
#include "numerics/unit_systems.h"
#include "numerics/topology/node_constraints.h"
#include "state/run_control.h"

namespace {

// Words of a split group record and of a split list record.
constexpr int32_t split_group_words = 10;
constexpr int32_t split_record_words = 12;
// Quantity code of stress among the unit factors.
constexpr int32_t quantity_stress = 5;
// Ambient pressure deducted from particle loading, in Pa.
constexpr double ambient_pressure = 101300.0;

double area(int32_t n) { return ra[ip_node_area + n - 1]; }

// Passes the values of constrained nodes on to the nodes they are tied to:
// levels from the last down; free nodes and released ties by their transfer
// entries, nodes tied to a face by their spreading entries (then 0).
// skip_without_area leaves nodes without area out of the transfer entries.
void tie_transfer(std::vector<std::vector<double>*> values, bool skip_without_area) {
  const int32_t* n2f = ia + ip_merge_n2f;
  // The shares are all taken from the value held on entry, so the order of the entries does not
  // matter. A node with 10 and weights 0.25 and 0.75 hands out 2.5 and 7.5 and ends at 0.
  const auto transfer = [&](int32_t node) {
    for (std::vector<double>* v : values) {
      std::vector<double>& value = *v;
      const double start = value[static_cast<size_t>(node - 1)];
      for (int32_t k = ia[ip_icon1 + node - 1]; k < ia[ip_icon1 + node]; ++k) {
        const double share = start * ra[ip_rcon2 + k - 1];
        value[static_cast<size_t>(ia[ip_icon2 + k - 1] - 1)] += share;
        value[static_cast<size_t>(node - 1)] -= share;
      }
    }
  };
  // Going down lets a value that lands on a node of a lower level be moved on when that level's
  // turn comes; going up would leave it there.
  for (int32_t level = constraint_level_count; level >= 1; --level) {
    for (int32_t p = ia[ip_jcon_ptr_free + level - 1]; p < ia[ip_jcon_ptr_free + level]; ++p) {
      const int32_t node = ia[ip_jcon_free + p - 1];
      if (skip_without_area && area(node) == 0.0) continue;
      transfer(node);
    }
    const int32_t first = ia[ip_jcon_ptr_node + level - 1], last = ia[ip_jcon_ptr_node + level];
    for (int32_t p = first; p < last; ++p) {
      const int32_t node = ia[ip_jcon_node + p - 1];
      if (area(node) != 0.0 && n2f[node - 1] < 0) transfer(node);
    }
    // A second pass, after the level's transfers, so that a face-tied node also spreads what it
    // has just received from them.
    for (int32_t p = first; p < last; ++p) {
      const int32_t node = ia[ip_jcon_node + p - 1];
      if (n2f[node - 1] < 0) continue;
      for (std::vector<double>* v : values) {
        std::vector<double>& value = *v;
        // A node has two pointers in ip_jcon1; the step of 2 passes over the middle one and joins
        // both ranges. The weight is the first of three reals per entry.
        for (int32_t k = ia[ip_jcon1 + 2 * (node - 1)]; k < ia[ip_jcon1 + 2 * node]; ++k)
          value[static_cast<size_t>(ia[ip_jcon2 + k - 1] - 1)] +=
              value[static_cast<size_t>(node - 1)] * ra[ip_scon2 + 3 * int64_t{k - 1}];
        // Zeroed instead of reduced by the shares, so nothing stays behind whatever the weights
        // sum to.
        value[static_cast<size_t>(node - 1)] = 0.0;
      }
    }
  }
}

// Split groups: records of group g (1-based) and their node and copy.
int32_t group_copies(int32_t g) { return ia[ip_split_idata + split_group_words * int64_t{g - 1}]; }
int32_t group_first(int32_t g) { return ia[ip_split_ptr + g - 1]; }
int32_t group_end(int32_t g) { return ia[ip_split_ptr + g]; }
int32_t record_node(int32_t r) { return ia[ip_split_list + split_record_words * int64_t{r - 1}]; }
int32_t record_copy(int32_t r) { return ia[ip_split_list + split_record_words * int64_t{r - 1} + 1]; }
int32_t node_group(int32_t n) { return ia[ip_split_n2g + 2 * int64_t{n - 1} + 1]; }
int32_t node_record(int32_t n) { return ia[ip_split_n2g + 2 * int64_t{n - 1}]; }

// Whether record r of group g belongs with node n's copy (one copy: all).
bool same_copy(int32_t g, int32_t r, int32_t n) {
  // The copy is looked up through n's own record, so n must be in a group.
  return group_copies(g) < 2 || record_copy(r) == record_copy(node_record(n));
}

// Every member node of a group (or of one copy of it) gets the sum over
// those members.
void split_group_sums(std::vector<std::vector<double>*> values) {
  for (int32_t g = 1; g <= n_split_groups; ++g) {
    const int32_t copies = std::max(group_copies(g), 1);
    for (int32_t c = 1; c <= copies; ++c) {
      for (std::vector<double>* v : values) {
        // Summed in full before anything is written back, because the members being overwritten
        // are also the terms. Members with 3 and 5 both end with 8.
        double sum = 0.0;
        for (int32_t r = group_first(g); r < group_end(g); ++r)
          if (group_copies(g) < 2 || record_copy(r) == c) sum += (*v)[static_cast<size_t>(record_node(r) - 1)];
        for (int32_t r = group_first(g); r < group_end(g); ++r)
          if (group_copies(g) < 2 || record_copy(r) == c) (*v)[static_cast<size_t>(record_node(r) - 1)] = sum;
      }
      if (group_copies(g) < 2) break;
    }
  }
}

double factor_of(int32_t n) { return node_pressure_factor(ia[ip_node_type2 + n - 1]); }

// Effective area of a node of a split group: the areas over the factors of
// the members of its group and copy.
double group_effective_area(int32_t n) {
  // The divisor is n's own factor: areas 2 and 3 with n of type 7 give 5 / 1.05, about 4.76. A
  // node outside the groups has no record range to sum over.
  const int32_t g = node_group(n);
  double sum = 0.0;
  for (int32_t r = group_first(g); r < group_end(g); ++r)
    if (same_copy(g, r, n)) sum += area(record_node(r)) / factor_of(n);
  return sum;
}

// The count is tested first so that the node-to-group table is not read in a model without split
// groups.
bool in_split_group(int32_t n) { return n_split_groups > 0 && node_group(n) != 0; }

}  // namespace

double node_pressure_factor(int32_t node_type) {
  // A factor above 1 shrinks the effective area and raises the stress: force 10 on area 2 gives 5,
  // but 5.25 for type 7.
  switch (node_type) {
    case 7: return 1.05;
    case 8: return 0.93;
    case 9: return 1.24;
    default: return 1.0;
  }
}

void contact_node_results(int32_t load_face_slice) {
  const int32_t n = n_nodes;
  const size_t count = static_cast<size_t>(n);
  std::vector<double> pressure(count, 0.0), friction(count, 0.0), energy(count, 0.0), wear(count, 0.0);
  const int32_t slices = legacy_contact_count + (load_face_slice != 0 ? 1 : 0);
  for (int32_t i = 1; i <= n; ++i) {
    if (!(area(i) > 0.0)) continue;
    double p = 0.0, t = 0.0, e = 0.0, w = 0.0;
    for (int32_t k = 0; k < slices; ++k) {
      // Slices lie end to end, n entries each: with 1000 nodes, node 5 of the second slice is at
      // offset 1004.
      const int64_t at = int64_t{k} * n + i - 1;
      p += sa[ip_cont_pressure + at];
      t += sa[ip_cont_friction + at];
      e += sa[ip_cont_fricenrg + at];
    }
    if (wear_active == 1)
      for (int32_t k = 0; k < legacy_contact_count; ++k) w += sa[ip_cont_wear + int64_t{k} * n + i - 1];
    if (contact_count > 0) {
      p += sa[ip_csup_pressure + i - 1];
      t += sa[ip_csup_friction + i - 1];
      if (wear_active == 1) w = sa[ip_cont_wear + i - 1];
    }
    const size_t at = static_cast<size_t>(i - 1);
    pressure[at] = p;
    friction[at] = t;
    energy[at] = e;
    wear[at] = w;
  }
  if (wear_active == 1) tie_transfer({&pressure, &friction, &energy, &wear}, true);
  else tie_transfer({&pressure, &friction, &energy}, true);
  // Wear stays out of the group sums; further down it is divided by the node's own area, not by
  // that of the group.
  if (n_split_groups > 0) split_group_sums({&pressure, &friction, &energy});

  std::vector<double> ratio(count, 0.0);
  for (int32_t i = 1; i <= n; ++i) {
    const size_t at = static_cast<size_t>(i - 1);
    // Taken from the forces, since a common area would cancel. Pressure that is not positive gives
    // 0 and avoids a division by zero.
    ratio[at] = pressure[at] > 0.0 ? friction[at] / pressure[at] : 0.0;
    if (!in_split_group(i)) {
      const double a = area(i);
      if (a > 0.0) {
        const double scale = factor_of(i) / a;
        pressure[at] *= scale;
        friction[at] *= scale;
        energy[at] *= scale;
      } else {
        pressure[at] = energy[at] = 0.0;
      }
    } else {
      const double s = group_effective_area(i);
      if (s > 0.0) {
        // Summed force over summed effective area: forces 3 and 5 on areas of 2 each, with factor
        // 1, give 8 / 4 = 2 at both members.
        pressure[at] /= s;
        friction[at] /= s;
        energy[at] /= s;
      } else {
        pressure[at] = energy[at] = 0.0;
      }
      ratio[at] = pressure[at] > 0.0 ? friction[at] / pressure[at] : 0.0;
    }
  }
  if (wear_active == 1) {
    for (int32_t i = 1; i <= n; ++i) {
      const size_t at = static_cast<size_t>(i - 1);
      const double a = area(i);
      sa[ip_node_wear + i - 1] = sim_time == 0.0 || !(a > 0.0) ? 0.0f : static_cast<float>(wear[at] / a);
    }
  }
  double largest = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    const size_t at = static_cast<size_t>(i - 1);
    // A group member without area of its own has received the group's pressure above and loses it
    // here.
    if (area(i) == 0.0) pressure[at] = 0.0;
    largest = std::max(largest, pressure[at]);
  }
  const double floor = double{0.01f} * largest;
  for (int32_t i = 1; i <= n; ++i) {
    const size_t at = static_cast<size_t>(i - 1);
    // A quotient of two tiny forces says little, so below one percent of the peak the ratio is
    // dropped. With a peak of 200, a node at 1.5 keeps its pressure but reports ratio 0.
    if (pressure[at] < floor) ratio[at] = 0.0;
    sa[ip_node_pressure + i - 1] = static_cast<float>(pressure[at]);
    sa[ip_node_tfric + i - 1] = static_cast<float>(friction[at]);
    sa[ip_node_nfric + i - 1] = static_cast<float>(ratio[at]);
    sa[ip_node_fricenrg + i - 1] = sim_time == 0.0 ? 0.0f : static_cast<float>(energy[at]);
  }
}

void clear_legacy_contact_flags(int32_t shadowing_count) {
  if (shadowing_count == 0) return;
  std::fill_n(&ia[ip_cont_active], n_nodes, 0);
}

void node_particle_pressure(int32_t mode, int32_t clip) {
  const int32_t n = n_nodes;
  const size_t count = static_cast<size_t>(n);
  std::vector<double> fx(count), fy(count), fz(count);
  for (int32_t i = 1; i <= n; ++i) {
    const size_t at = static_cast<size_t>(i - 1);
    // The sign is turned so that a force opposed to the node normal gives a positive component
    // below.
    fx[at] = -ra[ip_node_pforce + 3 * int64_t{i - 1}];
    fy[at] = -ra[ip_node_pforce + 3 * int64_t{i - 1} + 1];
    fz[at] = -ra[ip_node_pforce + 3 * int64_t{i - 1} + 2];
  }
  tie_transfer({&fx, &fy, &fz}, false);
  if (n_split_groups > 0) split_group_sums({&fx, &fy, &fz});
  const double stress_unit = current_unit_factors[quantity_stress];
  for (int32_t i = 1; i <= n; ++i) {
    const size_t at = static_cast<size_t>(i - 1);
    const double f = factor_of(i);
    const double a = area(i);
    const double* normal = &ra[ip_node_norm + 3 * int64_t{i - 1}];
    // Contributions are added to what earlier calls left here, so a load still standing in
    // ip_node_pforce at the next call would count twice.
    float& impulse = sa[ip_node_impulse + i - 1];
    if (in_split_group(i)) {
      const int32_t g = node_group(i);
      double group_normal[3] = {0.0, 0.0, 0.0}, s = 0.0;
      for (int32_t r = group_first(g); r < group_end(g); ++r) {
        if (!same_copy(g, r, i)) continue;
        const int32_t member = record_node(r);
        for (int32_t c = 0; c < 3; ++c) group_normal[c] += area(member) * ra[ip_node_norm + 3 * int64_t{member - 1} + c];
        s += area(member);
      }
      // Leaves the impulse as it was, whereas an ungrouped node without area is reset to 0.
      if (!(s > 0.0)) continue;
      const double length = std::sqrt(group_normal[0] * group_normal[0] + group_normal[1] * group_normal[1] +
                                      group_normal[2] * group_normal[2]);
      // Opposed member normals can cancel to length zero; the vector then stays zero and mode -1
      // adds nothing.
      if (length > 0.0)
        for (double& c : group_normal) c /= length;
      if (mode == -1)
        impulse += static_cast<float>(
            f * (fx[at] * group_normal[0] + fy[at] * group_normal[1] + fz[at] * group_normal[2]) / s);
      else
        impulse += static_cast<float>(-fx[at] * f / s);
    } else if (!(a > 0.0)) {
      impulse = 0.0f;
    } else if (mode == -1) {
      double d = fx[at] * normal[0] + fy[at] * normal[1] + fz[at] * normal[2];
      if (clip == 1) d = std::max(0.0, d);
      impulse += static_cast<float>(d * f / a);
    } else {
      // The minus undoes the sign change made on loading, so the first component enters with its
      // original sign.
      impulse += static_cast<float>(-fx[at] * f / a);
      // Read from the array again because fy holds it negated and altered by ties and sums. Zero
      // means nothing is deducted; otherwise, with a stress unit of 1, a loaded time of 0.002
      // takes off 202.6.
      const double t0 = ra[ip_node_pforce + 3 * int64_t{i - 1} + 1];
      if (t0 != 0.0) impulse -= static_cast<float>(ambient_pressure * stress_unit * (sim_time - t0));
    }
  }
}
