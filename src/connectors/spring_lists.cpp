/*
 * Builds the spring table in compressed lists and prepares its tied part. Room is reserved first,
 * then groups are written in ascending entry order, since each write starts where the previous
 * entry's pointers end. Released constraints are turned into entries behind those already counted,
 * through the same group writer that serves node-to-face ties. The initialisation pass then reads
 * the finished lists to derive a tie mass per tied entry and adds it to the nodal masses, so it
 * has to follow all the writing.
 */
#include "connectors/spring_lists.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "model/run_controls.h"
#include "model/setup_support.h"

namespace {

// Mass weight of a node class (ip_node_type2) in the tie mass: the
// higher-order node classes carry very different shares of an element's
// mass. Some values are single-precision constants widened.
double node_class_mass_weight(int32_t code) {
  static const double weights[14] = {0.0,
                                     1.0,
                                     static_cast<double>(0.1f),
                                     static_cast<double>(3.498f),
                                     static_cast<double>(0.1f),
                                     static_cast<double>(0.15f),
                                     16.0,
                                     static_cast<double>(0.3556f),
                                     static_cast<double>(2.3542f),
                                     7.0625,
                                     0.1406,
                                     0.8438,
                                     5.0625,
                                     0.1};
  // Codes outside 0 to 13 weigh 1. Code 0 weighs 0, which brings the tie mass of an entry with
  // such a load-carrying member down to 0.
  return code >= 0 && code <= 13 ? weights[code] : 1.0;
}

int32_t face_node_count(int32_t type) {
  static constexpr int32_t counts[7] = {0, 3, 4, 6, 9, 10, 16};
  // An unknown face type gives 0, so a tie written with it gets an empty master group.
  return type >= 1 && type <= 6 ? counts[type] : 0;
}

int32_t entries_total() { return spring_count + tied_spring_entry_count; }

}  // namespace

void spring_lists_grow(int32_t entries, int64_t slave_members, int64_t master_members) {
  if (entries <= 0) return;
  // The extra pointer holds the end of the last entry's group.
  create_segment("ip_spring_ptr_sn", "i", int64_t{entries} + 1);
  create_segment("ip_spring_ptr_mn", "i", int64_t{entries} + 1);
  create_segment("ip_spring_sn", "i", slave_members);
  create_segment("ip_spring_mn", "i", master_members);
  create_segment("ip_spring_ssf", "r", 2 * slave_members);
  create_segment("ip_spring_msf", "r", 2 * master_members);
  create_segment("ip_spring_data", "r", int64_t{spring_data_size} * entries);
  create_segment("ip_spring_i2u", "i", entries);
}

void spring_write_groups(int32_t e, const SpringGroup& slave, const SpringGroup& master) {
  // Entry 1 has no predecessor, so both lists are started here; pointers count members from 1.
  if (e == 1) {
    ia[ip_spring_ptr_sn] = 1;
    ia[ip_spring_ptr_mn] = 1;
  }
  // For example, if entry 1 has one slave node, its pointers are 1 and 2; entry 2 then puts its
  // first slave at offset 1 and that node's weights at offsets 2 and 3.
  const int32_t ps = ia[ip_spring_ptr_sn + e - 1], pm = ia[ip_spring_ptr_mn + e - 1];
  ia[ip_spring_ptr_sn + e] = ps + slave.count;
  ia[ip_spring_ptr_mn + e] = pm + master.count;
  for (int32_t k = 0; k < slave.count; ++k) {
    ia[ip_spring_sn + ps + k - 1] = slave.nodes[k];
    ra[ip_spring_ssf + 2 * int64_t{ps + k - 1}] = slave.w1[k];
    ra[ip_spring_ssf + 2 * int64_t{ps + k - 1} + 1] = slave.w2[k];
  }
  for (int32_t k = 0; k < master.count; ++k) {
    ia[ip_spring_mn + pm + k - 1] = master.nodes[k];
    ra[ip_spring_msf + 2 * int64_t{pm + k - 1}] = master.w1[k];
    ra[ip_spring_msf + 2 * int64_t{pm + k - 1} + 1] = master.w2[k];
  }
}

void spring_add_node_face_entry(int32_t entry, int32_t slave, const int32_t* face_nodes, const double* w,
                                const double* n, int32_t face_type, int32_t merge_index) {
  const double one = 1.0;
  spring_write_groups(entry, {&slave, &one, &one, 1}, {face_nodes, w, n, face_node_count(face_type)});
  // Passing through single precision keeps the index exact up to 16777216.
  ra[ip_spring_data + spring_data_size * int64_t{entry - 1} + 5] =
      static_cast<double>(static_cast<float>(merge_index));
}

int32_t spring_entries_from_node_constraints() {
  const int32_t n = n_nodes;
  int32_t flagged = 0;
  int64_t slave_members = 0, master_members = 0;
  // Counts first so that the segments grow once; the filling loop must use the same flag test, or
  // the reserved room would not match.
  for (int32_t k = 1; k <= n; ++k) {
    if (ia[ip_scratch_1 + n + k - 1] != 1) continue;
    ++flagged;
    slave_members += ia[ip_icon1 + k] - ia[ip_icon1 + k - 1];
    master_members += ia[ip_jcon1 + 2 * int64_t{k}] - ia[ip_jcon1 + 2 * int64_t{k - 1}];
  }
  if (flagged == 0) return 0;
  spring_lists_grow(flagged, slave_members, master_members);
  // Taken before the tied count changes, so new entries follow both the connector springs and
  // earlier ties.
  int32_t e = entries_total();
  std::vector<int32_t> nodes;
  std::vector<double> w1, w2, m1, m2;
  std::vector<int32_t> masters;
  for (int32_t k = 1; k <= n; ++k) {
    if (ia[ip_scratch_1 + n + k - 1] != 1) continue;
    nodes.clear(), w1.clear(), w2.clear(), masters.clear(), m1.clear(), m2.clear();
    for (int32_t p = ia[ip_icon1 + k - 1]; p < ia[ip_icon1 + k]; ++p) {
      const int32_t member = ia[ip_icon2 + p - 1];
      nodes.push_back(member);
      // Only node k itself carries position and force; the other members contribute to the group's
      // velocity alone.
      w1.push_back(member == k ? 1.0 : 0.0);
      w2.push_back(ra[ip_rcon2 + p - 1]);
    }
    for (int32_t p = ia[ip_jcon1 + 2 * int64_t{k - 1}]; p < ia[ip_jcon1 + 2 * int64_t{k}]; ++p) {
      masters.push_back(ia[ip_jcon2 + p - 1]);
      // The pair is swapped on purpose of the layout: the second word of each triple becomes w1,
      // the first w2.
      m1.push_back(ra[ip_scon2 + 3 * int64_t{p - 1} + 1]);
      m2.push_back(ra[ip_scon2 + 3 * int64_t{p - 1}]);
    }
    ++e;
    spring_write_groups(e, {nodes.data(), w1.data(), w2.data(), static_cast<int32_t>(nodes.size())},
                        {masters.data(), m1.data(), m2.data(), static_cast<int32_t>(masters.size())});
  }
  // Earlier ties stay counted: with 3 springs, 2 ties and 4 flagged nodes, e runs from 5 to 9 and
  // the count becomes 6.
  tied_spring_entry_count = e - spring_count;
  return flagged;
}

void spring_size_fail_flags() {
  const int64_t total = entries_total();
  const int64_t room = db_segment_room("ip_spring_fail", db_kind_i);
  // Only the shortfall is requested, so a repeated call with enough room does nothing.
  if (total > room) create_segment("ip_spring_fail", "i", total - room);
}

void spring_init_tied_entries() {
  const int32_t total = entries_total();
  if (tied_spring_entry_count <= 0) return;
  const int32_t n = n_nodes;
  // Tie masses come from this copy because the loop raises nodal masses as it goes. A node of mass
  // 2 shared by two ties counts as 2 in both, whatever their order. A second call would start from
  // the raised masses and add again.
  const std::vector<double> m0(ra + ip_node_mass, ra + ip_node_mass + n);
  const bool classes = db_segment_room("ip_node_type2", db_kind_i) >= n;
  auto weight = [&](int32_t node) { return classes ? node_class_mass_weight(ia[ip_node_type2 + node - 1]) : 1.0; };
  for (int32_t e = spring_count + 1; e <= total; ++e) {
    // K is the smallest weighted mass over both groups; it stays 1e20 if no member has a position
    // weight, and then no mass is added either.
    double k = 1e20, xs[3] = {0.0, 0.0, 0.0}, xm[3] = {0.0, 0.0, 0.0};
    auto scan = [&](int64_t ptr, int64_t members, int64_t factors, double x[3]) {
      for (int32_t p = ia[ptr + e - 1]; p < ia[ptr + e]; ++p) {
        const int32_t node = ia[members + p - 1];
        const double w1 = ra[factors + 2 * int64_t{p - 1}];
        if (w1 != 0.0) k = std::min(k, weight(node) * m0[static_cast<size_t>(node - 1)]);
        for (int d = 0; d < 3; ++d) x[d] += w1 * ra[ip_node_coord + 3 * int64_t{node - 1} + d];
      }
    };
    scan(ip_spring_ptr_sn, ip_spring_sn, ip_spring_ssf, xs);
    scan(ip_spring_ptr_mn, ip_spring_mn, ip_spring_msf, xm);
    double* data = ra + ip_spring_data + spring_data_size * int64_t{e - 1};
    data[0] = k;
    data[1] = std::sqrt((xm[0] - xs[0]) * (xm[0] - xs[0]) + (xm[1] - xs[1]) * (xm[1] - xs[1]) +
                        (xm[2] - xs[2]) * (xm[2] - xs[2]));
    data[4] = static_cast<double>(1e20f);
    // Each member gains |w1| K, the absolute value keeping negative weights from removing mass.
    // With K = 2, a slave of weight 1 gains 2 and four masters of weight 0.25 gain 0.5 each.
    auto add = [&](int64_t ptr, int64_t members, int64_t factors) {
      for (int32_t p = ia[ptr + e - 1]; p < ia[ptr + e]; ++p)
        ra[ip_node_mass + ia[members + p - 1] - 1] += std::fabs(ra[factors + 2 * int64_t{p - 1}]) * k;
    };
    add(ip_spring_ptr_sn, ip_spring_sn, ip_spring_ssf);
    add(ip_spring_ptr_mn, ip_spring_mn, ip_spring_msf);
  }
}
