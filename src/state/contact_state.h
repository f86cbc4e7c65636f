// Module state of *CONTACT: the sizes of the contact surfaces built at
// set-up, the flags and search margin of the per-step contact update, and the
// run totals of contact energy. The definition records themselves live in
// the model database (ip_csup_idat / ip_csup_rdat, 100 words each per
// definition).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "state/setup_counts.h"  // contact_count, n_contact_points, contact_on_gpu

// Words of one *CONTACT definition record, integer and real alike.
inline constexpr int32_t contact_record_words = 100;

// Contact faces (triangles cut from the exterior faces), numbered 1 to
// n_contact_faces; n_exterior_contact_faces of them come from faces on the
// exterior surface. n_contact_points is kept in setup_counts.h.
inline int32_t n_contact_faces = 0;
inline int32_t n_exterior_contact_faces = 0;
// Nodes of the contact faces (listed in ascending order in ip_csup_node).
inline int32_t n_contact_nodes = 0;
// Capacity of each contact point's candidate list: 20 for forming (901),
// 50 for ballistic (902), 30 otherwise.
inline int32_t max_contact_candidates = 0;
// Remaining search margin of the candidate lists; 0 after set-up, so the
// first step rebuilds them.
inline double contact_search_margin = 0.0;
// Set when the contact surfaces changed (face activation, erosion, element
// activation); cleared by the per-step contact update.
inline int32_t contact_topology_changed = 0;
// Step counter of the periodic face-geometry test of face activation; the
// set-up puts it at 100 so that the first test falls in the first step.
inline int32_t contact_geometry_check_counter = 100;
// 1 when any contact definition names a wear function.
inline int32_t wear_active = 0;
// 1 when free nodes take part in contact (*CONTACT_PARTICLE).
inline int32_t free_node_contact = 0;

// Run totals of contact energy, [0] elastic, [1] friction, [2] damping:
// the sums of the contact history rows of one history output (zeroed before
// the rows are summed), read by the part output of the same step, zeroed in
// a step without history output.
inline double contact_energy_sums[3] = {0.0, 0.0, 0.0};

// Pairs found in the first step of a fresh run whose contact point lies
// behind the candidate face, within its footprint and within the depth of
// the face's element, deeper than a contact can catch: they take no force.
// The search thread adds them (in the first step only; the update of the
// main thread clears the list before it starts the thread) and the
// initial-penetration report lists them after the join.
struct InitialContactPenetration {
  int32_t definition, point, face, candidate;
  double depth;
};
inline std::vector<InitialContactPenetration> initial_contact_penetrations;

// Work counts of the contact search since the start of the run (or the last
// reset), read by the contact-search benchmark and the tests of its scaling.
// The candidate search adds its counts once per rebuild and the point search
// once per step, so counting costs nothing in the inner loops; atomics,
// since the point search runs in the search thread.
struct ContactSearchWork {
  std::atomic<int64_t> rebuilds{0};          // candidate searches (list rebuilds)
  std::atomic<int64_t> faces_entered{0};     // contact faces entered into the grid
  std::atomic<int64_t> cell_visits{0};       // cells visited entering faces, every pass of every build
  std::atomic<int64_t> points_searched{0};   // contact points that scanned their cell
  std::atomic<int64_t> candidate_tests{0};   // faces of a cell tested against a point
  std::atomic<int64_t> pair_evaluations{0};  // contact pairs evaluated by the point search
  void reset() {
    for (std::atomic<int64_t>* count :
         {&rebuilds, &faces_entered, &cell_visits, &points_searched, &candidate_tests, &pair_evaluations})
      count->store(0, std::memory_order_relaxed);
  }
};
inline ContactSearchWork contact_search_work;
