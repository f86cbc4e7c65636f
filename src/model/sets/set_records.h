// The stored form of the set keywords and the look-up of a set by its ID.
//
// Deck pass 2 keeps every set as one entry of its keyword's integer record:
// *SET_NODE, *SET_FACE, *SET_ELEMENT and *SET_GEOMETRY entries are the set
// ID, the members (for *SET_GEOMETRY the second integer of the first card
// comes first) and set_end_marker; *SET_PART entries are set ID, geometry
// ID, transform number and the marker, their member lines in the text
// record. Positions in a keyword's data count from 1 at its first word.
//
// The set starts are word 1 and every word after a marker; a set is the
// first set start equal to the wanted ID, so a member never counts as a set
// start, and an ID of 0 is never found.
#pragma once

#include <cstdint>
#include <span>

#include "database/command_codes.h"
#include "database/work_arrays.h"

// Set ID that stands for every part in part-set look-ups.
inline constexpr int32_t all_parts_set_id = -100;

// Integers stored for the command code.
int64_t command_int_words(int32_t code);

// Word p (1-based) of the keyword's integer data.
inline int32_t set_word(int32_t keyword, int64_t p) { return ia[ip_ikey[keyword] + p - 1]; }

// Where a set lies in its keyword's data.
struct SetRecord {
  int32_t ordinal = 0;  // entry number of the set (1-based)
  int64_t id_at = 0;    // position of the set ID
  int64_t first = 0;    // first member position
  int64_t last = 0;     // last member position; 0 when the marker is missing
  int64_t members() const { return last >= first ? last - first + 1 : 0; }
};

// The first set of the keyword whose ID is id; false when none (or id 0, or
// fewer than two words of data).
bool find_set(int32_t keyword, int32_t id, SetRecord& record);

// Number of set_end_marker words at positions first..last.
int32_t count_set_markers(int32_t keyword, int64_t first, int64_t last);

// Expands a set into output. Keyword 12: flags over internal nodes (the set
// must have member words, every non-zero member must be a node); 13: flags
// over face numbers; 14: (internal index, family code) pairs, packed; 11:
// existence only. An unknown ID sets set_id to -1 and reports nothing.
// command_code is kept for the callers' symmetry; it changes nothing.
void node_set_nodes(int32_t& set_id, int32_t keyword, std::span<int32_t> output,
                    int32_t command_code);

// Finds the set and gives its member positions (last 0 when its marker is
// missing), its block number 7 x ordinal - 6 and status 0; set_id -1 when
// the set is unknown. Keyword 12 gets the member checks of node_set_nodes.
void set_entry_range(int32_t& set_id, int32_t keyword, int64_t& first, int64_t& last,
                     int64_t& block, int32_t& status, int32_t command_code);

// The part user IDs of a part set (-100: every part, in internal order).
// list holds at least n_parts entries. An unknown set (or one whose lists
// are not built): with command_code 0 set_id -1 and count 0, otherwise the
// fatal " Empty set" under command_code. A geometry part set named before
// the geometries are set up stops the run with a message saying so.
void part_set_parts(std::span<int32_t> list, int32_t& count, int32_t& set_id,
                    int32_t command_code);

// Stops the run with " Set defined more then once" at the second of two
// sets of the keyword with the same ID. set_ids receives the IDs in storage
// order and holds at least command_count(command_code) entries.
void check_duplicate_set_ids(int32_t command_code, std::span<int32_t> set_ids);
