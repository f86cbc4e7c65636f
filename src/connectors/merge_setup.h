// Tied interfaces (*MERGE) at model set-up: the slave and master lists of
// every command, the search that ties each slave node to a point of a
// master face (as a dependent node of the face nodes, or as a penalty
// spring entry), the resolution of ties made in both directions, the tie
// report records and the "[ MERGE DEFINITIONS ]" section.
//
// Order at set-up (the set-up driver): merge_setup_definitions, then
// merge_search(1) (counting) before the constraint lists are sized, the
// spring lists grown by merge_spring_room, merge_search(2) (filling) once
// ip_jcon2 and ip_scon2 exist, merge_flag_face_nodes; after the constraint
// resolution merge_report_tied_faces, the failure records
// (merge_failure_records.h) and print_merge_definitions.
//
// The set-up work arrays (per node) live in tie_work (the tie slots and
// the order-transition flags) and in merge_work below; they are released at
// the end of set-up.
#pragma once

#include <cstdint>
#include <vector>

// Per node: 4 triples (first and second local coordinate, signed distance)
// matching the 4 tie slots of tie_work.face_records; the command of the
// node's tie (0 none); 1 once tied by a constraint-enforced command (later
// the failure-command mark); the master face of the last tie; the
// tributary area on its slave faces.
struct MergeSetupWork {
  std::vector<double> tie_coords;
  std::vector<int32_t> tie_command;
  std::vector<int32_t> tied_flag;
  std::vector<int32_t> tied_face;
  std::vector<double> tributary_area;
  // From the counting search: members of the penalty entries it will add.
  int64_t spring_slave_members = 0;
  int64_t spring_master_members = 0;
};
inline MergeSetupWork merge_work;

// Integers of one tie slot and slots per node in tie_work.face_records.
inline constexpr int32_t tie_slot_size = 8;
inline constexpr int32_t tie_slots = 4;

// merge_command_count, the command segments, both passes of the slave and
// master lists with the titles and the "merge.out" title block. Nothing
// without *MERGE or node-to-face entries.
void merge_setup_definitions();

// The tie search: mode 1 counts (penalty entries into
// tied_spring_entry_count, constraint ties into ip_jcon1), mode 2 fills.
void merge_search(int32_t mode);

// After the filling search: where two faces are tied to each other, the
// ties of the side with the larger weighted face area are dropped.
void merge_flag_face_nodes();

// Box (x, y, z minimum, then maximum) of the listed nodes whose exterior
// flag is 1, or of all of them when node_ext[0] is -10.
void merge_nodes_bounding_box(const double* coords, const int32_t* nodes, int32_t count,
                              const int32_t* node_ext, double box[6]);

// Records 4001 (tied slave node IDs) and 4002 (their faces) of the binary
// run report, per merge command.
void merge_report_tied_faces();

// "[ MERGE DEFINITIONS ]".
void print_merge_definitions();

// Frees the work arrays.
void merge_setup_release();
