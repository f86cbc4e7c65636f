#include "contact/legacy_initial_contact.h"

#include <algorithm>
#include <vector>

#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "model/split_groups.h"
#include "database/work_arrays.h"
#include "model/setup_support.h"

namespace {

constexpr int32_t code = command_initial_contact_legacy;

// The slave node and face corners of entry e as internal indices; false
// when a node is unknown. A triangle's fourth corner is 0 and stays 0.
bool entry_nodes(int32_t e, int32_t& slave, int32_t corners[4]) {
  slave = node_u2i(entry_int(code, e, 1), 0);
  if (slave == 0) return false;
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t id = entry_int(code, e, 2 + k);
    corners[k] = node_u2i(id, 0);
    if (corners[k] == 0 && (k < 3 || id != 0)) return false;
  }
  return true;
}

}  // namespace

void index_initial_contacts() {
  const int32_t entries = entries_of(code);
  if (entries == 0) return;
  const int64_t n = n_nodes;
  // Count per node, then cumulative ends; each entry goes to the current
  // end of its node's block, which then steps back by one.
  int32_t* ptr = &ia[ip_init_cont_ptr];
  std::fill_n(ptr, n + 1, 0);
  int32_t slave = 0, corners[4];
  for (int32_t e = 1; e <= entries; ++e)
    if (entry_nodes(e, slave, corners)) ++ptr[slave - 1];
  for (int64_t k = 1; k <= n; ++k) ptr[k] += ptr[k - 1];
  for (int32_t e = 1; e <= entries; ++e) {
    if (!entry_nodes(e, slave, corners)) continue;
    const int64_t at = ptr[slave - 1] - 1;
    --ptr[slave - 1];
    std::copy_n(corners, 4, &ia[ip_init_cont_idata + 4 * at]);
    for (int32_t k = 0; k < 4; ++k) ra[ip_init_cont_rdata + 4 * at + k] = entry_real(code, e, 1 + k);
  }
  // Entry k of node m (1-based) now runs from ptr(m) to ptr(m + 1) - 1.
  for (int64_t k = 0; k <= n; ++k) ++ptr[k];
}

void seed_legacy_initial_contacts(int32_t i) {
  if (entries_of(code) == 0) return;
  const int32_t first_master = ia[ip_cont_ptr_mn + i - 1], end_master = ia[ip_cont_ptr_mn + i];
  const auto is_master = [&](int32_t node) {
    if (node == 0) return true;
    const int32_t* begin = ia + (ip_cont_mnode + first_master - 1);
    const int32_t* end = ia + (ip_cont_mnode + end_master - 1);
    return std::binary_search(begin, end, node);
  };
  // Master position of each face of the interface's master side.
  const int32_t first_face = ia[ip_cont_ptr_mf + i - 1], end_face = ia[ip_cont_ptr_mf + i];
  for (int32_t j = ia[ip_cont_ptr_sn + i - 1]; j < ia[ip_cont_ptr_sn + i]; ++j) {
    const int32_t node = ia[ip_cont_snode + j - 1];
    for (int32_t r = ia[ip_init_cont_ptr + node - 1]; r < ia[ip_init_cont_ptr + node]; ++r) {
      const int32_t* corners = &ia[ip_init_cont_idata + 4 * int64_t{r - 1}];
      if (!std::all_of(corners, corners + 4, is_master)) continue;
      const int32_t face = face_find_by_nodes(corners);
      int32_t position = 0;
      for (int32_t p = first_face; p < end_face && position == 0 && face != 0; ++p)
        if (ia[ip_cont_mface + p - 1] == face) position = p;
      if (position == 0) continue;
      const double* reals = &ra[ip_init_cont_rdata + 4 * int64_t{r - 1}];
      ia[ip_cont_idface + j - 1] = position;
      ra[ip_cont_parloc + 4 * int64_t{j - 1} + 3] = reals[0];
      std::copy_n(reals + 1, 3, &ra[ip_cont_fdisp + 3 * int64_t{j - 1}]);
      break;
    }
  }
}
