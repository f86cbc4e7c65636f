/*
 * Carries the point states of solid elements and the nodal velocities from the model arrays into
 * record files, and back in from such files or from deck text. Going out, gathering fills two
 * parallel vectors, four keys and 54 words a point, and each vector becomes one record. Coming in,
 * the first word of a file picks the reader and block headers pick the layout; an entry is checked
 * as stored, converted, and looked up by user ID. Binary and text entries meet in
 * apply_point_state, so both set a point by the same rules. Both directions work directly on the
 * shared arrays ia, ra and sa.
 */
#include "restart/state_binaries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "database/command_codes.h"
#include "database/element_families.h"
#include "database/element_relations.h"
#include "database/history_access.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/parts/part_tables.h"
#include "state/material_type_codes.h"
#include "state/split_counts.h"
#include "database/history_tables.h"
#include "model/setup_support.h"
#include "model/split_groups.h"
#include "numerics/unit_systems.h"
#include "maths/tensor_algebra.h"
#include "numerics/transform_entries.h"
#include "report/input_errors.h"
#include "restart/particle_state.h"
#include "restart/record_file.h"
#include "state/run_control.h"

namespace {

// The tag in a block header fixes what the two records after it hold. One file may mix blocks of
// different tags, since apply_kind_one takes them one after the other.
constexpr int32_t tag_short = 1000;
constexpr int32_t tag_long = 1001;
constexpr int32_t tag_velocities = 1002;
// Volume 1, F 9, stress 6, strain 6, history 31 and energy 1 make 54 words; with 23 history values
// the sum is 46. The fixed offsets used below (1, 10, 16, 22) depend on this order.
constexpr int32_t words_long = 54;
constexpr int32_t words_short = 46;
// Codes that tell unit_factor what kind of quantity it converts. F and strain have no code because
// they carry no unit.
constexpr int32_t quantity_stress = 5;
constexpr int32_t quantity_energy = 6;
constexpr int32_t quantity_volume = 16;
constexpr int32_t quantity_velocity = 7;
constexpr int32_t state_unit = 12;

// Puts one contiguous buffer out as one record. An empty buffer is still passed on with zero
// bytes, so a block of no entries keeps the sequence header, keys, values.
void write_record(RecordFile& file, const void* data, size_t bytes) {
  const RecordItem item{data, bytes};
  record_write_or_stop(file, {&item, 1});
}

// Element indices count from 1 within their family, hence the - 1.
int32_t element_user_id(int32_t e, int32_t f) { return ia[*family_segments[f].i2u + e - 1]; }

double inivol_get(int32_t e, int32_t f, int32_t ip) {
  return ra[point_entry(*family_segments[f].inivol, f, e, ip, 1, 1)];
}

// Returns a reference so that apply_point_state can test the cell and fill it through the same
// access. The cell is single precision, so an energy read back can differ from the stored double
// in its last digits.
float& energy_cell(int32_t e, int32_t f, int32_t ip) {
  return sa[point_entry(*family_segments[f].eint, f, e, ip, 1, 1)];
}

// F of a point in column order, as a record's nine words row by row.
void f_rows(const double col[9], double* rows) {
  // Row 0, column 1 shows the mapping: it sits at col[3] and goes to rows[1].
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) rows[3 * r + c] = col[r + 3 * c];
}
// The inverse of f_rows: rows[1] goes back to col[3]. Both must change together, or a state
// written and read again would come back with F transposed.
void f_columns(const double* rows, double col[9]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) col[r + 3 * c] = rows[3 * r + c];
}

// The text field is 80 characters wide and filled up with blanks, which must go before the name is
// opened or compared. An all-blank field gives an empty name.
std::string include_name(int32_t entry) {
  std::string name(entry_text(command_include_binary, entry, 1, 80));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// Any result but record_ok ends the run, so callers can use the data without a test of their own.
void read_exact(RecordFile& file, void* data, size_t bytes) {
  if (file.read_sized(data, bytes, false) != record_ok) stop_on_damaged_state_record(file);
}

// Six significant digits take at most 13 characters, as in -1.23457e-308, so the buffer has room
// to spare.
std::string text_of(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// What makes one point state unusable, or empty: the keys out of range
// (a family that is no solid family, a point the family does not have, a
// material type no material has, an element ID that cannot be one) and
// values no point can have (a word that is no finite number, a volume that
// is not positive, a deformation gradient whose determinant is not
// positive). words are the record's values as stored, rows the
// deformation gradient row by row. An element the model lacks is no fault:
// its state is skipped.
std::string point_state_fault(int32_t user_id, int32_t family, int32_t point, int32_t material_type,
                              const double* words, int32_t count, double volume, const double rows[9]) {
  // The checks run in a fixed order and the first fault found is returned. The family has to be
  // proved in range before it indexes points_per_element in the point check.
  if (user_id < 1) return "element ID " + std::to_string(user_id) + " is not positive";
  if (!is_solid_family(family)) return "family " + std::to_string(family) + " is not one of the solid families 1 to 9";
  if (point < 1 || point > points_per_element[family])
    return "point " + std::to_string(point) + " is not one of the " + std::to_string(points_per_element[family]) +
           " points of family " + std::to_string(family);
  // The upper bound is the size of the history tables, because a material type serves as an index
  // into them.
  if (material_type < 1 || material_type >= history_table_size)
    return "material type " + std::to_string(material_type) + " is not one of 1 to " +
           std::to_string(history_table_size - 1);
  // Covers all stored words, history included. The message counts from 1, so word 1 is the volume
  // and word 2 the first component of F.
  for (int32_t k = 0; k < count; ++k)
    if (!std::isfinite(words[k])) return "word " + std::to_string(k + 1) + " is not a finite number";
  // Written as a negated comparison so that a NaN would be refused too.
  if (!(volume > 0.0)) return "the initial volume " + text_of(volume) + " is not positive";
  // A matrix and its transpose have the same determinant, so the row order of rows does not matter
  // here. A positive value is also what lets the polar decomposition in apply_point_state yield a
  // rotation without reflection.
  const double det = det3(rows);
  if (!(det > 0.0)) return "the deformation gradient has the determinant " + text_of(det) + ", not positive";
  return {};
}

// Where a refused entry of a state file stands, for its message.
struct StatePlace {
  int32_t entry = 0;  // the *INCLUDE_BINARY entry
  std::string file;
  int32_t block = 0;  // 1, 2, ... in the file
  int32_t tag = 0;
  int32_t count = 0;  // entries of the block
};

// j counts from 0 and is shown from 1. The noreturn promise rests on input_error_text ending the
// run, and callers rely on it: they go straight on to use the entry.
[[noreturn]] void refuse_state_entry(const StatePlace& place, int32_t j, const std::string& what) {
  input_error_text(command_include_binary, place.entry, 1, 1,
                   "The state file " + place.file + ", block " + std::to_string(place.block) + " (tag " +
                       std::to_string(place.tag) + "), entry " + std::to_string(j + 1) + " of " +
                       std::to_string(place.count) + ": " + what);
}

// The model element of a state's user ID: index 0 when the model has none;
// a family other than the state's is a fatal input error.
int32_t find_element(int32_t user_id, int32_t family, int32_t code, int32_t entry) {
  // code and entry name the deck command the message points at, so the include and the text form
  // share this lookup. Both callers treat index 0 as a state to skip.
  int32_t index = 0, model_family = 0;
  element_u2i(user_id, index, model_family);
  if (index == 0) return 0;
  if (model_family != family)
    input_error_value(code, entry, 0, 0, message_wrong_family, 1, user_id);
  return index;
}

// A block's count, read from the file, is checked against the records that
// follow before anything is sized from it: the next record must hold
// entry_bytes for each of the n entries. The framing of a record is checked
// whole, so its length is what the file really holds.
void check_count(RecordFile& file, int32_t n, int64_t entry_bytes) {
  // Peeking leaves the record in place for the read that follows. Dividing the length, rather than
  // multiplying the count, cannot overflow: a record of 160 bytes with 16 bytes an entry serves a
  // count of up to 10. A longer record passes.
  int64_t length = 0;
  if (file.peek_length(length) != record_ok || length / entry_bytes < n) stop_on_damaged_state_record(file);
}

// Reads the two records of a block, keys and then values, and takes the entries in file order. An
// entry is checked on its stored values, before units or the transform touch them, so messages
// quote what the file holds.
void apply_element_block(RecordFile& file, const StatePlace& place, int32_t words, int32_t transform,
                         int32_t unit_system) {
  const int32_t n = place.count, entry = place.entry;
  // Four 32-bit integers make a key of 16 bytes.
  check_count(file, n, 16);
  std::vector<std::array<int32_t, 4>> keys(static_cast<size_t>(n));
  read_exact(file, keys.data(), keys.size() * sizeof keys[0]);
  // An entry takes 432 bytes in the long layout and 368 in the short one.
  check_count(file, n, int64_t{8} * words);
  std::vector<double> values(static_cast<size_t>(n) * static_cast<size_t>(words));
  read_exact(file, values.data(), values.size() * sizeof(double));
  // The 23 words that are not history are the 22 before it and the energy after it: 54 - 23 = 31
  // and 46 - 23 = 23.
  const int32_t carried = words - 23;  // 31 or 23 history values
  for (int32_t j = 0; j < n; ++j) {
    const double* w = &values[static_cast<size_t>(j) * static_cast<size_t>(words)];
    const auto [user_id, family, point, material_type] = keys[static_cast<size_t>(j)];
    const std::string fault = point_state_fault(user_id, family, point, material_type, w, words, w[0], w + 1);
    if (!fault.empty()) refuse_state_entry(place, j, fault);
    PointState state;
    state.material_type = material_type;
    state.volume = unit_factor(w[0], quantity_volume, unit_system);
    // The transform works on F in column order, so the reordering has to come first;
    // apply_initial_states keeps the same order.
    f_columns(w + 1, state.f);
    if (transform != 0) transform_apply_tensor(state.f, transform);
    // Stress is in words 10 to 15 and strain in 16 to 21. Strain has no unit and is copied as it
    // stands.
    for (int k = 0; k < 6; ++k) {
      state.stress[k] = unit_factor(w[10 + k], quantity_stress, unit_system);
      state.strain[k] = w[16 + k];
    }
    state.history_carried = carried;
    for (int32_t l = 0; l < carried; ++l) {
      double v = w[22 + l];
      // The unit table has 100 slots for each of 100 material types. For type 3 and its third
      // history value (l = 2) the offset is 100 * 2 + 2 = 202. Quantity 0 leaves the value as
      // stored, and so does a type above 100, for which the table has no row.
      if (material_type >= 1 && material_type <= 100) {
        const int32_t quantity = ia[ip_his_unit + 100 * (material_type - 1) + l];
        if (quantity != 0) v = unit_factor(v, quantity, unit_system);
      }
      state.history[l] = v;
    }
    // The energy is the last word in both layouts, at index 53 or 45.
    state.energy = unit_factor(w[words - 1], quantity_energy, unit_system);
    // The lookup follows the fault check, so a bad entry stops the run even if its element is not
    // in this model.
    const int32_t e = find_element(user_id, family, command_include_binary, entry);
    if (e == 0) continue;
    element_restart_mark(e, family);
    apply_point_state(e, family, point, state);
  }
}

void apply_velocity_block(RecordFile& file, const StatePlace& place, int32_t unit_system) {
  const int32_t n = place.count;
  check_count(file, n, 4);
  std::vector<int32_t> ids(static_cast<size_t>(n));
  read_exact(file, ids.data(), ids.size() * sizeof(int32_t));
  // Three doubles a node, 24 bytes.
  check_count(file, n, 24);
  std::vector<double> v(3 * static_cast<size_t>(n));
  read_exact(file, v.data(), v.size() * sizeof(double));
  // Velocities were stored in the unit system of the run that wrote them:
  // they are converted like the file's other quantities. A node of a split
  // group gives its velocity to every node of the group (the copies of one
  // point start together; a later node of the same group in the file wins).
  std::vector<int32_t> group;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t id = ids[static_cast<size_t>(j)];
    // IDs and components are checked before the lookup, so a bad entry is refused even for a node
    // the model does not have.
    if (id < 1) refuse_state_entry(place, j, "node ID " + std::to_string(id) + " is not positive");
    for (int c = 0; c < 3; ++c)
      if (!std::isfinite(v[3 * static_cast<size_t>(j) + c]))
        refuse_state_entry(place, j, "velocity component " + std::to_string(c + 1) + " is not a finite number");
    const int32_t k = node_u2i(id, 0);
    if (k == 0) continue;
    double velocity[3];
    for (int c = 0; c < 3; ++c)
      velocity[c] = unit_factor(v[3 * static_cast<size_t>(j) + c], quantity_velocity, unit_system);
    // The vector is reused from node to node. The next line relies on it being empty for a node
    // outside any split group; such a node then stands as a group of its own.
    node_split_group(k, group);
    if (group.empty()) group.assign(1, k);
    // The index is widened before the multiplication by 3, since 32 bits would overflow beyond
    // about 715 million nodes.
    for (const int32_t node : group)
      for (int c = 0; c < 3; ++c) ra[ip_node_velo + 3 * (int64_t{node} - 1) + c] = velocity[c];
  }
}

// Expects the file to stand just behind the kind record. Walks the blocks until no further header
// of two words can be read; a failure inside a block stops the run through check_count or
// read_exact instead.
void apply_kind_one(RecordFile& file, int32_t entry, int32_t transform, int32_t unit_system) {
  StatePlace place;
  place.entry = entry;
  place.file = file.path();
  for (;;) {
    int32_t header[2] = {};
    int64_t length = 0;
    if (file.peek_length(length) != record_ok || length < 8) return;
    const RecordTarget target{header, sizeof header};
    if (file.read({&target, 1}) != record_ok) return;
    const int32_t tag = header[0], n = header[1];
    // Must come before the block readers, where a negative count cast to size_t would become an
    // enormous vector size.
    if (n < 0) stop_on_damaged_state_record(file);
    place.block += 1;
    place.tag = tag;
    place.count = n;
    if (tag == tag_long || tag == tag_short)
      apply_element_block(file, place, tag == tag_long ? words_long : words_short, transform, unit_system);
    else if (tag == tag_velocities)
      apply_velocity_block(file, place, unit_system);
  }
}

}  // namespace

// The output is flushed before the exit so that the message is out when the run ends.
void stop_on_damaged_state_record(const RecordFile& file) {
  std::printf(" Error: the record read from unit %d, file %s, is cut short or damaged\n", file.unit(),
              file.path().c_str());
  std::fflush(stdout);
  exit_program(1);
}

// Keys and values grow in step: one quadruple and 54 words for each point. Readers pair them by
// position alone, so neither may be appended without the other.
void gather_point_states(int32_t e, int32_t f, ElementStates& states) {
  const int32_t m = element_material_type(e, f);
  // Only the first 31 history values are kept: the copy never reads beyond
  // the material's own history.
  const int32_t h = m >= 1 && m < history_table_size ? std::min(his_length[m], 31) : 0;
  for (int32_t ip = 1; ip <= points_per_element[f]; ++ip) {
    states.keys.push_back({element_user_id(e, f), f, ip, m});
    // Zeroed for each point, so history words beyond the material's own length are stored as 0.
    double w[words_long] = {};
    w[0] = inivol_get(e, f, ip);
    double col[9];
    element_ip_deformation_gradient(e, f, ip, col);
    f_rows(col, w + 1);
    element_ip_stress_get(e, f, ip, w + 10);
    element_ip_strain_get(e, f, ip, w + 16);
    // History value 1 goes to w[22] and value 31 to w[52], just before the energy.
    for (int32_t l = 1; l <= h; ++l) element_ip_history_get(e, f, ip, l, w[21 + l]);
    w[53] = energy_cell(e, f, ip);
    states.values.insert(states.values.end(), w, w + words_long);
  }
}

// The one test of which solid elements belong to the state. The binary records and the deck's
// element sections both use it, so they describe the same elements. A part index outside the flag
// list counts as not flagged.
bool element_in_state(int32_t e, int32_t f, const std::vector<char>& part_flagged) {
  if (element_fail_get(e, f) == 1) return false;
  const int32_t part = element_part(e, f);
  return part >= 1 && part <= static_cast<int32_t>(part_flagged.size()) && part_flagged[static_cast<size_t>(part - 1)];
}

ElementStates gather_element_states(const std::vector<char>& part_flagged) {
  ElementStates states;
  // A first pass counts the points so that both vectors are reserved once and do not regrow. It
  // has to apply the same test as the second pass.
  int64_t n = 0;
  auto included = [&](int32_t e, int32_t f) { return element_in_state(e, f, part_flagged); };
  for (int32_t f = 1; f <= 9; ++f)
    for (int32_t e = 1; e <= element_count[f]; ++e)
      if (included(e, f)) n += points_per_element[f];
  states.keys.reserve(static_cast<size_t>(n));
  states.values.reserve(static_cast<size_t>(n) * words_long);
  for (int32_t f = 1; f <= 9; ++f)
    for (int32_t e = 1; e <= element_count[f]; ++e)
      if (included(e, f)) gather_point_states(e, f, states);
  return states;
}

void write_element_state_file(const std::string& path, const ElementStates& states, int32_t unit) {
  RecordFile file;
  record_open_write_or_stop(file, path, unit);
  // The record order here is the order read_binary_state and apply_kind_one expect: kind, header,
  // keys, values. Values go out in the units of this run; the reader converts them.
  const int32_t kind = state_kind_elements;
  write_record(file, &kind, 4);
  const int32_t header[2] = {tag_long, static_cast<int32_t>(states.points())};
  write_record(file, header, sizeof header);
  write_record(file, states.keys.data(), states.keys.size() * sizeof states.keys[0]);
  write_record(file, states.values.data(), states.values.size() * sizeof(double));
  record_close_or_stop(file);
}

// marks needs an entry for each node of the model. User IDs are stored rather than indices,
// because the run that reads them may number its nodes differently.
void write_velocity_file(const std::string& path, const std::vector<int32_t>& marks) {
  std::vector<int32_t> ids;
  std::vector<double> v;
  for (int32_t k = 1; k <= n_nodes; ++k) {
    if (marks[static_cast<size_t>(k - 1)] == 0) continue;
    ids.push_back(ia[ip_node_i2u + k - 1]);
    for (int c = 0; c < 3; ++c) v.push_back(ra[ip_node_velo + 3 * int64_t{k - 1} + c]);
  }
  RecordFile file;
  record_open_write_or_stop(file, path, 12);
  // Velocity files carry the same kind as element states, so one reader takes both and the block
  // tag tells them apart.
  const int32_t kind = state_kind_elements;
  write_record(file, &kind, 4);
  const int32_t header[2] = {tag_velocities, static_cast<int32_t>(ids.size())};
  write_record(file, header, sizeof header);
  write_record(file, ids.data(), ids.size() * sizeof(int32_t));
  write_record(file, v.data(), v.size() * sizeof(double));
  record_close_or_stop(file);
}

// Probing stops at the first entry of the kind and leaves mode at -1 if there is none. When
// applying, mode ends at the last particle entry and stays unchanged for the other kinds.
void read_binary_state(int32_t kind, int32_t& mode) {
  for (int32_t i = 1; i <= entries_of(command_include_binary); ++i) {
    const std::string name = include_name(i);
    // Names are collected before the kind is known, so files of other kinds get listed too, each
    // name once.
    if (std::find(included_binary_files.begin(), included_binary_files.end(), name) == included_binary_files.end())
      included_binary_files.push_back(name);
    RecordFile file;
    if (!file.open_read(name, state_unit)) input_error(command_include_binary, i, 0, 0, message_file_missing, 1);
    int32_t tag = 0;
    read_exact(file, &tag, sizeof tag);
    if (mode == -1) {
      if (tag == kind) {
        mode = i;
        if (tag == state_kind_particles) {
          ParticleStateCounts counts;
          read_particle_state_counts(name, counts);
          note_probed_particle_counts(counts);
        }
        return;
      }
      continue;
    }
    if (tag != kind) continue;
    // Particle and blast readers get the name and not the open file. Element states go on reading
    // from this file, already past its kind record.
    if (kind == state_kind_particles) {
      apply_particle_state_file(name);
      mode = i;
    } else if (kind == state_kind_blast) {
      apply_blast_state_file(name);
    } else {
      // Integer fields 1 and 2 of the entry are the transform and the unit system.
      apply_kind_one(file, i, entry_int(command_include_binary, i, 1), entry_int(command_include_binary, i, 2));
    }
  }
}

// Overwrites volume, F, stress, strain, rotation and stretch, so for these the last state given to
// a point wins. History goes in only if the element's material type equals that of the state,
// since a slot means something else in another material.
void apply_point_state(int32_t e, int32_t f, int32_t ip, const PointState& state) {
  const int32_t m = element_material_type(e, f);
  const int32_t h = m >= 1 && m < history_table_size ? his_length[m] : 0;
  ra[point_entry(*family_segments[f].inivol, f, e, ip, 1, 1)] = state.volume;
  element_ip_initial_f_set(e, f, ip, state.f);  // flags the element too
  element_ip_deformation_gradient_set(e, f, ip, state.f);
  // Rigid material gets no stress; the rest of the state is still set.
  if (m != material_type_rigid) element_ip_stress_set(e, f, ip, state.stress);
  element_ip_strain_set(e, f, ip, state.strain);
  double r[9], u[6], uinv[6];
  // Splits F into the rotation r and the symmetric stretch u, so that the stored matrices agree
  // with the F just set. uinv is an output of the call that is not kept.
  POLAR_DECOMPOSITION(state.f, r, u, uinv);
  realize_identity_point_matrices();  // the other points' identity first
  std::memcpy(&ra[point_entry(*family_segments[f].rmat, f, e, ip, 9, 1)], r, sizeof r);
  std::memcpy(&ra[point_entry(*family_segments[f].umat, f, e, ip, 6, 1)], u, sizeof u);
  // Only the values the record carries: slots beyond them keep theirs.
  if (m == state.material_type && h > 0)
    for (int32_t l = 1; l <= std::min(h, state.history_carried); ++l)
      element_ip_history_set(e, f, ip, l, state.history[l - 1]);
  // Energy is taken only while the cell is still zero, which keeps the part total from counting a
  // point twice. If a state with energy 2.5 is applied two times, the part's internal energy rises
  // by 2.5, not 5.
  float& energy = energy_cell(e, f, ip);
  if (energy == 0.0f) {
    energy = static_cast<float>(state.energy);
    const int32_t part = element_part(e, f);
    ra[ip_part_rdata + int64_t{part_rdata_width} * (part - 1) + part_slot_internal_energy - 1] += state.energy;
  }
}

void apply_initial_states() {
  for (int32_t r = 1; r <= entries_of(command_initial_state); ++r) {
    const int32_t user_id = entry_int(command_initial_state, r, 1);
    const int32_t family = entry_int(command_initial_state, r, 2);
    const int32_t point = entry_int(command_initial_state, r, 3);
    PointState state;
    state.material_type = entry_int(command_initial_state, r, 4);
    const int32_t transform = entry_int(command_initial_state, r, 5);
    // Real fields count from 1: volume 1, F 2 to 10, stress 11 to 16, strain 17 to 22, history 23
    // to 45, energy 46. This is the short binary layout, but the values are taken without unit
    // conversion.
    auto real = [&](int32_t n) { return entry_real(command_initial_state, r, n); };
    state.volume = real(1);
    double rows[9];
    for (int k = 0; k < 9; ++k) rows[k] = real(2 + k);
    f_columns(rows, state.f);
    if (transform != 0) transform_apply_tensor(state.f, transform);
    for (int k = 0; k < 6; ++k) {
      state.stress[k] = real(11 + k);
      state.strain[k] = real(17 + k);
    }
    // apply_point_state stops at this count, so reals 23 to 45 are what reaches the element's
    // history; real 46 is the energy.
    state.history_carried = 23;
    for (int l = 0; l < 24; ++l) state.history[l] = real(23 + l);
    state.energy = real(46);
    // The check gets the numbers as typed, and F from rows, because state.f may already have been
    // transformed.
    double words[46];
    for (int k = 0; k < 46; ++k) words[k] = real(1 + k);
    const std::string fault =
        point_state_fault(user_id, family, point, state.material_type, words, 46, state.volume, rows);
    if (!fault.empty()) input_error_text(command_initial_state, r, 1, 1, "The initial state: " + fault);
    const int32_t e = find_element(user_id, family, command_initial_state, r);
    if (e == 0) continue;
    apply_point_state(e, family, point, state);
  }
}
