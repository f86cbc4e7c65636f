// Result states: the writer's settings, the range records gathered while a
// state's blocks are written, the range table, and write_state, which writes
// one state file and appends the state's index entry and range table to the
// main file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output/result_container.h"
#include "output/result_mesh_section.h"
#include "output/result_variable_names.h"

// Block kinds of the states (beyond the shared ones).
inline constexpr int32_t block_element_scalar = 1008;
inline constexpr int32_t block_element_tensor = 1010;
inline constexpr int32_t block_node_scalar = 1020;
inline constexpr int32_t block_range_table = 1021;
inline constexpr int32_t block_free_nodes = 1032;

// Entity kinds and locations of range records.
inline constexpr int32_t range_entity_element = 1;
inline constexpr int32_t range_location_shell_nodes = 1;
inline constexpr int32_t range_location_solids = 2;
// Components of scalar quantities.
inline constexpr int32_t component_generic_scalar = 53;
inline constexpr int32_t component_node_scalar = 54;

// The minimum and maximum of one quantity over one group.
struct RangeRecord {
  std::string name;
  float min = 0.0f;
  float max = 0.0f;
  int32_t entity_kind = 0;
  int32_t component = 0;
  int32_t location = 0;
  int32_t key = 0;
};

// One list of records per range slot (part, sub-domain, connector, group).
using RangeSlots = std::vector<std::vector<RangeRecord>>;

// Name of a range component code (0 to 58); empty for any other code.
std::string result_variable_name(int32_t code);

// Adds the record to slot (0-based): a record of the same name, entity kind,
// component, location and key widens that one's range, else it is appended.
void add_range_record(RangeSlots& slots, int32_t slot, const RangeRecord& record);

// Block 1021: the records grouped by (name, entity kind, location) in order
// of first appearance, each group filled up to the slot count with filler
// entries (location, key, min and max 0); a range that received no value
// (min above max) is written as 0 and 0.
byte_vector range_table_block(const RangeSlots& slots, int32_t state_index);

// Accumulators start here; a range still min > max received no value.
inline constexpr float range_start_min = 1e20f;
inline constexpr float range_start_max = -1e20f;

// The writer object of a database: its stream, the main file path, the
// settings and the lists fixed when it is created.
struct ResultWriterSettings {
  int32_t benchmark = 0;
  int32_t compress = 0;            // result_compress
  int32_t point_setting = 1;       // result_point_setting
  int32_t state_output_level = 0;  // 0, 1 or 2
  int32_t element_result_set = 0;  // 0 full, 1 reduced
  int32_t thickness_output = 0;
  int32_t impulse_output = 0;
  int32_t node_splitting_active = 0;
  int32_t friction_output = 0;
  int32_t contact_wear = 0;
  int32_t particle_output = 0;
};

// The material directions of one state, built by the result output for
// every state: per group the user material ID, the directions per element
// and the 1-based starts of its elements and of its direction vectors (each
// start list holds group count + 1 entries, the last one past the end);
// the user element IDs; 3 values per direction vector.
struct MaterialDirections {
  int32_t group_count = 0;
  std::vector<int32_t> material_ids;
  std::vector<int32_t> directions_per_element;
  std::vector<int32_t> element_start;
  std::vector<int32_t> vector_start;
  std::vector<int32_t> elements;
  std::vector<double> vectors;
};

struct ResultWriter {
  ResultWriter(const std::string& main_file_path, const ResultWriterSettings& writer_settings,
               std::vector<RunInformationRow> rows);

  ResultWriterSettings settings;
  std::string main_path;
  ResultStream stream;
  ResultVariableNames names;
  int32_t range_slot_count = 0;
  std::vector<RunInformationRow> run_information;
  // Per solid family code 1 to 9 (entry 0 unused).
  std::array<ElementOutputFlags, 10> element_flags{};
  // The rebar group keys, fixed at creation.
  std::vector<int32_t> rebar_group_keys;
  // SPH part groups, fixed at creation: the distinct part numbers and each
  // particle's group; per particle the smoothing length and mass (refilled
  // every state) and the reference coordinates of the displacement ranges
  // (4 per particle, the coordinates at creation).
  std::vector<int32_t> sph_parts;
  std::vector<int32_t> sph_particle_group;
  std::vector<float> sph_smoothing, sph_mass, sph_reference;
  // Replaced by the entry at every state.
  MaterialDirections directions;
};

// Range slots of a writer: the part count, raised to 4 with discrete
// particles, to the SPR connector count, to the rebar group count, to the
// sub-domain count when particle output is on, and to the SPH part group
// count (so every group a block writer addresses has its slot).
int32_t result_range_slot_count(int32_t particle_output, int32_t rebar_group_count,
                                int32_t sph_part_group_count);

// Computes the element output flags, then (fresh) writes the header and the
// mesh section.
void write_mesh_section(ResultWriter& writer, bool fresh);

// Name of the nodal impulse block.
std::string impulse_intensity_name(int32_t discrete_particles, int32_t sph_particles);

// Block 1032: the user IDs of the free nodes (ip_node_free 1); empty when
// there is none.
byte_vector free_nodes_block(int32_t state_index);
// Start of the thinning in percent (the third per-node array of
// ip_forming_thick), written as "Thickness reduction"; "Thickness" is the
// current thickness, the first array.
int64_t forming_thinning_start();

// Block 1020: one float per node from the sa segment starting at start.
byte_vector node_scalar_block(int32_t state_index, const std::string& name, int64_t start);

// Writes state state_index: its state file, then block 1000 and the range
// table appended to the main file.
void write_state(ResultWriter& writer, float time, float time_step, int32_t state_index);
