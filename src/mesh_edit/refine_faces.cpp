/*
 * Groups element faces by their smallest corner node, so that a face can be matched by searching
 * one bucket. The table is built as a counting sort: start, count_face for every face, place_face
 * for the same faces, then finish, after which the queries may run. Queries drop the sign that
 * marks refined faces and compare either exact corner order or an order-free signature. The
 * connectivity check applies such a match to each face of the table and ends the run on a bad one.
 */
#include "mesh_edit/refine_faces.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "state/run_control.h"
#include "state/timers.h"

namespace {

// Absolute values, a fourth 0 read as the third.
RefineFace normalised(const RefineFace& face) {
  RefineFace f{std::abs(face[0]), std::abs(face[1]), std::abs(face[2]), std::abs(face[3])};
  if (f[3] == 0) f[3] = f[2];
  return f;
}

// The node-set signature of a face over its first n corners: smallest,
// largest, the largest value below the largest (0 when none), and the sum.
struct Signature {
  // For four distinct corners these values fix the set: 2, 5, 9, 7 give 2, 9, 7 and sum 23, which
  // leaves 5. For a triangle the first three already do.
  int32_t smallest = 0, largest = 0, second = 0;
  int64_t sum = 0;
  bool operator==(const Signature&) const = default;
};

Signature signature(const RefineFace& f, int n) {
  Signature s{f[0], f[0], 0, 0};
  for (int k = 0; k < n; ++k) {
    s.smallest = std::min(s.smallest, f[static_cast<size_t>(k)]);
    s.largest = std::max(s.largest, f[static_cast<size_t>(k)]);
    s.sum += f[static_cast<size_t>(k)];
  }
  for (int k = 0; k < n; ++k)
    if (f[static_cast<size_t>(k)] != s.largest) s.second = std::max(s.second, f[static_cast<size_t>(k)]);
  return s;
}

bool triangle(const RefineFace& f) { return f[2] == f[3]; }

int32_t smallest_corner(const RefineFace& f) { return std::min({f[0], f[1], f[2], f[3]}); }

}  // namespace

void RefineFaceTable::start(int32_t nodes) {
  faces.clear();
  keys.clear();
  // One entry more than there are nodes, so that node n indexes its own count and bucket[n - 1]
  // exists for node 1.
  bucket.assign(static_cast<size_t>(nodes) + 1, 0);
}

void RefineFaceTable::count_face(const RefineFace& face) {
  ++bucket[static_cast<size_t>(smallest_corner(normalised(face)))];
}

void RefineFaceTable::place_face(const RefineFace& face, bool refined, int32_t key) {
  // An empty cursor marks the first placement, when the counts become positions. Counts 0, 2, 1
  // become 0, 2, 3, so every face must have been counted before this point.
  if (cursor_.empty()) {
    // Running sums: cursor_[n] is one past the end of node n's faces.
    for (size_t n = 1; n < bucket.size(); ++n) bucket[n] += bucket[n - 1];
    cursor_ = bucket;
    faces.assign(static_cast<size_t>(bucket.back()), RefineFace{});
    keys.assign(faces.size(), 0);
  }
  const RefineFace f = normalised(face);
  // The face added last to a bucket comes first in it.
  const auto at = static_cast<size_t>(--cursor_[static_cast<size_t>(smallest_corner(f))]);
  // The sign of the stored corners records whether the face is refined; the searches take absolute
  // values and ignore it.
  const int32_t sign = refined ? 1 : -1;
  faces[at] = {sign * f[0], sign * f[1], sign * f[2], sign * f[3]};
  keys[at] = key;
}

// Sums 0, 2, 3 become 1, 3, 4: node 1 owns faces 1 and 2, node 2 owns face 3. Clearing the cursor
// lets the next table begin with fresh sums.
void RefineFaceTable::finish() {
  // bucket[n - 1] .. bucket[n] - 1 (1-based face numbers) are node n's faces.
  for (int32_t& b : bucket) ++b;
  cursor_.clear();
}

// Normalises the caller's face in place. A face that is itself in the table counts as one match,
// so 1 means it stands alone and 0 that it has one partner with the same key; no match or more
// than two gives -1.
int32_t refine_face_state(RefineFace& face, int32_t key, const RefineFaceTable& table) {
  face = normalised(face);
  const Signature query = signature(face, 4);
  const int32_t node = query.smallest;
  int32_t matches = 0;
  for (int32_t j = table.bucket[static_cast<size_t>(node - 1)]; j < table.bucket[static_cast<size_t>(node)]; ++j) {
    if (table.keys[static_cast<size_t>(j - 1)] != key) continue;
    const RefineFace c = normalised(table.faces[static_cast<size_t>(j - 1)]);
    const Signature candidate = signature(c, 4);
    if (triangle(c) != triangle(face)) continue;
    // A triangle leaves out the sum because it depends on which corner is repeated: 1, 2, 3, 3
    // adds to 9 but 2, 3, 1, 1 to 7.
    const bool same = triangle(c) ? candidate.smallest == query.smallest && candidate.largest == query.largest &&
                                        candidate.second == query.second
                                  : candidate == query;
    if (same) ++matches;
  }
  return matches == 1 ? 1 : matches == 2 ? 0 : -1;
}

// Needs the same corners in the same order. Returns a 1-based face number, or 0 when nothing
// matches or the smallest corner is outside the table.
int32_t refine_find_face(const RefineFace& face, const RefineFaceTable& table) {
  const RefineFace q = normalised(face);
  const int32_t node = smallest_corner(q);
  if (node < 1 || static_cast<size_t>(node) >= table.bucket.size()) return 0;
  for (int32_t j = table.bucket[static_cast<size_t>(node - 1)]; j < table.bucket[static_cast<size_t>(node)]; ++j)
    if (normalised(table.faces[static_cast<size_t>(j - 1)]) == q) return j;
  return 0;
}

int32_t refine_twin_face(int32_t m, const RefineFaceTable& table) {
  const RefineFace q = normalised(table.faces[static_cast<size_t>(m - 1)]);
  const int n = triangle(q) ? 3 : 4;
  const Signature query = signature(q, n);
  for (int32_t j = table.bucket[static_cast<size_t>(query.smallest - 1)];
       j < table.bucket[static_cast<size_t>(query.smallest)]; ++j) {
    const RefineFace c = normalised(table.faces[static_cast<size_t>(j - 1)]);
    // Skips the face itself and any copy in the same order; the twin has the same nodes in another
    // order, as 1, 3, 2 for 1, 2, 3. Keys are not compared.
    if (std::equal(c.begin(), c.begin() + n, q.begin())) continue;
    if (signature(c, n) == query) return j;
  }
  return 0;
}

std::vector<int32_t> refine_check_connectivity(const RefineFaceTable& table,
                                               const std::vector<int32_t>& node_user_ids) {
  std::vector<int32_t> flags(static_cast<size_t>(table.count()), 0);
  for (int32_t m = 1; m <= table.count(); ++m) {
    // A copy, so the table keeps its signs while the message below gets positive node numbers to
    // index the user IDs.
    RefineFace f = table.faces[static_cast<size_t>(m - 1)];
    const int32_t state = refine_face_state(f, table.keys[static_cast<size_t>(m - 1)], table);
    if (state < 0) {
      std::string line = " Error: Bad nodal connectivity at face with corner nodes";
      for (int32_t node : f) line += " " + std::to_string(node_user_ids[static_cast<size_t>(node - 1)]);
      if (progress_display == 1) clear_progress_line();
      std::printf("%s\n", line.c_str());
      // A broken mesh is a failed run, not a finished one.
      exit_program(1);
    }
    flags[static_cast<size_t>(m - 1)] = state;
  }
  return flags;
}
