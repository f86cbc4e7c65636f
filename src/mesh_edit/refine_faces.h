// The face table of mesh refinement: every face of every linear
// tetrahedron, prism and hexahedron row of the deck, as four node-table
// indices (1-based positions of the *NODE entries; a triangle repeats its
// third corner), negated for an element that is not refined, with the
// element's part as key, grouped in buckets by the smallest corner.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

using RefineFace = std::array<int32_t, 4>;

struct RefineFaceTable {
  std::vector<RefineFace> faces;   // face k at faces[k - 1]
  std::vector<int32_t> keys;       // part ID of the owning element
  std::vector<int32_t> bucket;     // node n's faces: bucket[n - 1] .. bucket[n] - 1

  int32_t count() const { return static_cast<int32_t>(faces.size()); }
  // Starts the table for nodes node-table entries: add every face once to
  // count, then place them all in the same order, then finish.
  void start(int32_t nodes);
  void count_face(const RefineFace& face);
  void place_face(const RefineFace& face, bool refined, int32_t key);
  void finish();

 private:
  std::vector<int32_t> cursor_;
};

// 1 when exactly one face of the part key has the node set of the query, 0
// when exactly two do, -1 otherwise. The query is normalised in place
// (absolute values; a fourth 0 becomes the third).
int32_t refine_face_state(RefineFace& face, int32_t key, const RefineFaceTable& table);

// The first face of the query's bucket holding the query's corners in the
// same places (absolute values; a fourth 0 read as the third); 0 for none.
int32_t refine_find_face(const RefineFace& face, const RefineFaceTable& table);

// The copy of face m that another element contributed: same corner set,
// other corner order; 0 for none.
int32_t refine_twin_face(int32_t m, const RefineFaceTable& table);

// Every face's state within its part (1 boundary, 0 interior); a face held
// three or more times in one part stops the run (exit code 1) naming its
// corners' user IDs.
std::vector<int32_t> refine_check_connectivity(const RefineFaceTable& table,
                                               const std::vector<int32_t>& node_user_ids);
