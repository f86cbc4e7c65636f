// The state deck "kestova_stateN.k": a keyword deck of the current state of
// the parts named for the state files (nodes, elements, joints, sensors,
// initial contact, ties), with the element-state binary it includes, the
// velocity binary and the bolt and rebar side decks. N is the state cycle
// digit; the nine most recent states stay side by side.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class DeckFile;

// Field 3 to 6 of *OUTPUT_STATE: a non-zero value leaves out the velocity
// file, the element-state file, the initial-contact sections, the tie and
// interface sections.
struct StateDeckOptions {
  bool velocities = true;
  bool element_states = true;
  bool contact = true;
  bool ties = true;
};

// Writes the deck of cycle digit `cycle` and its side files; nothing when no
// part is named for the state files.
void write_state_deck(int32_t cycle);

// The name a state file of the fixed name gets at this cycle: the output
// folder, the fixed name with its digit 0 replaced by the cycle digit, and
// a "_" before the file name once that name has been an input file of this
// run (it stays for the rest of the run). `underscore` false gives the name
// with the digit only.
std::string state_output_name(std::string_view base_name, int32_t cycle, bool underscore = true);

// Forgets the underscores given so far (a new run in the same process).
void reset_state_output_names();

// The nodes a state deck writes (1 = written), for the flagged parts
// (internal part index k at part_flagged[k - 1]): the nodes of their solid
// elements that have not failed and of their shells; every node of a
// node-defined rigid body that has one of them; only the representative of
// a split node.
std::vector<int32_t> state_node_marks(const std::vector<char>& part_flagged);

// The deck sections: nodal coordinates and forming thicknesses of the
// marked nodes; elements, joints of flagged parts; element sensors.
void write_node_section(DeckFile& deck, const std::vector<int32_t>& marks);
void write_thickness_section(DeckFile& deck, const std::vector<int32_t>& marks);
void write_element_sections(DeckFile& deck, const std::vector<char>& part_flagged);
void write_joint_section(DeckFile& deck, const std::vector<char>& part_flagged);
void write_sensor_section(DeckFile& deck);
