/*
 * Turns the stored part and equation-of-state cards into tables sorted by user ID. part_slots
 * walks the variable-length entries and ordered_slots filters and sorts them; order_part_ids and
 * part_table_setup both use that order, so an internal part number means the same part in both.
 * count_parts has to run first because n_parts bounds their loops, and the equation-of-state table
 * has to be filled before part_table_setup looks IDs up in it. Bad cards are reported through
 * input_error.
 */
#include "model/parts/part_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "input/transforms.h"
#include "report/entity_label.h"
#include "model/sets/set_records.h"
#include "numerics/curves/record_text.h"
#include "report/output_units.h"
#include "report/input_errors.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

constexpr int32_t no_part_id = 1000000000;
constexpr double degrees_to_radians = 0.017453292519943295;

// One part ID of a *PART card: its entry, its position among all IDs in
// card order (the used slot), and the ID with the part offset.
struct PartSlot {
  int32_t entry = 0;
  int64_t entry_start = 0;  // position of the entry's n in ip_ikey(10)
  // Counts from 0 across all entries, so it indexes the used array directly.
  int32_t slot = 0;
  int32_t id = 0;
};

std::vector<PartSlot> part_slots() {
  std::vector<PartSlot> slots;
  int64_t at = ip_ikey[command_part];
  int32_t slot = 0;
  for (int32_t entry = 1; entry <= command_count[command_part]; ++entry) {
    const int32_t n = ia[at];
    int32_t node_offset = 0, element_offset = 0, part_offset = 0;
    // With n = 2 the IDs sit at offsets 1 and 2, material, equation of state and particles at 3 to
    // 5, the transform number at 6, and the next entry starts at 7, which is n + 5.
    transform_get_idata(node_offset, element_offset, part_offset, ia[at + n + 4]);
    for (int32_t k = 1; k <= n; ++k) {
      slots.push_back(PartSlot{entry, at, slot++, ia[at + k] + part_offset});
    }
    at += n + 5;
  }
  return slots;
}

// The slots in selection order: positive IDs ascending, equal IDs in card
// order. Sets max_part_user_id.
std::vector<PartSlot> ordered_slots() {
  std::vector<PartSlot> slots = part_slots();
  // The maximum covers every slot, including those dropped below, and can only raise the value
  // already held.
  for (const PartSlot& s : slots) max_part_user_id = std::max(max_part_user_id, s.id);
  std::vector<PartSlot> chosen;
  for (const PartSlot& s : slots) {
    // Dropping IDs of 0 or below can leave fewer slots than n_parts, so callers compare their row
    // number with the size of the result.
    if (s.id > 0) chosen.push_back(s);
  }
  // Stability keeps equal IDs in card order, which the duplicate check in part_table_setup relies
  // on to blame the later card.
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const PartSlot& a, const PartSlot& b) { return a.id < b.id; });
  return chosen;
}

// The first entry holding an ID that is never chosen (0 or negative after
// the offset); 1 when none.
int32_t entry_of_unchosen_id() {
  for (const PartSlot& s : part_slots()) {
    if (s.id <= 0) return s.entry;
  }
  return 1;
}

int32_t nearest_int(double value) { return static_cast<int32_t>(std::lround(value)); }

// Last position (1..n) of value among n integers at ia[start]; 0 when none.
int32_t last_match(int64_t start, int32_t n, int32_t value) {
  int32_t found = 0;
  for (int32_t i = 1; i <= n; ++i) {
    if (ia[start + i - 1] == value) found = i;
  }
  return found;
}

// There is one title per entry, so all parts listed on the same card share it.
std::string part_title_of(int32_t entry) {
  return std::string(ca + ip_ckey[command_part] + static_cast<int64_t>(entry - 1) * part_title_width,
                     part_title_width);
}

void write_part_out_line(const std::string& line) {
  // When the unit has no open file the line is dropped silently.
  std::FILE* file = output_units[part_out_unit].file;
  if (file != nullptr) std::fprintf(file, "%s\n", line.c_str());
}

void open_part_out() {
  if (!open_output_unit(part_out_unit, output_prefix + "part.out", "w")) return;
  const std::string rule = "#" + std::string(92, '-') + "|" + std::string(8, '-') + "|";
  write_part_out_line(rule);
  write_part_out_line("#" + std::string(43, ' ') + "title" + std::string(44, ' ') + "|   id   |");
  write_part_out_line(rule);
}

std::string part_out_row(std::string_view label, int32_t id) {
  return "#%" + pad_right(label, 90) + pad_left(integer_text(id, 10), 10);
}

}  // namespace

void count_parts() {
  n_parts = 0;
  int64_t at = ip_ikey[command_part];
  for (int32_t entry = 1; entry <= command_count[command_part]; ++entry) {
    const int32_t n = ia[at];
    n_parts += n;
    at += n + 5;
  }
}

void order_part_ids(std::span<int32_t> used) {
  const std::vector<PartSlot> chosen = ordered_slots();
  for (int32_t i = 1; i <= n_parts; ++i) {
    if (static_cast<size_t>(i) <= chosen.size()) {
      const PartSlot& s = chosen[i - 1];
      ia[ip_part_i2u + i - 1] = s.id;
      if (static_cast<size_t>(s.slot) < used.size()) used[s.slot] = 1;
      set_error_context(-1, s.entry, -1, -1);
    } else {
      ia[ip_part_i2u + i - 1] = no_part_id;
    }
  }
}

void part_table_setup(std::span<int32_t> used) {
  // Flags set by an earlier order_part_ids call are cleared, since the same selection is made
  // again below.
  std::fill(used.begin(), used.end(), 0);
  if (output_enabled == 1) open_part_out();
  const std::vector<PartSlot> chosen = ordered_slots();
  const bool have_eos = n_eos > 0;
  eos_volume_work_active = 0;

  for (int32_t v = 1; v <= n_parts; ++v) {
    if (static_cast<size_t>(v) > chosen.size()) {
      // Every row beyond the chosen slots stands for an ID of 0 or below; each one raises an error
      // pointing at the first such entry, and only its user ID column is filled.
      input_error(command_part, entry_of_unchosen_id(), 1, 1, message_invalid_part, 1);
      ia[ip_part_i2u + v - 1] = no_part_id;
      continue;
    }
    const PartSlot& s = chosen[v - 1];
    if (static_cast<size_t>(s.slot) < used.size()) used[s.slot] = 1;
    const int32_t n = ia[s.entry_start];
    const int64_t tail = s.entry_start + n + 1;  // material ID
    const int32_t material_id = ia[tail];
    int32_t eos_id = ia[tail + 1];
    const int32_t particles = ia[tail + 2];
    // The six reals are stored once per entry and serve all of its parts.
    const int64_t reals = ip_rkey[command_part] + 6 * static_cast<int64_t>(s.entry - 1);

    const std::string raw_title = part_title_of(s.entry);
    int32_t has_title = 0;
    const std::string title = title_or_default(raw_title, has_title);
    const int32_t data_line = 1 + has_title;
    set_error_context(command_part, s.entry, data_line, -1);

    // A material that names an equation of state gives it to its parts.
    for (int32_t m = 1; m <= n_materials; ++m) {
      if (ia[ip_mat_i2u + m - 1] != material_id) continue;
      // The ID is stored as a real in the 100th parameter of the material, hence the rounding.
      const int32_t from_material =
          nearest_int(ra[ip_mat_parm + static_cast<int64_t>(m - 1) * mat_parm_width + 99]);
      if (from_material == 0) continue;
      // An ID on the card as well as in the material is reported as an error, and the material's
      // ID replaces the card's.
      if (eos_id != 0) input_error(command_part, s.entry, 1, 2, message_eos_in_material, 1);
      eos_id = from_material;
    }

    if (output_enabled == 1) write_part_out_line(part_out_row(entity_label(raw_title, s.id), s.id));

    // Padding makes the copy overwrite the whole fixed-width field, so no earlier text remains
    // behind a short title.
    std::string stored = pad_right(title, part_title_width);
    std::copy(stored.begin(), stored.end(),
              ca + ip_part_title + static_cast<int64_t>(v - 1) * part_title_width);
    ia[ip_part_i2u + v - 1] = s.id;

    // Turns the user ID into an internal number; an unknown material is reported and stored as 0.
    const int32_t material = n_materials > 0 ? last_match(ip_mat_i2u, n_materials, material_id) : 0;
    if (material == 0) input_error(command_part, s.entry, data_line, 2, message_invalid_material, 1);
    ia[ip_part_matid + v - 1] = material;

    // Without a positive ID the column is not written, so it must already hold 0 for the report to
    // show no equation of state.
    if (eos_id > 0) {
      const int32_t eos = have_eos ? last_match(ip_eos_i2u, n_eos, eos_id) : 0;
      if (eos == 0) input_error(command_part, s.entry, data_line, 3, message_invalid_eos, 1);
      ia[ip_part_eosid + v - 1] = eos;
      eos_volume_work_active = 1;
    }

    const int64_t row = ip_part_rdata + static_cast<int64_t>(v - 1) * part_rdata_width - 1;
    const double thickness = ra[reals];
    // A thickness left at 0 becomes 1.0.
    ra[row + part_slot_thickness] = thickness == 0.0 ? 1.0 : thickness;
    ra[row + part_slot_smoothing_angle] = ra[reals + 1] * degrees_to_radians;
    ra[row + part_slot_erosion_step] = ra[reals + 2];
    ra[row + part_slot_erosion_strain] = ra[reals + 3];
    ra[row + part_slot_volumetric_erosion] = ra[reals + 4];
    // Passing through single precision keeps counts exact up to 16777216; 16777217 would be stored
    // as 16777216.
    ra[row + part_slot_particles] = static_cast<double>(static_cast<float>(particles));
    ra[row + part_slot_particle_radius] = ra[reals + 5];
  }

  // Equal IDs are neighbours in the selection order, the later card second.
  for (int32_t v = 2; v <= n_parts && static_cast<size_t>(v) <= chosen.size(); ++v) {
    // Comparing neighbours gives one error for each repeat: IDs 5, 5, 5 produce two.
    if (chosen[v - 1].id != chosen[v - 2].id) continue;
    int32_t has_title = 0;
    title_or_default(part_title_of(chosen[v - 1].entry), has_title);
    input_error(command_part, chosen[v - 1].entry, 1 + has_title, 1, message_conflicting_parts, 1);
  }

  if (output_enabled == 1) {
    write_part_out_line(part_out_row("TOTAL", 0));
    write_part_out_line("#");
  }
}

void eos_table_setup() {
  const int32_t count = command_count[command_eos];
  if (count == 0) return;
  // Widths come from the stored totals, so entries must be equally long: 6 integers for 3 entries
  // give 2 each, ID and type.
  const int64_t int_width = command_int_words(command_eos) / count;
  const int64_t real_width =
      std::min<int64_t>(stored_entries("ip_rkey", command_eos, "r") / count, eos_parm_width);
  const int64_t ints = ip_ikey[command_eos];
  // The source stride stays unclipped while the copied width is at most 50. With 60 reals per
  // entry, 50 are copied but the next entry still begins 60 further on.
  const int64_t stored_real_width = stored_entries("ip_rkey", command_eos, "r") / count;
  for (int32_t j = 1; j <= count; ++j) {
    // 0 and negative IDs can never be chosen.
    if (ia[ints + (j - 1) * int_width] <= 0) {
      input_error(command_eos, j, 1, 1, message_invalid_eos, 1);
    }
  }
  // Sorting entry numbers instead of the data lets integers and reals follow the same order. Equal
  // IDs stay in card order, so last_match later picks the last card.
  std::vector<int32_t> order(static_cast<size_t>(count));
  for (int32_t j = 0; j < count; ++j) order[j] = j + 1;
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return ia[ints + (a - 1) * int_width] < ia[ints + (b - 1) * int_width];
  });
  for (int32_t i = 1; i <= count; ++i) {
    const int64_t entry = ints + (order[i - 1] - 1) * int_width;
    ia[ip_eos_i2u + i - 1] = ia[entry];
    // Entries that hold only an ID get type 0.
    ia[ip_eos_type + i - 1] = int_width > 1 ? ia[entry + 1] : 0;
    const int64_t from = ip_rkey[command_eos] + (order[i - 1] - 1) * stored_real_width;
    for (int64_t k = 0; k < real_width; ++k) {
      ra[ip_eos_parm + static_cast<int64_t>(i - 1) * eos_parm_width + k] = ra[from + k];
    }
  }
}
