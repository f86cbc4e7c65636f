// The segment-bounds check build (configured with -DKESTOVA_SEGMENT_CHECK=ON;
// included by work_arrays.h in that build only).
//
// Every access to a work array is meant to stay within one segment, but the
// code reaches its data as ia[ip_x + k] with plain integers, often through a
// local (`const int64_t record = ip_x + 10 * (j - 1); ia[record + 2]`) or an
// argument. So that such an index can be checked without rewriting the
// accesses, this build carries the segment in the index itself: every
// cached start holds its slot (and its array) in the bits from 40 up and its
// position below them. Sums and differences with an offset keep the tag, so
// an index made from a start, however far it travels, still names its
// segment. The arrays ia, ra, sa, ca become thin objects whose subscript and
// addition strip the tag, check the position against the space of the
// tagged slot (from its start up to the next slot's start, less any room
// held for the set-up), and stop with the segment's name and the entry
// otherwise. An index with no tag (built from a pointer-table start or a
// literal) is checked against the array's recorded length. A pointer taken
// from an index (ia + ip_x, &ia[...]) is checked where it is taken, may
// stand one entry before the start or at the end of the space, and is not
// checked in its later use.
//
// A start narrowed to 32 bits keeps its position (the tag lies above bit
// 31), so it still indexes correctly, as an untagged index.
//
// Not caught: an element read as &ia[ip_x] of a segment that has no room is
// taken for the address of the empty segment (a common and harmless form),
// so a read of the first entry of a segment that was never made passes
// (reads of its further entries do not).
#pragma once

#include <concepts>
#include <cstdint>

inline constexpr int db_segment_tag_shift = 40;
inline constexpr int64_t db_position_mask = (int64_t{1} << db_segment_tag_shift) - 1;
inline constexpr int db_slot_tag_bits = 14;  // slots 1..db_max_slots + 1 fit

constexpr int64_t db_position(int64_t index) { return index & db_position_mask; }

// The cached start of a slot of the kind at a position.
constexpr int64_t db_tagged_start(int kind, int64_t slot, int64_t position) {
  return ((int64_t{kind} << db_slot_tag_bits | slot) << db_segment_tag_shift) | position;
}

// Decides an access that the quick test below did not pass: returns the
// position when the access is allowed after all (the address of an empty
// segment, an address one entry before a segment or at its end, room held
// for the set-up is not the slot's), and stops the run with the segment's
// name and the entry otherwise (pointer tells an address taken from the
// index). Out of line, so that its rules change without rebuilding every
// unit.
int64_t db_segment_outside(int kind, int64_t index, bool pointer);

// The position of an index of the kind's array, checked.
inline int64_t db_checked_position(int kind, int64_t index, bool pointer) {
  const int64_t tag = index >> db_segment_tag_shift;
  if (tag == 0) {
    if (index <= db_counters[kind].size && index >= 0) return index;
    return db_segment_outside(kind, index, pointer);
  }
  const int64_t slot = tag & ((int64_t{1} << db_slot_tag_bits) - 1);
  const int64_t position = index & db_position_mask;
  if (tag >> db_slot_tag_bits == kind && slot >= 1 && slot <= db_max_slots && !db_held_room_any[kind] &&
      position >= db_pointer_table[kind][slot].start && position < db_pointer_table[kind][slot + 1].start)
    return position;
  return db_segment_outside(kind, index, pointer);
}

// A work array of the check build: its storage and the checked access.
template <class T, int Kind>
class SegmentCheckedArray {
 public:
  SegmentCheckedArray& operator=(T* storage) {
    storage_ = storage;
    return *this;
  }
  operator T*() const { return storage_; }
  template <std::integral I>
  T& operator[](I index) const {
    return storage_[db_checked_position(Kind, static_cast<int64_t>(index), false)];
  }
  template <std::integral I>
  T* operator+(I index) const {
    return storage_ + db_checked_position(Kind, static_cast<int64_t>(index), true);
  }

 private:
  T* storage_ = nullptr;
};

inline SegmentCheckedArray<int32_t, db_kind_i> ia;
inline SegmentCheckedArray<double, db_kind_r> ra;
inline SegmentCheckedArray<float, db_kind_s> sa;
inline SegmentCheckedArray<char, db_kind_c> ca;
