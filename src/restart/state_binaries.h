// Binary state files: the integration-point states of the solid elements and
// the nodal velocities, written as record files, and read back at set-up
// through *INCLUDE_BINARY; *INITIAL_STATE gives the same per-point state as
// text.
//
// Element-state and velocity files (kind 1): a record with the kind tag 1,
// then blocks of a header record (tag, count n) and two data records:
//   1001: n quadruples (element user ID, family, point, material type), then
//         n records of 54 doubles (initial volume, F row by row, stress,
//         strain, history 1-31, internal energy);
//   1000: the same with 46 doubles (history 1-23);
//   1002: n node user IDs, then n velocity triples.
#pragma once

#include <cstdint>
#include <array>
#include <string>
#include <vector>

inline constexpr int32_t state_kind_elements = 1;
inline constexpr int32_t state_kind_blast = 10;
inline constexpr int32_t state_kind_particles = 11;

// The states of the points of the elements that have not failed and whose
// part is flagged (internal part index k at part_flagged[k - 1]), in family
// order, element index order, point order: a quadruple (element user ID,
// family, point, material type) and a record of 54 doubles per point.
// Whether the state files hold element e of family f: it has not failed and
// its part is flagged.
bool element_in_state(int32_t e, int32_t f, const std::vector<char>& part_flagged);

struct ElementStates {
  std::vector<std::array<int32_t, 4>> keys;
  std::vector<double> values;
  int64_t points() const { return static_cast<int64_t>(keys.size()); }
};
ElementStates gather_element_states(const std::vector<char>& part_flagged);

// Appends the points of element e of family f (part flags checked by the
// caller).
void gather_point_states(int32_t e, int32_t f, ElementStates& states);

// Writes the element-state file of the gathered points on the unit.
void write_element_state_file(const std::string& path, const ElementStates& states, int32_t unit);

// Writes the velocities of the marked nodes (marks[k - 1] != 0) in index
// order.
void write_velocity_file(const std::string& path, const std::vector<int32_t>& marks);

// The files the *INCLUDE_BINARY entries of this run named, as the deck
// reader resolved them: the state files of the run do not overwrite them.
inline std::vector<std::string> included_binary_files;

// Works through the *INCLUDE_BINARY entries for files of the kind: mode -1
// probes (mode becomes the first entry of the kind), mode 0 applies every
// entry of the kind in deck order.
void read_binary_state(int32_t kind, int32_t& mode);

// One point's state, put into element e (index in family f), point ip.
struct PointState {
  int32_t material_type = 0;
  double volume = 0.0;
  double f[9] = {};  // column order
  double stress[6] = {};
  double strain[6] = {};
  double history[32] = {};
  int32_t history_carried = 0;  // values the record holds (31 or 23)
  double energy = 0.0;
};
void apply_point_state(int32_t e, int32_t f, int32_t ip, const PointState& state);

// Stops the run on a record of a state file that is cut short or damaged,
// naming the unit and the file.
class RecordFile;
[[noreturn]] void stop_on_damaged_state_record(const RecordFile& file);

// Applies the *INITIAL_STATE entries in deck order.
void apply_initial_states();
