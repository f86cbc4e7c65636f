// Growing (or cutting) many segments in one step. Each resize of a segment moves every
// later segment of its array; a stage that creates dozens of segments below
// large ones (the node tables of the model set-up below the per-family
// element tables) would move those large ones once per segment. A batch
// growth moves every later segment once, by the sum of the growths below it.
// The result is the same as resizing the segments one by one: new room is
// added at the end of each segment's space and reads 0 (blanks in "c"); a
// negative count removes entries from the end of the space.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string_view>

// A range of at least db_page_move_least bytes that moves down by a whole
// number of db_page_move_bytes (large pages) moves its pages rather than its
// contents.
inline constexpr int64_t db_page_move_bytes = int64_t{1} << 21;
inline constexpr int64_t db_page_move_least = int64_t{1} << 25;

struct SegmentGrowth {
  std::string_view name;  // single-slot segment name
  std::string_view kind;  // "i", "r", "s" or "c"
  int64_t count;          // entries added (removed when negative)
};

// Applies the changes. A name may appear more than once; its counts add up.
void db_grow_segments(std::span<const SegmentGrowth> growths);

// The same for slots of one kind (a DbKind): slot -> entries added (removed
// when negative). Every later segment moves once, by the sum of the changes
// below it. With give_back_tail, the whole pages of the tail that a net cut
// vacates go back to the system (zero-filled when touched again); else the
// tail is cleared in place.
void db_resize_slots(int kind, const std::map<int64_t, int64_t>& by_slot, bool give_back_tail = false);
