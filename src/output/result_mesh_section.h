// The mesh section of the result database (the blocks that follow the
// header of the main file), the mesh-only database written when the input
// has errors, and the block builders the states share with it: state index
// entry (1000), nodal vector (1007), connectivity (1009), failed elements
// (1016). Every builder reads the model database through the segments'
// cached starts at the moment it is called, so a growth of the work arrays
// between states never leaves it reading a stale address.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "output/result_container.h"

// Block kinds of the mesh section and the shared blocks.
inline constexpr int32_t block_state_index = 1000;
inline constexpr int32_t block_node_ids = 1004;
inline constexpr int32_t block_element_ids = 1005;
inline constexpr int32_t block_element_parts = 1006;
inline constexpr int32_t block_node_vector = 1007;
inline constexpr int32_t block_connectivity = 1009;
inline constexpr int32_t block_failed_elements = 1016;
inline constexpr int32_t block_run_information = 1022;

// Quantity codes of block 1007.
inline constexpr int32_t node_vector_coordinates = 2000;
inline constexpr int32_t node_vector_velocities = 2001;

// Width of a name field.
inline constexpr int32_t result_name_width = 40;

// An element class of the database, in the order the mesh section and the
// states treat them.
struct ResultElementClass {
  int32_t result_type;  // `result_element_type`, written into the blocks
  int32_t nodes;        // nodes per element
  int32_t family;       // element family code of the model database
};
inline constexpr int32_t result_class_count = 10;
inline constexpr ResultElementClass result_element_classes[result_class_count] = {
    {1, 4, 1},  {4, 10, 3}, {6, 20, 5}, {2, 8, 2},  {5, 27, 4},
    {7, 64, 6}, {3, 6, 7},  {9, 18, 8}, {8, 40, 9}, {100, 4, 100}};

// The element family code of a result element type; 0 for unknown types.
int32_t result_family_code(int32_t result_type);

// Elements of a class in the model (element_count or n_shells).
int32_t result_class_element_count(const ResultElementClass& element_class);

// Position (0-based) of quantity code q within the history values of one
// integration point of material type m; -1 when the type has none.
int32_t history_slot_map(int32_t quantity, int32_t material_type);

// The 73 element output flags of a solid family: flag f is 1 when some
// element of the family has a material type that carries the flag's
// quantity. All elements count, failed or not yet active ones too, so a
// class that has failed at the first output, or is activated later, still
// gets its stress and history blocks in every state.
inline constexpr int32_t element_output_flag_count = 73;
using ElementOutputFlags = std::array<uint8_t, element_output_flag_count>;
ElementOutputFlags compute_element_output_flags(int32_t family);
// The quantity code of flag f (1 to 72); 0 for flag 0 (stress and strain).
int32_t element_output_flag_quantity(int32_t flag);

// One row of the run information ("Solver Version", "Simulation Date").
struct RunInformationRow {
  std::string label;
  std::string value;
};

// Appends an int32, a float, a double, or a name padded with zero bytes to
// 40 bytes (a longer text is cut at 40).
void append_int32(int32_t value, byte_vector& body);
void append_float(float value, byte_vector& body);
void append_double(double value, byte_vector& body);
void append_name(const std::string& name, byte_vector& body);

// A body that starts with the kind and the state word.
byte_vector block_start(int32_t kind, int32_t state_word);

// Block bodies.
byte_vector run_information_block(const std::vector<RunInformationRow>& rows);
byte_vector node_ids_block(int32_t state_word);
byte_vector element_ids_block(const ResultElementClass& element_class, int32_t state_word);
byte_vector element_parts_block(const ResultElementClass& element_class, int32_t state_word);
// remap: a solid element's node is replaced by its split group's
// representative (ip_split_n2m) where that entry is not 0.
byte_vector connectivity_block(const ResultElementClass& element_class, int32_t state_word,
                               bool remap);
byte_vector state_index_block(int32_t state_index, float time);
// x, y, z of every node as doubles, from the segment start given (a cached
// start variable of ra, e.g. ip_node_coord).
byte_vector node_vector_block(int32_t state_word, int32_t quantity, int64_t start);
byte_vector failed_elements_block(const ResultElementClass& element_class, int32_t state_word);

// Writes blocks 1005, 1006 and, unless node splitting is active in a normal
// database (the states then carry the connectivity), 1009.
void write_element_block_set(ResultStream& stream, const ResultElementClass& element_class,
                             int32_t node_splitting_active, bool mesh_only);

// Opens the main file (truncating it), writes the header and the mesh
// section from the model database, and closes it: run information, nodes,
// springs, SPR connectors and rebar trusses (where the model has them), the
// block set of every class with elements, then the SPH particles.
void write_mesh_blocks(ResultStream& stream, const std::string& main_path,
                       const std::vector<RunInformationRow>& rows,
                       int32_t node_splitting_active);

// The database of a run stopped on input errors: a main file with header
// flags 2, nodes, springs and every class's block set (connectivity always written,
// remapped when splitting is active) and the index entry of state 0 at time
// 0, and the state 0 file with the node coordinates. Does nothing for a
// model without nodes and elements.
void write_mesh_only_database(const std::string& main_path, int32_t node_splitting_active);
