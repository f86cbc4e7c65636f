// A model for the selective mass scaling tests: one part, one element family
// with a chain of elements (each sharing its first nodes with the last nodes
// of the element before), lumped nodal masses, and the matrix built through
// the set-up routines.
#pragma once

#include <cmath>
#include <vector>

#include "database/element_families.h"
#include "database/model_fixture.h"
#include "database/segment_room.h"
#include "model/mesh/element_layout.h"
#include "model/parts/part_tables.h"
#include "state/setup_counts.h"
#include "numerics/topology/node_constraints.h"
#include "state/run_control.h"
#include "sms/sms_matrix.h"
#include "sms/sms_solve.h"
#include "state/boundary_state.h"

class SmsModelTest : public ModelTest {
 protected:
  void TearDown() override {
    gpu_time_integration = 0;
    constraint_level_count = 0;
    n_node_presc = 0;
    sms_reorder_active = 0;
    sms_entry_end = 0;
    ModelTest::TearDown();
  }

  // elements elements of the family, consecutive ones sharing `shared` nodes;
  // element k has mass 10 + k, node i lumped mass 1 + 0.25 i.
  void chain(int32_t family, int32_t elements, int32_t shared) {
    family_ = family;
    const int32_t per = nodes_per_element[family];
    std::vector<int32_t> nodes;
    for (int32_t e = 0; e < elements; ++e)
      for (int32_t a = 0; a < per; ++a) nodes.push_back(e * (per - shared) + a + 1);
    element_nodes_ = nodes;
    n_nodes = (elements - 1) * (per - shared) + per;
    element_count[family] = elements;
    put_i(family_segment_name(family, "node"), nodes);
    put_i(family_segment_name(family, "pid"), std::vector<int32_t>(elements, 1));
    std::vector<double> masses;
    for (int32_t e = 0; e < elements; ++e) masses.push_back(10.0 + e);
    put_r(family_segment_name(family, "mass"), masses);
    room(family_segment_name(family, "mscale"), "r", 2 * int64_t{elements});
    room(family_segment_name(family, "fail"), "i", elements);
    room(family_segment_name(family, "sms"), "s", elements);
    std::vector<double> lumped;
    for (int32_t i = 1; i <= n_nodes; ++i) lumped.push_back(1.0 + 0.25 * i);
    put_r("ip_node_mass", lumped);
    room("ip_node_merge", "i", n_nodes);
    room("ip_node_bc", "i", n_nodes);
    room("ip_node_acc", "r", 3 * int64_t{n_nodes});
    room("ip_jcon1", "i", 2 * int64_t{n_nodes} + 1);
    n_parts = 1;
    room("ip_part_rdata", "r", part_rdata_width);
  }

  // Scales the part with the largest factor beta (target step 0) and builds
  // the matrix in the current storage form.
  void build(double beta) {
    ra[ip_part_rdata + 3] = 0.0;
    ra[ip_part_rdata + 4] = beta;
    sms_active = 1;
    const int64_t n = n_nodes;
    room("ip_sms_reorder", "i", 2 * n);
    room("ip_sms_row", "i", n + 1);
    room("ip_sms_nsf", "r", n);
    sms_reorder();
    sms_setup(1);
    room("ip_sms_col", "i", sms_entry_end);
    room("ip_sms_val", "s", sms_entry_end);
    room("ip_sms_precon", "r", n);
    room("ip_sms_bc", "i", 3 * n);
    sms_setup(2);
    if (sms_device_form()) sms_index_shift();
  }

  // M x in the model numbering, from the stored scaled matrix.
  std::vector<double> mass_times(const std::vector<double>& x) {
    const int32_t n = n_nodes;
    const bool device = sms_device_form();
    std::vector<double> scaled(n), q(n), result(n);
    for (int32_t i = 1; i <= n; ++i) {
      const int32_t k = device ? ia[ip_sms_reorder + 2 * (i - 1)] : i;
      scaled[k - 1] = x[i - 1] / ra[ip_sms_precon + k - 1];
    }
    sms_matrix_product(n, ia + ip_sms_row, ia + ip_sms_col, sa + ip_sms_val, device ? 1 : 0, scaled.data(),
                       q.data());
    for (int32_t i = 1; i <= n; ++i) {
      const int32_t k = device ? ia[ip_sms_reorder + 2 * (i - 1)] : i;
      result[i - 1] = q[k - 1] / ra[ip_sms_precon + k - 1];
    }
    return result;
  }

  double lumped(int32_t node) const { return ra[ip_node_mass + node - 1]; }

  int32_t family_ = 0;
  std::vector<int32_t> element_nodes_;
};
