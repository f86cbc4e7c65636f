// The member lists of the part sets and element sets, built once at set-up
// in two passes (count, then fill):
//   ip_part_set_id, ip_part_set_ptr (sets + 1, the first 1), ip_part_set_list
//   (part user IDs), ip_part_set_title (80 characters per set);
//   ip_element_set_id, ip_element_set_ptr, ip_element_set_list ((internal
//   index, family code) pairs, in member order).
// Set i owns the list positions from its pointer to the next pointer - 1.
#pragma once

#include <cstdint>
#include <functional>

// The geometry services a part set defined by a geometry object needs: the
// look-up of the object (0 when unknown) and the test whether a point lies
// inside it. The geometry area installs them; while they are empty a part
// set with a geometry stops the run as not available.
struct PartSetGeometry {
  std::function<int32_t(int32_t geometry_id)> find;
  std::function<bool(int32_t geometry, const double point[3])> inside;
};
inline PartSetGeometry part_set_geometry;

// One pass over the *SET_PART entries. Member-line sets take the parts their
// lines name (a removal wins over any inclusion; IDs that no part has are
// dropped). With geometry 1 a set with a geometry ID holds every part with
// an element node inside the object; with geometry 0 such sets stay empty
// until the geometry set-up, when the lists are built again. Duplicate set
// IDs stop the run. Pass 1 returns the list length, pass 2 fills the list.
// With first_set k the first k sets keep their lists as they stand (the
// sets a restart dump brought back) and the later ones follow them: the
// length returned is then that of the later sets' lists.
void build_part_set_lists(int32_t& list_length, int32_t pass, int32_t geometry, int32_t first_set = 0);

// One pass over the *SET_ELEMENT entries: one pair per non-zero member.
// Duplicate set IDs stop the run. Pass 1 returns the pair count.
void build_element_set_lists(int32_t& pair_count, int32_t pass);
