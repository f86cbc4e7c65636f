/*
 * Each routine walks the split groups in parallel and scans a group's records again for every copy
 * number: one pass sums or picks a leading node, a later pass writes the result to the copy's
 * nodes. All state lives in the shared work arrays, reached through the small accessors at the
 * top. node_splitting_step is the per-step entry and leads either to the copy tie or to the normal
 * averaging, while the gathering and leader-following routines are entered on their own. Copy
 * loops start at 1, so a record set to copy 0 drops out of them.
 */
#include "database/split_copies.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/gpu_element_state.h"
#include "database/history_access.h"
#include "database/integration_point_state.h"
#include "database/work_arrays.h"
#include "state/physics_counts.h"
#include "state/run_control.h"
#include "state/split_counts.h"
#include "state/step_state.h"

namespace {

// Holds values copied from the tables, so a copy count stored later shows only in a Group fetched
// afterwards.
struct Group {
  int64_t first = 0, last = 0;  // records, 1-based, inclusive
  int32_t copies = 0;
};

Group group(int32_t g) {
  Group x;
  x.first = ia[ip_split_ptr + g - 1];
  // The next group's first record ends this one, so the pointer table needs one entry more than
  // there are groups: pointers 1, 5, 8 give records 1 to 4 and 5 to 7.
  x.last = int64_t{ia[ip_split_ptr + g]} - 1;
  x.copies = ia[ip_split_idata + 10 * int64_t{g - 1}];
  return x;
}

// Record and k both count from 1, so field 4 of record 2 lies 12 + 3 = 15 entries past
// ip_split_list. The reference is writable, which split_copy_tie uses to retire records.
int32_t& record_field(int64_t record, int32_t k) { return ia[ip_split_list + 12 * (record - 1) + k - 1]; }

double* node_vector(int64_t segment, int32_t node) { return ra + segment + 3 * int64_t{node - 1}; }

bool is_free(int32_t node) { return ia[ip_node_free + node - 1] == 1; }

// The node's *MERGE tie record when it is held by a type-1 tie, else 0.
int32_t tie_record(int32_t node) {
  const int32_t r = ia[ip_merge_n2f + node - 1];
  return r >= 1 && ia[ip_merge_type + node - 1] == 1 ? r : 0;
}

double* tie_force(int32_t record) { return ra + ip_merge_rfail + 20 * int64_t{record - 1} + 9; }

// Whether the model has *MERGE tie records to read.
bool merge_present() { return merge_failure_record_count > 0; }

// The sums must be complete before anything is written, because the later loops overwrite the same
// forces and velocities that the sums are built from.
void tie_copy(const Group& x, int32_t k, const double* mass, bool merges) {
  double M = 0.0, F[3] = {}, P[3] = {};
  for (int64_t r = x.first; r <= x.last; ++r) {
    if (record_field(r, 2) != k) continue;
    const int32_t n = record_field(r, 1);
    if (is_free(n)) continue;
    const double m = mass[n - 1];
    const double* f = node_vector(ip_node_force, n);
    const double* v = node_vector(ip_node_velo, n);
    M += m;
    for (int d = 0; d < 3; ++d) {
      F[d] += f[d];
      P[d] += m * v[d];
    }
  }
  double Mt = 0.0, Ft[3] = {};
  int32_t leader = 0, tied = 0;
  // Without merges this loop is skipped and leader stays 0, which selects the untied branch and
  // keeps tie_record from being called. Unlike the loop above, free nodes are included here.
  for (int64_t r = x.first; r <= x.last && merges; ++r) {
    if (record_field(r, 2) != k) continue;
    const int32_t n = record_field(r, 1);
    const int32_t t = tie_record(n);
    // A tied node contributes the force stored in its tie record, not its nodal force.
    const double* f = t != 0 ? tie_force(t) : node_vector(ip_node_force, n);
    for (int d = 0; d < 3; ++d) Ft[d] += f[d];
    if (t == 0) continue;
    Mt += mass[n - 1];
    leader = n;
    ++tied;
  }
  if (leader == 0) {
    // A copy without mass has no acceleration to share.
    if (M <= 0.0) return;
    for (int64_t r = x.first; r <= x.last; ++r) {
      if (record_field(r, 2) != k) continue;
      const int32_t n = record_field(r, 1);
      if (is_free(n)) continue;
      const double m = mass[n - 1];
      double* a = node_vector(ip_node_acc, n);
      double* v = node_vector(ip_node_velo, n);
      double* f = node_vector(ip_node_force, n);
      for (int d = 0; d < 3; ++d) {
        a[d] = F[d] / M;
        v[d] = P[d] / M;
        // Masses 1 and 3 with a total force of 8 give an acceleration of 2 and forces of 2 and 6,
        // so the copy's total force is unchanged.
        f[d] = m * F[d] / M;
      }
    }
    return;
  }
  const double* xl = node_vector(ip_node_coord, leader);
  const double* vl = node_vector(ip_node_velo, leader);
  for (int64_t r = x.first; r <= x.last; ++r) {
    if (record_field(r, 2) != k) continue;
    const int32_t n = record_field(r, 1);
    if (n != leader) {
      double* xn = node_vector(ip_node_coord, n);
      double* vn = node_vector(ip_node_velo, n);
      for (int d = 0; d < 3; ++d) {
        xn[d] = xl[d];
        vn[d] = vl[d];
      }
    }
    const int32_t t = tie_record(n);
    if (t == 0) {
      double* a = node_vector(ip_node_acc, n);
      double* f = node_vector(ip_node_force, n);
      // These forces are already part of Ft and reach the ties below; leaving them here would
      // count them twice.
      for (int d = 0; d < 3; ++d) a[d] = f[d] = 0.0;
      continue;
    }
    // Tied nodes without mass share the force equally.
    const double share = Mt > 0.0 ? mass[n - 1] / Mt : 1.0 / tied;
    double* ft = tie_force(t);
    for (int d = 0; d < 3; ++d) ft[d] = Ft[d] * share;
  }
}

}  // namespace

void split_copy_tie(const double* mass) {
  const int32_t groups = n_split_groups;
  const bool merges = merge_present();
#pragma omp parallel for schedule(static)
  for (int32_t g = 1; g <= groups; ++g) {
    const Group x = group(g);
    // Equal counts are taken as one record per copy, which leaves nothing to share.
    if (x.last - x.first + 1 == x.copies) continue;
    for (int32_t k = 1; k <= x.copies; ++k) tie_copy(x, k, mass, merges);
  }
  // Runs after the tie, so records of elements that failed in this step still took part in it and
  // drop out from the next one on.
  if (element_eroded_in_step == 0) return;
  const int64_t records = int64_t{ia[ip_split_ptr + groups]} - 1;
#pragma omp parallel for schedule(static)
  for (int64_t r = 1; r <= records; ++r)
    if (element_fail_get(record_field(r, 4), record_field(r, 5)) == 1) record_field(r, 2) = 0;
}

void split_average_node_normals() {
  const int32_t groups = n_split_groups;
#pragma omp parallel
  {
    // Per copy: the normal sum and the first node; sized by the largest
    // group met, so any number of copies fits.
    std::vector<double> sum;
    // Declared inside the parallel region, so each thread has its own pair and reuses its storage
    // from group to group.
    std::vector<int32_t> first;
#pragma omp for schedule(static)
    for (int32_t g = 1; g <= groups; ++g) {
      const Group x = group(g);
      const int32_t head = record_field(x.first, 1);
      if (ia[ip_node_ext + head - 1] == 0 && !is_free(head)) {
        // The normals stay as they are in this branch; every record's node is mapped, copy 0
        // included.
        for (int64_t r = x.first; r <= x.last; ++r) ia[ip_split_n2m + record_field(r, 1) - 1] = head;
        continue;
      }
      const size_t copies = static_cast<size_t>(x.copies);
      sum.assign(3 * copies, 0.0);
      first.assign(copies, 0);
      // The range test also protects the indexing of sum and first, which hold exactly x.copies
      // entries.
      const auto counted = [&](int64_t r) {
        const int32_t k = record_field(r, 2);
        return k >= 1 && k <= x.copies && !is_free(record_field(r, 1));
      };
      for (int64_t r = x.first; r <= x.last; ++r) {
        if (!counted(r)) continue;
        const size_t k = static_cast<size_t>(record_field(r, 2) - 1);
        const int32_t n = record_field(r, 1);
        const double* normal = node_vector(ip_node_norm, n);
        for (int d = 0; d < 3; ++d) sum[3 * k + d] += normal[d];
        // Node numbers start at 1, so 0 can mark a copy that has no node yet.
        if (first[k] == 0) first[k] = n;
      }
      for (size_t k = 0; k < copies; ++k) {
        double* s = &sum[3 * k];
        const double length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        // Normals that cancel out have length 0; the sum then stays undivided and the copy's nodes
        // receive a zero normal.
        if (length > 0.0)
          for (int d = 0; d < 3; ++d) s[d] /= length;
      }
      for (int64_t r = x.first; r <= x.last; ++r) {
        if (!counted(r)) continue;
        const size_t k = static_cast<size_t>(record_field(r, 2) - 1);
        const int32_t n = record_field(r, 1);
        double* normal = node_vector(ip_node_norm, n);
        for (int d = 0; d < 3; ++d) normal[d] = sum[3 * k + d];
        ia[ip_split_n2m + n - 1] = first[k];
      }
    }
  }
}

void split_gather_node_values(double* values, int32_t width) {
  const int32_t groups = n_split_groups;
#pragma omp parallel for schedule(static)
  for (int32_t g = 1; g <= groups; ++g) {
    const Group x = group(g);
    for (int32_t k = 1; k <= x.copies; ++k) {
      int32_t leader = 0;
      bool untied = false;
      for (int64_t r = x.first; r <= x.last; ++r) {
        if (record_field(r, 2) != k) continue;
        const int32_t n = record_field(r, 1);
        // Only ip_merge_n2f is tested, so a record of any type counts as tied here, whereas
        // tie_record accepts type 1 alone.
        if (ia[ip_merge_n2f + n - 1] >= 1)
          leader = n;
        else
          untied = true;
      }
      if (leader == 0 || !untied) continue;
      double* to = values + int64_t{width} * (leader - 1);
      for (int64_t r = x.first; r <= x.last; ++r) {
        if (record_field(r, 2) != k) continue;
        const int32_t n = record_field(r, 1);
        if (ia[ip_merge_n2f + n - 1] >= 1) continue;
        double* from = values + int64_t{width} * (n - 1);
        for (int32_t d = 0; d < width; ++d) {
          // Moving rather than copying keeps the total over the copy: 5 on the leader and 2 on an
          // untied node become 7 and 0, and a repeated call adds nothing.
          to[d] += from[d];
          from[d] = 0.0;
        }
      }
    }
  }
}

void split_gather_node_vectors(double* vector) { split_gather_node_values(vector, 3); }

void split_follow_tied_leaders() {
  const int32_t groups = n_split_groups;
  if (groups == 0 || !merge_present()) return;
#pragma omp parallel for schedule(static)
  for (int32_t g = 1; g <= groups; ++g) {
    const Group x = group(g);
    for (int32_t k = 1; k <= x.copies; ++k) {
      int32_t leader = 0;
      // The last match wins, as in tie_copy, so both routines pick the same leader as long as the
      // records are unchanged.
      for (int64_t r = x.first; r <= x.last; ++r)
        if (record_field(r, 2) == k && tie_record(record_field(r, 1)) != 0) leader = record_field(r, 1);
      if (leader == 0) continue;
      const double* xl = node_vector(ip_node_coord, leader);
      const double* vl = node_vector(ip_node_velo, leader);
      for (int64_t r = x.first; r <= x.last; ++r) {
        const int32_t n = record_field(r, 1);
        // Other tied nodes keep their own motion here, while tie_copy gives them the leader's.
        if (record_field(r, 2) != k || tie_record(n) != 0) continue;
        double* xn = node_vector(ip_node_coord, n);
        double* vn = node_vector(ip_node_velo, n);
        for (int d = 0; d < 3; ++d) {
          xn[d] = xl[d];
          vn[d] = vl[d];
        }
      }
    }
  }
}

void node_splitting_step(const double* mass, int32_t mode) {
  const int32_t groups = n_split_groups;
  if (groups == 0) return;
  // The crack growth reads the points' damage from the material history.
  if (mode != 2) fetch_device_material_state();
  if (mode == 2) {
    split_average_node_normals();
    return;
  }
  // An installed hook replaces everything below, including the refresh of the copy counts and the
  // copy tie.
  if (split_crack_growth != nullptr) {
    split_crack_growth(mass);
    return;
  }
  int32_t cracked = 0;
#pragma omp parallel for schedule(static) reduction(max : cracked)
  for (int32_t g = 1; g <= groups; ++g) {
    const Group x = group(g);
    int32_t copies = 1;
    for (int64_t r = x.first; r <= x.last; ++r) {
      // Taken before the skip below, so records of failed elements still count: copy numbers 0, 1
      // and 3 give 3.
      copies = std::max(copies, record_field(r, 2));
      const int32_t element = record_field(r, 4), family = record_field(r, 5);
      if (record_field(r, 2) == 0 || element_fail_get(element, family) == 1) continue;
      // A point number below 1 is read as point 1.
      if (element_ip_damage_get(element, family, std::max(1, record_field(r, 6))) >= 1.0) cracked = 1;
    }
    // Stored before split_copy_tie runs, since that routine reads its number of copies from this
    // word.
    ia[ip_split_idata + 10 * int64_t{g - 1}] = copies;
  }
  // Raised after the loop, outside the parallel region; the max reduction carries a hit from any
  // thread to here.
  if (cracked != 0) stop_not_available("node splitting (crack growth)");
  split_copy_tie(mass);
}
