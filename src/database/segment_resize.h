// Resizing, appending, releasing and compacting segments of the work arrays.
//
// A resize inserts room at the end of a segment's space (count > 0, cleared:
// 0 in ia, ra, sa, blanks in ca) or removes entries from the end of it
// (count < 0). Every later segment of the same array moves by the count and
// the cached starts of that kind are refreshed, so callers must re-read any
// start they copied. An append stores values after a segment's stored data,
// first enlarging its room when it is short: by the shortfall, and at least
// by 10,000 entries or by as much as the segment holds (at most 4 Mi
// entries), so that a long run of appends moves later segments only a few
// times.
//
// name(index) selects the slot of a name: single-slot names take index 1,
// per-command names the command code; an index below 1 counts as 1, one past
// the name's last slot stops the run. A kind letter other than "i", "r",
// "s", "c" makes the kind-dispatching forms do nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>

// The least room an append that does not fit adds (10,000 entries). The deck
// fuzzer lowers it: its decks are small, and the per-command records lie
// below the deck readers' large tables, so room of 10,000 entries per
// command would be moved along at every command a deck holds.
inline int64_t db_append_least = 10000;

void db_resize(std::string_view name, int32_t index, int32_t count, std::string_view kind);
void db_resize_by(std::string_view name, int32_t index, int64_t count, std::string_view kind);
void db_resize_ia(std::string_view name, int32_t index, int64_t count);
void db_resize_ra(std::string_view name, int32_t index, int64_t count);
void db_resize_sa(std::string_view name, int32_t index, int64_t count);
void db_resize_ca(std::string_view name, int32_t index, int64_t count);

// values points to count entries of the kind's entry type (int32_t, double,
// float or char).
void db_reserve(std::string_view name, int32_t index, const void* values, int32_t count,
                std::string_view kind);
void db_reserve_ia(std::string_view name, int32_t index, const int32_t* values, int32_t count);
void db_reserve_ra(std::string_view name, int32_t index, const double* values, int32_t count);
void db_reserve_sa(std::string_view name, int32_t index, const float* values, int32_t count);
void db_reserve_ca(std::string_view name, int32_t index, const char* values, int32_t count);

// A slot of the work arrays looked up once by name (name(index) of the kind)
// for a run of appends: a reader storing many entries resolves its segments
// once per keyword. Slots never move, so it stays valid for the whole run.
// An unknown kind letter gives a slot whose appends do nothing.
struct DbSlot {
  int kind = -1;
  int64_t slot = 0;
};
DbSlot db_slot(std::string_view name, int32_t index, std::string_view kind);

// db_reserve on a slot already looked up; values as for db_reserve.
void db_append(const DbSlot& slot, const void* values, int32_t count);

// Entries stored in a slot so far.
int64_t db_stored(const DbSlot& slot);

// Makes room for count more entries after the stored data of a slot in one
// step, so that a reader that knows how much is coming moves the later
// segments once rather than at every growth. Room already there counts.
void db_expect(const DbSlot& slot, int64_t count);

// Forgets the last count stored entries of a slot (cleared; their room
// stays), so that the next append follows the data still in use: for a
// routine that compacts records in place.
void db_drop_stored(const DbSlot& slot, int64_t count);

// Removes the stored data of the commands that are no longer needed once the
// model is set up (nodes, elements, time, output and a few more, and the
// collected deck and state-deck lines) and zeroes their entry counts. The
// room marked by db_trim_at_release goes in the same step.
void db_release_command_data();

// Marks entries at the end of segment name(1) of the kind (a DbKind) that
// its data does not use, to be cut when the command data is released: the
// segments above then move once, with the release and by whole large pages,
// instead of now. Above the last slot that holds room for the set-up, with
// 32 MB or more above it, the cut is rounded down to whole large pages (the
// rest stays as room).
void db_trim_at_release(std::string_view name, int kind, int64_t entries);

// Per kind: slot -> entries to be cut at the release.
inline std::map<int64_t, int64_t> db_release_trims[4];

// Lowers the kind's recorded length to its used length plus one (unless it is
// zero). The storage itself is kept; the next growth starts from there.
void db_shrink(std::string_view kind);
