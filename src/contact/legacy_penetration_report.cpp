#include "contact/legacy_penetration_report.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "contact/legacy_contact_definitions.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/setup_counts.h"
#include "output/exponent_field.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "run/run_control.h"

namespace {

double length(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
double* vector_of(int32_t j) { return &ra[ip_cont_inipmag + 3 * int64_t{j - 1}]; }
int32_t flag_of(int32_t j) { return ia[ip_cont_inipflg + j - 1]; }

void summary(int32_t i, int32_t first, int32_t end) {
  int32_t penetrating = 0, released = 0, node = 0;
  double largest = 0.0;
  for (int32_t j = first; j < end; ++j) {
    const int32_t flag = flag_of(j);
    if (flag == 1) ++penetrating;
    if (flag == -1) ++released;
    if (flag != 1 && flag != -1) continue;
    const double l = length(vector_of(j));
    // The first position reaching the largest length keeps it.
    if (l > largest || node == 0) {
      largest = std::max(largest, l);
      if (l >= largest) node = ia[ip_cont_snode + j - 1];
    }
  }
  if (penetrating + released == 0) return;
  attention_int("There are initial penetrations in contact interface ", legacy_idata(i, 1), 52, 10);
  attention_real("  largest initial penetration:                            ", largest, 58, 10);
  attention_int("  node with largest initial penetration:                  ", node != 0 ? node_i2u(node) : 0, 58, 10);
  attention_real("  maximum allowed initial penetration (including offset): ", legacy_rdata(i, 6) + legacy_rdata(i, 8),
                 58, 10);
  attention_int("  total number of penetrating nodes:                      ", penetrating + released, 58, 10);
  attention_int("  number of released nodes:                               ", released, 58, 10);
  attention_blank_line();
}

void released_list(int32_t i, int32_t first, int32_t end) {
  bool listed = false;
  for (int32_t j = first; j < end; ++j) {
    double* v = vector_of(j);
    const bool repeat = j > first && ia[ip_cont_snode + j - 1] == ia[ip_cont_snode + j - 2];
    if (!repeat && flag_of(j) == -1) {
      if (!listed) {
        attention_int("Released nodes in contact interface ", legacy_idata(i, 1), 36, 10);
        attention_int("Slave node ID   Penetration vector  ", 0, 36, 0);
        listed = true;
      }
      std::string line = pad_left(integer_text(node_i2u(ia[ip_cont_snode + j - 1]), 13), 13) + " ";
      for (int d = 0; d < 3; ++d) line += exponent_field(-v[d], 12, 4);
      line.resize(50, ' ');
      attention_int(line, 0, 50, 0);
    }
    v[0] = length(v);
  }
  if (listed) attention_blank_line();
}

}  // namespace

void report_initial_penetrations() {
  if (sim_time > 0.0) return;
  for (int32_t i = 1; i <= legacy_contact_count; ++i)
    summary(i, ia[ip_cont_ptr_sn + i - 1], ia[ip_cont_ptr_sn + i]);
  for (int32_t i = 1; i <= legacy_contact_count; ++i)
    released_list(i, ia[ip_cont_ptr_sn + i - 1], ia[ip_cont_ptr_sn + i]);
}
