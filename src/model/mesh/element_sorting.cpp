/*
 * Numbers the solid elements with a counting sort over the element map's slots. One pass counts
 * elements per part and family, running sums turn the counts into index offsets, and a second pass
 * hands out the indices and fills the ID, part and node arrays. A last walk over each family in
 * its new order adds up the history blocks, which needs the part indices the second pass stored.
 * Both passes skip shells and empty family codes and must resolve a part in the same way, or the
 * offsets would not match.
 */
#include "model/mesh/element_sorting.h"

#include <algorithm>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "database/history_tables.h"
#include "model/mesh/element_keywords.h"
#include "state/setup_counts.h"
#include "report/command_codes.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

constexpr const char* family_stem[10] = {"",     "tetl", "hexl", "tetq", "hexq",
                                         "tetc", "hexc", "pril", "priq", "pric"};

bool preprocessing_run() { return check_mode_flags[9] != 0; }

// Material type of the elements of a part; 0 for a part without material.
int32_t part_type(int32_t part) {
  if (part < 1 || part > n_parts) return 0;
  const int32_t material = ia[ip_part_matid + part - 1];
  if (material < 1 || material > n_materials) return 0;
  return ia[ip_mat_type + material - 1];
}

// The history of one family outgrows the 32-bit block starts.
[[noreturn]] void stop_on_history_size(int32_t family, int32_t element, int64_t total) {
  // The family index becomes a user ID through i2u, so this works only after the second pass has
  // filled that array.
  const int32_t user_id = ia[*family_segments[family].i2u + element - 1];
  const int64_t u2k = element_u2k_record(element_slot(user_id));
  const int32_t entry = ia[u2k];
  const int32_t keyword = family_keyword_code[ia[u2k + 1]];
  const std::string message = "The history variables of the " + std::string(family_stem[family]) +
                              " elements exceed 2147483647 values (" + std::to_string(total) +
                              " up to element " + std::to_string(user_id) + ")";
  const std::string name(trim_right(reported_name(keyword)));
  write_screen_lines(std::vector<std::string>{"", "Error in command *" + name, message, ""}, true);
  set_error_context(keyword, entry, 1, 1);
  append_input_error_record(keyword, message);
  exit_program(1);
}

// Part index of a part ID, looked up once per run of equal IDs.
struct PartCache {
  int32_t id = 0;
  int32_t index = 0;
  bool valid = false;
};

}  // namespace

FamilySortResult sort_elements_by_family() {
  FamilySortResult result;
  // Row 0 stays empty as the offset of part 1; at least one part row exists even without parts,
  // because elements of unknown parts go to row 1.
  const int32_t rows = std::max(n_parts, 1) + 1;
  // count[p][f]: elements of family f in part p (row 0 for none).
  std::vector<int64_t> count(static_cast<size_t>(rows) * 10, 0);
  auto cell = [&count](int32_t p, int32_t f) -> int64_t& {
    return count[static_cast<size_t>(p) * 10 + static_cast<size_t>(f)];
  };
  PartCache cache;
  const int64_t slots = element_map_slots();
  for (int64_t slot = 1; slot <= slots; ++slot) {
    const int64_t u2i = element_u2i_record(slot);
    const int32_t f = ia[u2i + 2];
    if (f == 0 || f == family_shell) continue;
    const int64_t u2k = element_u2k_record(slot);
    const int32_t entry = ia[u2k], keyword = ia[u2k + 1];
    const int32_t part_id = keyword_field(keyword, entry, 2);
    result.max_part_id = std::max(result.max_part_id, part_id);
    // The valid flag forces a lookup for the first element even if its part ID is 0, the cache's
    // initial value. An unknown part is reported once per run of equal IDs.
    if (!cache.valid || cache.id != part_id) {
      set_error_context(family_keyword_code[keyword], entry, 1, 2);
      cache = PartCache{part_id, part_u2i(part_id, 0), true};
      if (cache.index == 0) {
        if (preprocessing_run()) {
          input_error_state = 2;
          input_error(family_keyword_code[keyword], entry, 1, 2, message_invalid_part, 0);
        } else {
          input_error(family_keyword_code[keyword], entry, 1, 2, message_invalid_part, 1);
        }
      }
    }
    ++cell(cache.index == 0 ? 1 : cache.index, f);
  }
  for (int32_t f = 1; f <= 9; ++f) {
    // Row p becomes the number of elements in parts 1 to p, which is the offset of part p + 1.
    // With 3 elements in part 1 and 2 in part 2, rows 0 and 1 hold 0 and 3. The last row is left
    // unsummed, as no part follows it.
    for (int32_t p = 1; p < rows - 1; ++p) cell(p, f) += cell(p - 1, f);
  }

  for (int32_t f = 1; f <= 9; ++f) element_count[f] = 0;
  cache = PartCache{};
  for (int64_t slot = 1; slot <= slots; ++slot) {
    const int64_t u2i = element_u2i_record(slot);
    const int32_t f = ia[u2i + 2];
    if (f == 0 || f == family_shell) continue;
    ++element_count[f];
    const int32_t id = element_slot_user_id(slot);
    const int64_t u2k = element_u2k_record(slot);
    const int32_t entry = ia[u2k], keyword = ia[u2k + 1];
    const int32_t part_id = keyword_field(keyword, entry, 2);
    if (!cache.valid || cache.id != part_id) cache = PartCache{part_id, part_u2i(part_id, 0), true};
    const int32_t p = cache.index == 0 ? 1 : cache.index;
    // Incrementing the offset before use gives 1-based indices: an offset of 3 makes the part's
    // first element number 4 and the next one 5.
    const int32_t k = static_cast<int32_t>(++cell(p - 1, f));
    ia[u2i] = k;
    ia[u2i + 1] = f;
    const FamilySegments& seg = family_segments[f];
    ia[*seg.i2u + k - 1] = id;
    ia[*seg.pid + k - 1] = p;
    // A raised family receives the keyword's nodes first (the rest stay 0
    // for the higher-order node placement); a lowered one keeps the first.
    const int32_t n = std::min(nodes_per_element[f], nodes_per_element[keyword]);
    const int64_t node_slot = element_node_slot(k, f);
    for (int32_t i = 1; i <= n; ++i) {
      const int32_t node_id = keyword_field(keyword, entry, 2 + i);
      // A node left 0 in the deck is placed with the higher-order nodes.
      if (node_id == 0) continue;
      ia[node_slot + i - 1] = record_node(family_keyword_code[keyword], entry, 2 + i, node_id);
    }
  }

  for (int32_t f = 1; f <= 9; ++f) {
    int64_t total = 0;
    for (int32_t k = 1; k <= element_count[f]; ++k) {
      const int32_t t = part_type(ia[*family_segments[f].pid + k - 1]);
      // Elements without a usable material type take no history, and their block start is not
      // written here.
      if (t <= 0 || t >= history_table_size) continue;
      const int64_t block = int64_t{his_length[t]} * points_per_element[f];
      if (total + block > max_family_history) stop_on_history_size(f, k, total + block);
      // The start is 1-based: blocks of 80 values begin at 1, 81 and 161. The clamp matters only
      // for an empty block after a completely full family, where total + 1 would be 2147483648 and
      // no longer fit 32 bits.
      ia[*family_segments[f].lochis + k - 1] =
          static_cast<int32_t>(std::min(total + 1, max_family_history));
      total += block;
    }
    result.history_total[f] = total;
  }
  return result;
}
