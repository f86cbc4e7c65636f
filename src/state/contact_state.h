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

// Words of a definition's integer record (1-based). The set-up writes the
// input words; the step writes the results of the step. Curve words hold
// internal curve indices, 0 for none.
namespace contact_iword {
inline constexpr int32_t id = 1;                // CONTACT ID
inline constexpr int32_t wear_function_1 = 2;   // wear function of side 1
inline constexpr int32_t wear_function_2 = 3;   // wear function of side 2
inline constexpr int32_t thermal_function = 4;  // heat transfer function
inline constexpr int32_t deepest_node = 12;     // user ID of the first corner of the face of the deepest pair
inline constexpr int32_t friction_function = 14;
inline constexpr int32_t merged_faces = 15;  // merged-faces flag as given
// The first definition's record also carries run-wide words of the contact
// update (the restart dump keeps them there): the cell ratio of the bucket
// grid (20 at set-up in every record), the longest candidate list of the
// last rebuild, the steps since that rebuild, and the switch that writes the
// contact.out rows in every step (1; nothing sets it).
inline constexpr int32_t cell_ratio = 13;
inline constexpr int32_t longest_list = 31;
inline constexpr int32_t steps_since_rebuild = 32;
inline constexpr int32_t every_step_rows = 17;
}  // namespace contact_iword

// Words of a definition's real record (1-based).
namespace contact_rword {
inline constexpr int32_t stiffness = 1;                // penalty stiffness, absolute value; 0 automatic
inline constexpr int32_t friction = 2;                 // friction coefficient
inline constexpr int32_t time_step = 3;                // critical contact step of the step (1e20 none)
inline constexpr int32_t cleared_by_mass_scaling = 4;  // set to 0 under mass scaling, not read
inline constexpr int32_t edge_angle = 5;               // degrees
inline constexpr int32_t edge_cosine = 6;              // cos(90 degrees - edge angle)
inline constexpr int32_t force = 13;                   // 13, 14, 15: sums of |force| x, y, z of the step
inline constexpr int32_t elastic_energy = 16;          // elastic energy of the step
inline constexpr int32_t friction_work = 17;           // friction work, run total
inline constexpr int32_t damping_work = 18;            // damping work, run total
inline constexpr int32_t max_penetration = 19;         // deepest penetration of the step
// Work of the normal penalty springs, run total: the force at t along the
// mean of the relative displacements of the two half steps around t.
inline constexpr int32_t spring_work = 20;
inline constexpr int32_t max_initial_penetration = 24;
inline constexpr int32_t initial_offset = 25;  // initial penetration offset
inline constexpr int32_t damping = 26;         // damping coefficient
inline constexpr int32_t activation = 28;      // activation time
inline constexpr int32_t deactivation = 29;    // deactivation time
inline constexpr int32_t largest_offset = 30;  // largest penetration offset of the step
inline constexpr int32_t step_friction_work = 31;
inline constexpr int32_t step_damping_work = 32;
// Max penetration offset as given; the first definition's word also stores
// the search margin of each rebuild of the candidate lists (the run-wide
// margin bound reads it, and so does the capture depth of that definition).
inline constexpr int32_t max_offset = 33;
inline constexpr int32_t held_time_step = 35;  // word 3 held from step to step
// Stored copies in the first definition's record of two run-wide values
// (contact_start_step_bound, contact_motion_bound below): the restart dump
// keeps its layout, nothing reads them back.
inline constexpr int32_t start_step_bound_copy = 34;
inline constexpr int32_t motion_bound_copy = 99;
}  // namespace contact_rword

// Words of one *CONTACT_LEGACY interface record (ip_cont_idata /
// ip_cont_rdata), integer and real alike.
inline constexpr int32_t legacy_record_width = 50;

// Words of a legacy interface's integer record (1-based).
namespace legacy_iword {
inline constexpr int32_t id = 1;
inline constexpr int32_t penetration_node =
    10;                                      // user ID of the slave node of the deepest penetration
inline constexpr int32_t merged_nodes = 11;  // 0 excludes slave nodes tied by *MERGE
inline constexpr int32_t wear_function_1 = 12;  // internal curve indices, 0 none
inline constexpr int32_t wear_function_2 = 13;
inline constexpr int32_t eroding = 14;            // 1: every slave node is listed twice
inline constexpr int32_t thermal_function = 15;   // the third function
inline constexpr int32_t time_step_node = 16;     // user ID of the slave node of the smallest step
inline constexpr int32_t friction_function = 17;  // internal curve index, 0 none
inline constexpr int32_t grid_cells = 41;         // 41..43: cells of the face grid along x, y, z
}  // namespace legacy_iword

// Words of a legacy interface's real record (1-based).
namespace legacy_rword {
inline constexpr int32_t stiffness = 1;  // penalty coefficient
inline constexpr int32_t friction = 2;   // coefficient, or minus a function's user ID
inline constexpr int32_t activation = 3;
inline constexpr int32_t deactivation = 4;
inline constexpr int32_t damping = 5;
inline constexpr int32_t initial_offset = 6;  // initial penetration offset
inline constexpr int32_t time_step = 7;       // smallest contact step of the step (1e20 none)
inline constexpr int32_t max_initial_penetration = 8;
inline constexpr int32_t force = 10;            // 10..12: sums of |force| x, y, z of the step
inline constexpr int32_t max_penetration = 13;  // of the step
inline constexpr int32_t elastic_energy = 31;   // of the step
inline constexpr int32_t friction_work = 32;    // run total
inline constexpr int32_t damping_work = 33;     // run total
inline constexpr int32_t added_mass = 34;       // added for the contact step in this step
// Work of the normal penalty springs, run total: the force at t along the
// mean of the relative displacements of the two half steps around t (0 in
// a dump of a build that kept 1/2 k g^2, from which it starts again).
inline constexpr int32_t spring_work = 35;
inline constexpr int32_t grid_origin = 41;      // 41..43: lower corner of the face grid
inline constexpr int32_t cell_size = 44;        // 44..46
}  // namespace legacy_rword

// Contact time-step bound of the first step (sim_time 0), which the time-step
// control takes into its limit in that step; 1e20 none. The update of the
// first step sets it; until then it is 0, as the record word it replaces.
// Writer: the contact update of the first step (sim_time 0).
inline double contact_start_step_bound = 0.0;
// Motion bound of the step: 1.1 times the diagonal of the box of this step's
// contact-node displacements. The per-step update sets it before the search
// starts; the search takes it off each point's remaining search distance.
// Writers: the contact update, every step before the search starts.
inline double contact_motion_bound = 0.0;

// Contact faces (triangles cut from the exterior faces), numbered 1 to
// n_contact_faces; n_exterior_contact_faces of them come from faces on the
// exterior surface. n_contact_points is kept in setup_counts.h.
// Writer: the *CONTACT set-up (contact definitions); the restart reader.
inline int32_t n_contact_faces = 0;
// Writer: the *CONTACT set-up (contact definitions); the restart reader.
inline int32_t n_exterior_contact_faces = 0;
// Nodes of the contact faces (listed in ascending order in ip_csup_node).
// Writer: the *CONTACT set-up (contact definitions); the restart reader.
inline int32_t n_contact_nodes = 0;
// Capacity of each contact point's candidate list: 20 for forming (901),
// 50 for ballistic (902), 30 otherwise.
// Writers: the *CONTACT set-up and the candidate search when a list overflows; the restart reader.
inline int32_t max_contact_candidates = 0;
// Remaining search margin of the candidate lists; 0 after set-up, so the
// first step rebuilds them.
// Writers: the *CONTACT set-up (0) and the contact update, every step; the restart reader.
inline double contact_search_margin = 0.0;
// Set when the contact surfaces changed (face activation, erosion, element
// activation); cleared by the per-step contact update.
// Writers: face activation, erosion and element activation raise it; the contact update clears it; the restart reader.
inline int32_t contact_topology_changed = 0;
// Step counter of the periodic face-geometry test of face activation; the
// set-up puts it at 100 so that the first test falls in the first step.
// Writers: the *CONTACT set-up (100) and face activation, every step; the restart reader.
inline int32_t contact_geometry_check_counter = 100;
// 1 when any contact definition names a wear function.
// Writer: the contact set-up (both contact kinds); the restart reader.
inline int32_t wear_active = 0;
// 1 when free nodes take part in contact (*CONTACT_PARTICLE).
// Writer: the contact set-up (both contact kinds); the restart reader.
inline int32_t free_node_contact = 0;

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
// Writers: the contact update clears it, the search adds (first step), the candidate search.
inline std::vector<InitialContactPenetration> initial_contact_penetrations;

// Work counts of the contact search since the start of the run (or the last
// reset), read by the contact-search benchmark and the tests of its scaling.
// The candidate search adds its counts once per rebuild and the point search
// once per step, so counting costs nothing in the inner loops; atomics,
// since the point search runs in the search thread.
struct ContactSearchWork {
  std::atomic<int64_t> rebuilds{0};          // candidate searches (list rebuilds)
  std::atomic<int64_t> faces_entered{0};     // contact faces entered into the grid
  std::atomic<int64_t> cell_visits{0};       // cells visited filling the grids: each cell of each face box twice
                                             // (counted, then entered); sizing a grid visits none
  std::atomic<int64_t> points_searched{0};   // contact points that scanned their cell
  std::atomic<int64_t> candidate_tests{0};   // faces of a cell tested against a point
  std::atomic<int64_t> pair_evaluations{0};  // contact pairs evaluated by the point search
  void reset() {
    for (std::atomic<int64_t>* count :
         {&rebuilds, &faces_entered, &cell_visits, &points_searched, &candidate_tests, &pair_evaluations})
      count->store(0, std::memory_order_relaxed);
  }
};
// Writers: the candidate search (per rebuild) and the point search (per step).
inline ContactSearchWork contact_search_work;
