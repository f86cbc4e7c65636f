// Room held behind a slot while the model is built.
//
// The model set-up creates the large per-element tables early and many
// smaller tables below them (faces, edges, nodes) later. Every growth below a
// large table moves it. Room held at the end of a slot's space absorbs those
// growths: a growth of that slot or of any slot below it (down to the next
// holding slot) takes its entries from the held room, so only the segments
// between the grown slot and the holding slot move; a cut below it gives its
// entries to the held room. The held room belongs to no segment: it is
// always cleared, and the room of the holding slot (db_segment_room, appends)
// does not count it. When the held room is short, the rest of a growth moves
// the later segments as usual.
//
// The held room is given back when the command data is released, in the same
// step, so the layout after the set-up is the one without held room.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "database/work_arrays.h"

// Per kind: holding slot -> entries held.
inline std::map<int64_t, int64_t> db_held_room[4];

// Adds entries to the room held at the end of the space of name(1) of the
// kind's array (a DbKind). Later segments move once, now.
void db_hold_room(int kind, std::string_view name, int64_t entries);

// Entries held at the end of the space of a slot (0 when it holds none).
int64_t db_held_entries(int kind, int64_t slot);

// For db_resize_slots: turns the changes of a step into the changes that
// leave the held room's owners in place as far as it reaches, and updates the
// held room. A holding slot's own cut is listed in cleared (slot, entries):
// those entries join its held room without moving and must be cleared once
// the step has moved the segments.
void db_absorb_in_held_room(int kind, std::map<int64_t, int64_t>& changes,
                            std::vector<std::pair<int64_t, int64_t>>& cleared);

// Adds every held room of the kind to cuts (slot -> entries, negative for a
// cut) and forgets it.
void db_give_back_held_room(int kind, std::map<int64_t, int64_t>& cuts);
