// The model database: four growable work arrays, one per entry type, each
// divided into named segments that lie one after another in slot order.
//
//   kind "i"  ia  32-bit integers     kind "r"  ra  64-bit reals
//   kind "s"  sa  32-bit reals        kind "c"  ca  characters
//
// The arrays are indexed from 1 (entry 0 is allocated and unused). Entry k of
// segment s is array[ip_s + k - 1]: the start of every segment is mirrored in
// a plain variable named like the segment (ip_node_coord, ip_ikey[code]), so a
// hot loop reaches its data with one addition and no look-up. Starts are
// indices, so a growth of an array (which may move its storage) leaves them
// valid; only resizing moves them, and every resize refreshes the mirrors of
// its kind. Nothing may keep an address into an array, or a start copied into
// a local, across a call that can grow or resize it.
//
// Only the main thread changes the arrays, the table or the starts.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// ---- the work arrays ------------------------------------------------------

#ifndef KESTOVA_SEGMENT_CHECK
inline int32_t* ia = nullptr;
inline double* ra = nullptr;
inline float* sa = nullptr;
inline char* ca = nullptr;

// The position in its array of a start or an index made from one: the value
// itself (the segment-bounds check build tags the cached starts, see
// segment_check.h). Code that compares or subtracts the starts of two
// segments compares their positions.
constexpr int64_t db_position(int64_t index) { return index; }
#endif

// Array kinds as indices of the per-kind tables below.
enum DbKind : int { db_kind_i = 0, db_kind_r = 1, db_kind_s = 2, db_kind_c = 3 };

// The kind index of a kind argument (its first character, lower case only),
// or -1 when it names no kind.
int db_kind_index(std::string_view kind);

// ---- per-kind counters ----------------------------------------------------

struct WorkArrayCounters {
  int64_t size = 0;       // recorded length: entries 1..size count as allocated
  int64_t used = 0;       // last entry of the last segment's space
  int64_t increment = 0;  // least amount by which one growth enlarges the array
};

inline WorkArrayCounters db_counters[4];

inline int64_t& ia_size = db_counters[db_kind_i].size;
inline int64_t& ra_size = db_counters[db_kind_r].size;
inline int64_t& sa_size = db_counters[db_kind_s].size;
inline int64_t& ca_size = db_counters[db_kind_c].size;
inline int64_t& ia_used = db_counters[db_kind_i].used;
inline int64_t& ra_used = db_counters[db_kind_r].used;
inline int64_t& sa_used = db_counters[db_kind_s].used;
inline int64_t& ca_used = db_counters[db_kind_c].used;
inline int64_t& ia_increment = db_counters[db_kind_i].increment;
inline int64_t& ra_increment = db_counters[db_kind_r].increment;
inline int64_t& sa_increment = db_counters[db_kind_s].increment;
inline int64_t& ca_increment = db_counters[db_kind_c].increment;

// Used memory in MB, from the used lengths of the four work arrays.
float cpu_memory_mb();

// Per kind, the slot of the end marker; set by every look-up of that kind.
inline int64_t db_slots_used[4] = {0, 0, 0, 0};

// End-marker slots (the number of used slots) of "i", "r", "s", "c".
inline constexpr int64_t db_end_marker_slot[4] = {3597, 2419, 290, 1012};

// ---- the pointer table ----------------------------------------------------

inline constexpr int db_max_slots = 10000;

// start: first entry of the segment; end: last entry stored by appending
// (start - 1 while nothing has been appended). The space of slot k is
// start(k) .. start(k+1) - 1.
struct SlotRange {
  int64_t start = 1;
  int64_t end = 0;
};

// Indexed [kind][slot], slots 1..db_max_slots (slot 0 unused).
extern SlotRange db_pointer_table[4][db_max_slots + 2];

// Per kind, true while some slot holds room for the set-up (held_room.h).
inline bool db_held_room_any[4] = {false, false, false, false};

// The name of a slot of the kind (a DbKind), with its index in parentheses
// for a name of several slots ("ip_ikey(12)"); "slot N" when no name has it.
std::string db_slot_label(int kind, int64_t slot);

#ifdef KESTOVA_SEGMENT_CHECK
#include "database/segment_check.h"
#endif

// ---- cached starts --------------------------------------------------------

// Cached starts of a name covering several slots, indexed 1..N.
template <int N>
struct SlotStarts {
  int64_t start[N + 1];
  constexpr SlotStarts() : start() {
    for (int j = 0; j <= N; ++j) start[j] = 1;
  }
  int64_t& operator[](int64_t j) { return start[j]; }
  int64_t operator[](int64_t j) const { return start[j]; }
};

#define DB_SEGMENT(kind, name) inline int64_t name = 1;
#define DB_SEGMENTS(kind, name, count) inline SlotStarts<count> name;
#include "database/segment_catalogue.def"
#undef DB_SEGMENT
#undef DB_SEGMENTS

// ---- per-command records --------------------------------------------------

// Number of stored entries per command code (1..1000; entry 0 unused).
inline int32_t command_count[1001] = {};

// Per command code (rows 1-10000): integers, reals, (unused), characters of
// one entry, written by the card reader each time it reads the code.
inline int64_t entry_width[10001][4] = {};

// End markers that close an entry of a repeated card: in its integers and
// in its reals (its text ends with "*").
inline constexpr int32_t set_end_marker = -14378;
inline constexpr double real_end_marker = -1.0e20;

// ---- operations -----------------------------------------------------------

// Brings the database into its start-up state: no storage, all counters zero,
// every slot start 1 and end 0, every cached start refreshed to 1.
void db_reset();

// Forgets every segment as db_reset does (slots, counts, held room), but
// keeps the arrays' storage with its recorded lengths: the next segments
// take the same memory, cleared as any new room is. For a caller that reads
// one deck after another in one process (the deck fuzzer).
void db_clear_segments();

// Allocates the four arrays for a fresh run (zero-filled storage), at the lengths of the
// sizing file when one is present.
void db_init();

// Looks a segment name up in the kind's list: first slot and the slot after
// its last. Trailing blanks of the name are ignored; case matters. Sets the
// kind's db_slots_used. An unknown name or kind stops the run.
void db_find_slots(std::string_view name, int64_t& first, int64_t& after, std::string_view kind);

// The catalogue name of a slot of the kind (a DbKind), with the slot's index
// within a name of several slots ("ip_ikey(12)"); empty for a slot beyond
// the catalogue.
std::string db_slot_name(int kind, int64_t slot);

// Copies every slot start of the kind into its cached start variable. Any
// other kind letter changes nothing.
void db_refresh_pointers(std::string_view kind);
// The same for the slots from first_slot on, of the kind (a DbKind): a
// growth moves only the slots above the one that grew.
void db_refresh_pointers_from(int kind, int64_t first_slot);

// Makes the array of the kind hold index request: when request is not below
// the recorded length, the array grows to the larger of request + 1 and the
// recorded length plus its increment (raised to a tenth of the length, a
// fifth for "c"). Entries 1..old recorded length keep their values; storage
// added by a growth comes zero-filled.
void db_alloc(int64_t request, std::string_view kind);

// 1 while contact worker threads run beside the main thread: they read the
// segments at their starts, so nothing may grow or move them then; any
// growth attempt in that time stops the run.
inline std::atomic<int32_t> db_worker_threads_running{0};
