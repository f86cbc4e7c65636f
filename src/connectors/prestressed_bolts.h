// Pre-stressed bolts: *PRESTRESS_BOLT pairs every bolt body of a bolt part
// with the nearest nut body of a nut part, *PRESTRESS_BLIND_HOLE_BOLT every
// bolt body with the surrounding hole faces of a hole part. Each pair
// becomes face-load records (bolt end faces pulled outwards, nut or hole
// faces loaded back along the bolt end's normal, equal totals s*Ab*curve)
// that the face-load phase applies; nothing runs in the time steps.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Bodies of a part: the corner nodes of its connected element groups.
// nodes holds them body after body; body b is nodes[first[b] .. first[b+1]).
// Both grow with the part: no limit on bodies or nodes.
struct BoltBodies {
  std::vector<int32_t> nodes;
  std::vector<int32_t> first{0};
  int32_t count() const { return static_cast<int32_t>(first.size()) - 1; }
};

// Centre, unit axis (towards the body's longer side), axial extent and
// number of symmetry copies (1, 2, 4 or 8) of one body.
struct BoltAxis {
  double centre[3] = {0.0, 0.0, 0.0};
  double axis[3] = {0.0, 0.0, 1.0};
  double extent = 0.0;
  double copies = 1.0;
};

// Splits the flagged nodes (1 per node of the part, node k at k - 1) into
// connected bodies of corner nodes; elements and split groups connect them,
// other element nodes join no body.
BoltBodies bolt_part_bodies(std::span<const int32_t> node_flags);

// Axis analysis of every body, completing bodies cut by symmetry planes
// through their axis; a node on three symmetry planes is input error 82 for
// the command and entry.
std::vector<BoltAxis> bolt_axes(int32_t command_code, int32_t entry, const BoltBodies& bodies);

// The two passes of each command: both count pairs (into
// prestressed_pairs) and face loads (into face_loads); pass 2 writes the
// face-load records after the first load_face_count ones, the pair
// records and the run-report section.
void init_prestressed_bolts(int32_t pass, int32_t& face_loads, int32_t& prestressed_pairs);
void init_prestressed_blind_hole_bolts(int32_t pass, int32_t& face_loads, int32_t& prestressed_pairs);
