#include "model/mesh/overlap_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "database/command_codes.h"
#include "database/element_families.h"
#include "database/element_geometry.h"
#include "database/element_topology.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "mesh_edit/components/component_generation.h"
#include "model/setup_support.h"
#include "numerics/topology/topology_reports.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

constexpr size_t recorded_pair_limit = 10;
// Family codes of the components: this base plus the component's kind.
constexpr int32_t code_component_family = 2000;

// Part and the centroid's bits (after turning -0.0 into 0.0), then the
// internal index: equal keys up to the index are exactly coincident.
struct ElementKey {
  int32_t part;
  std::array<uint64_t, 3> centroid;
  int32_t element;
  bool operator<(const ElementKey& o) const {
    if (part != o.part) return part < o.part;
    if (centroid != o.centroid) return centroid < o.centroid;
    return element < o.element;
  }
  bool coincides(const ElementKey& o) const { return part == o.part && centroid == o.centroid; }
};

// The key of element k, or false for a centroid that is not a number
// (which coincides with nothing).
bool element_key(int32_t f, int32_t k, ElementKey& key) {
  double c[3];
  element_centroid(k, f, c);
  if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) return false;
  key.part = ia[*family_segments[f].pid + k - 1];
  for (int32_t d = 0; d < 3; ++d) key.centroid[static_cast<size_t>(d)] = std::bit_cast<uint64_t>(c[d] + 0.0);
  key.element = k;
  return true;
}

// A 64-bit digest of the part and centroid bits (each word mixed in by a
// bijective finaliser): coincident elements share it.
uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}
uint64_t digest(const ElementKey& key) {
  uint64_t h = mix(static_cast<uint64_t>(static_cast<uint32_t>(key.part)));
  for (uint64_t word : key.centroid) h = mix(h ^ word) + 0x9e3779b97f4a7c15ULL;
  return h;
}

// Sorts the digests in place: first into 256 ranges by their top byte
// (each value is swapped straight into its range), then each range on its
// own, which fits the caches far better than one sort of all of them.
void sort_digests(std::vector<uint64_t>& digests) {
  std::array<size_t, 257> start{};
  for (uint64_t d : digests) ++start[(d >> 56) + 1];
  for (size_t b = 0; b < 256; ++b) start[b + 1] += start[b];
  std::array<size_t, 256> next{};
  std::copy(start.begin(), start.end() - 1, next.begin());
  for (size_t b = 0; b < 256; ++b) {
    while (next[b] < start[b + 1]) {
      uint64_t d = digests[next[b]];
      for (size_t range = d >> 56; range != b; range = d >> 56) std::swap(d, digests[next[range]++]);
      digests[next[b]++] = d;
    }
  }
  for (size_t b = 0; b < 256; ++b)
    std::sort(digests.begin() + static_cast<std::ptrdiff_t>(start[b]),
              digests.begin() + static_cast<std::ptrdiff_t>(start[b + 1]));
}

// Sorting every element by its full key (32 bytes) would cost a large
// temporary on a big mesh, for a check that nearly always finds nothing.
// The digests (8 bytes each, in a buffer kept across families) are sorted
// instead; only elements whose digest some other element shares can
// coincide. Those few are keyed in full and sorted as before, so the groups,
// the pairs and their order are those of a sort of all elements by key (an
// element that merely shares a digest forms a group of its own).
void check_family(int32_t f, std::vector<uint64_t>& digests, int64_t& pairs,
                  std::vector<std::pair<int32_t, int32_t>>& recorded) {
  const int32_t n = element_count[f];
  digests.clear();
  digests.reserve(static_cast<size_t>(n));
  ElementKey key{};
  for (int32_t k = 1; k <= n; ++k)
    if (element_key(f, k, key)) digests.push_back(digest(key));
  sort_digests(digests);
  std::vector<uint64_t> shared;
  for (size_t i = 1; i < digests.size(); ++i)
    if (digests[i] == digests[i - 1] && (shared.empty() || shared.back() != digests[i])) shared.push_back(digests[i]);
  if (shared.empty()) return;

  std::vector<ElementKey> keys;
  for (int32_t k = 1; k <= n; ++k)
    if (element_key(f, k, key) && std::binary_search(shared.begin(), shared.end(), digest(key))) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  for (size_t first = 0; first < keys.size();) {
    size_t end = first + 1;
    while (end < keys.size() && keys[end].coincides(keys[first])) ++end;
    for (size_t i = first; i < end; ++i) {
      for (size_t j = i + 1; j < end; ++j) {
        ++pairs;
        if (recorded.size() < recorded_pair_limit) {
          const int64_t i2u = *family_segments[f].i2u - 1;
          recorded.emplace_back(ia[i2u + keys[i].element], ia[i2u + keys[j].element]);
        }
      }
    }
    first = end;
  }
}

}  // namespace

void check_overlapping_elements() {
  int64_t pairs = 0;
  std::vector<std::pair<int32_t, int32_t>> recorded;
  std::vector<uint64_t> digests;
  for (int32_t f = 1; f <= 9; ++f) check_family(f, digests, pairs, recorded);
  if (pairs == 0) return;
  if (progress_display == 1) clear_progress_line();
  std::vector<std::string> lines = {"", "Error: Overlapping elements", "",
                                    "Number of overlapping element pairs: " + std::to_string(pairs),
                                    "First 10 element pairs:"};
  for (auto it = recorded.rbegin(); it != recorded.rend(); ++it) {
    lines.push_back(pad_left(std::to_string(it->first), 12) + pad_left(std::to_string(it->second), 12));
  }
  write_screen_lines(lines, true);
  // The second element of the first pair listed, at its card.
  const auto& [first, second] = recorded.back();
  int32_t index = 0, family = 0;
  element_u2i(second, index, family);
  std::string message =
      "Overlapping elements: " + std::to_string(second) + " coincides with " + std::to_string(first);
  // The mesh transformations move nodes before this check: name them, as
  // they may have folded the elements onto each other.
  std::string moved;
  for (const auto& [code, name] : {std::pair{command_transform_mesh_cylindrical, "*TRANSFORM_MESH_CYLINDRICAL"},
                                   std::pair{command_transform_mesh_cartesian, "*TRANSFORM_MESH_CARTESIAN"}})
    if (entries_of(code) > 0) moved += (moved.empty() ? "" : " and ") + std::string(name);
  if (!moved.empty()) message += " after " + moved + " moved the nodes";
  if (report_element_position(index, family, message)) exit_program(1);
  // An element without a card: reported at the component that generated
  // it, or without a position.
  const ComponentOrigin origin = component_origin_of_element(second);
  if (origin.entry == 0 || !report_entry_position(code_component_family + origin.kind, origin.entry,
                                                  message + " (elements generated by this entry)")) {
    write_screen_lines(std::vector<std::string>{" Error: element " + std::to_string(second) +
                                                " has no card of its own (the set-up generated it)"},
                       true);
    int32_t entry = 0, command_family = 0;
    element_u2k(index, family, entry, command_family);
    const int32_t code = family_command_code(command_family);
    set_error_context(code, 0, 0, 0);
    append_input_error_record(code, message);
  }
  exit_program(1);
}
