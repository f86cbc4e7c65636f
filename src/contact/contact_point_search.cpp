#include "contact/contact_point_search.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <omp.h>

#include "contact/contact_face_geometry.h"
#include "contact/contact_pair_evaluation.h"
#include "contact/contact_search_thread.h"
#include "state/material_type_codes.h"
#include "state/contact_state.h"
#include "contact/contact_update.h"
#include "gpu/gpu_solver.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/model_counts.h"
#include "model/run_controls.h"
#include "state/mesh_counts.h"
#include "state/nodal_state.h"
#include "maths/vector_routines.h"
#include "report/input_errors.h"
#include "state/run_control.h"
#include "state/step_state.h"
#include "state/timers.h"
#include "platform/thread_teams.h"
#include "state/expression_state.h"

namespace {

inline int32_t corner(int32_t face, int k) { return ia[ip_csup_conn + 3 * int64_t{face - 1} + k]; }
inline int32_t parent(int32_t face) { return ia[ip_csup_face + face - 1]; }
inline int32_t part_of(int32_t face) { return ia[ip_csup_part + face - 1]; }
inline int32_t family_of(int32_t face) { return ia[ip_csup_element + 2 * int64_t{face - 1} + 1]; }
inline void normal_of(int32_t face, double n[3]) {
  for (int d = 0; d < 3; ++d) n[d] = contact_face_word(ip_csup_norm, face, d + 1);
}

// Slot k (1-based) of point p's candidate list and of its distances.
inline int32_t& slot_face(int32_t p, int32_t k) {
  return ia[ip_csup_gpu_coll + int64_t{k - 1} * n_contact_points + p - 1];
}
inline float& slot_distance(int32_t p, int32_t k) {
  return sa[ip_csup_gpu_dist + int64_t{k - 1} * n_contact_points + p - 1];
}
inline float& budget(int32_t p) { return sa[ip_csup_dmin + 2 * int64_t{p - 1}]; }

// True while the search evaluates the slots of the device search: each
// point's master is then a slot number, the slots are the device's (at
// most four, as many as it returned), and the face sizes and areas are the
// device's.
bool device_slots = false;

// Slots of a point's list that the search reads and shifts.
inline int32_t listed_slots() {
  return device_slots ? std::clamp(contact_longest_list(), 0, 4) : max_contact_candidates;
}
// The first candidate of point p (0 for none).
inline int32_t first_candidate(int32_t p) { return listed_slots() >= 1 ? slot_face(p, 1) : 0; }
// The device's projection record of slot k of point p.
inline const float* slot_record(int32_t p, int32_t k) {
  return &sa[ip_csup_gpu_gauss + 4 * (int64_t{k - 1} * n_contact_points + p - 1)];
}
// A face without area: the host's frames, or the device's area (the host
// does not keep the frames when the device searches).
inline bool face_degenerate(int32_t face) {
  return device_slots ? !(sa[ip_csup_norm + 4 * int64_t{face - 1} + 3] > 0.0f) : contact_face_degenerate(face);
}
// The size of face f's points: its largest corner height, the device's
// height of the face when the device searches.
inline double face_point_size(int32_t f) {
  const int32_t m = ia[ip_csup_ptr_pene + f] - ia[ip_csup_ptr_pene + f - 1];
  const double height = device_slots ? static_cast<double>(sa[ip_csup_slide + f - 1])
                                     : std::max({contact_face_word(ip_csup_h1, f, 4), contact_face_word(ip_csup_h2, f, 4),
                                                 contact_face_word(ip_csup_h3, f, 4)});
  return contact_point_size_factor(m) * height;
}
inline float& closest(int32_t p) { return sa[ip_csup_dmin + 2 * int64_t{p - 1} + 1]; }

// Entry of the part pair table: the definition, negative with the sides
// exchanged, 0 when the parts make no contact.
inline int32_t pair_definition(int32_t part_a, int32_t part_b) {
  if (part_a <= 0 || part_b <= 0) return 0;
  return ia[ip_csup_p2p_cid + int64_t{part_b - 1} * n_parts + part_a - 1];
}

bool node_merged(int32_t node) {
  return ia[ip_node_merge + node - 1] != 0 && ia[ip_merge_n2f + node - 1] >= 0;
}
bool all_corners_merged(int32_t face) {
  return node_merged(corner(face, 0)) && node_merged(corner(face, 1)) && node_merged(corner(face, 2));
}

// Either contact face turned against its parent face's normal.
bool turned_against_parent(int32_t f, int32_t c) {
  for (int32_t face : {f, c}) {
    double n[3];
    normal_of(face, n);
    if (dot3(n, &ra[ip_face_norm + 3 * int64_t{parent(face) - 1}]) < 0.0) return true;
  }
  return false;
}

// The parameters of the pair's definition; false when the time lies outside
// the definition's activation window.
bool collect_parameters(int32_t entry, int32_t f, int32_t c, double sharpness, ContactParameters& out) {
  const int32_t d = std::abs(entry);
  out.definition = d;
  double k = contact_rdat(d, contact_rword::stiffness);
  if (k == 0.0)
    k = std::min(sa[ip_csup_pstiff + part_of(f) - 1], sa[ip_csup_pstiff + part_of(c) - 1]);
  out.stiffness = k;
  out.tangential_stiffness = 0.1 * k;
  out.friction = contact_rdat(d, contact_rword::friction);
  out.damping = std::sqrt(k) * contact_rdat(d, contact_rword::damping);
  out.max_initial_penetration = contact_rdat(d, contact_rword::max_initial_penetration);
  out.initial_penetration_offset = contact_rdat(d, contact_rword::initial_offset);
  out.friction_function = contact_idat(d, contact_iword::friction_function);
  out.wear_own =
      entry > 0 ? contact_idat(d, contact_iword::wear_function_1) : contact_idat(d, contact_iword::wear_function_2);
  out.wear_candidate =
      entry > 0 ? contact_idat(d, contact_iword::wear_function_2) : contact_idat(d, contact_iword::wear_function_1);
  out.edge_flag = sharpness > contact_rdat(d, contact_rword::edge_angle) ? 1 : 0;
  out.edge_cosine = contact_rdat(d, contact_rword::edge_cosine);
  return !(sim_time < contact_rdat(d, contact_rword::activation) ||
           sim_time > contact_rdat(d, contact_rword::deactivation));
}

// The per-step resets, each item's own words only: worksharing loops of the
// calling team with no barrier at the end.
void reset_step_results_shared() {
  const int32_t faces = n_faces, contact_faces = n_contact_faces, points = n_contact_points;
  const int64_t nodes = n_nodes, added = int64_t{contact_count} * n_nodes;
#pragma omp for schedule(static) nowait
  for (int32_t e = 1; e <= faces; ++e) {
    float& demand = sa[ip_csup_mscale + 2 * int64_t{e - 1}];
    demand = static_cast<float>(0.99 * demand);
  }
#pragma omp for schedule(static) nowait
  for (int64_t i = 0; i < added; ++i) sa[ip_csup_addmass + i] = 0.0f;
#pragma omp for schedule(static) nowait
  for (int64_t i = 0; i < nodes; ++i) sa[ip_csup_pressure + i] = sa[ip_csup_friction + i] = 0.0f;
#pragma omp for schedule(static) nowait
  for (int32_t f = 1; f <= contact_faces; ++f) {
    sa[ip_csup_dt + 2 * int64_t{f - 1}] = sa[ip_csup_dt + 2 * int64_t{f - 1} + 1] = 0.0f;
    ia[ip_csup_mark + f - 1] = 0;
  }
#pragma omp single nowait
  for (int32_t d = 1; d <= contact_count; ++d) {
    contact_rdat(d, contact_rword::time_step) = static_cast<double>(1e20f);
    for (int32_t w : {contact_rword::force, contact_rword::force + 1, contact_rword::force + 2,
                      contact_rword::elastic_energy, contact_rword::max_penetration, contact_rword::largest_offset,
                      contact_rword::step_friction_work, contact_rword::step_damping_work})
      contact_rdat(d, w) = 0.0;
    // The normal springs' energy is the work their forces have done so far.
    contact_rdat(d, contact_rword::elastic_energy) = contact_rdat(d, contact_rword::spring_work);
    contact_idat(d, contact_iword::deepest_node) = 0;
  }
#pragma omp for schedule(static) nowait
  for (int32_t p = 1; p <= points; ++p) closest(p) = 1e20f;
}

// Largest displacement of a corner in this step, per active contact face,
// the largest over all of them into `largest` (a maximum: the same on any
// team); worksharing of the calling team, no barrier at the end.
void face_displacements_shared(double& largest) {
  double mine = 0.0;
  const int32_t faces = n_contact_faces;
#pragma omp for schedule(static) nowait
  for (int32_t f = 1; f <= faces; ++f) {
    if (ia[ip_csup_active + f - 1] != 1) continue;
    float t = 0.0f;
    for (int k = 0; k < 3; ++k) t = std::max(t, sa[ip_csup_ndisp + 4 * int64_t{corner(f, k) - 1} + 3]);
    sa[ip_csup_tdisp + f - 1] = t;
    mine = std::max(mine, static_cast<double>(t));
  }
#pragma omp critical(contact_face_travel)
  largest = std::max(largest, mine);
}

// The critical contact step of each definition as the time step control
// reads it (its time_step word), held in its held_time_step word from step to step: it drops
// at once when the contact stiffens and, once no pair of the definition is
// within reach, rises by at most contact_step_relaxation a step. Left to
// itself the bound would come and go with every touch and release, and a
// step that swings from step to step near the stability limit of the
// elements pumps energy into the highest modes.
void hold_contact_steps() {
  for (int32_t d = 1; d <= contact_count; ++d) {
    double& held_word = contact_rdat(d, contact_rword::held_time_step);
    double& step_word = contact_rdat(d, contact_rword::time_step);
    const double held = held_word > 0.0 ? held_word : 1e20;
    const bool reached = step_word < 1e20;
    const double ceiling = held < 1e20 ? (reached ? held : contact_step_relaxation * held) : 1e20;
    const double step = std::min(step_word, ceiling);
    step_word = step;
    held_word = step;
  }
}

// The smallest critical step of each definition's faces, per thread while
// the team shares the faces: kept from step to step so that its room is
// reused.
thread_local std::vector<double> own_definition_steps;

// The per-step results after the search and its effects: the team shares
// the loops over points and faces (minima only, the same on any team), one
// thread the rest. Ends with the team's barrier.
void finish_step_results_shared() {
  const int32_t points = n_contact_points, faces = n_contact_faces, definitions = contact_count;
#pragma omp for schedule(static) nowait
  for (int32_t p = 1; p <= points; ++p) budget(p) = std::min(budget(p), closest(p));
#pragma omp single nowait
  if (min_time_step > 0.0) {
    for (int32_t d = 1; d <= contact_count; ++d) contact_rdat(d, contact_rword::cleared_by_mass_scaling) = 0.0;
    for (int32_t e = 1; e <= n_faces; ++e) {
      const float* demand = &sa[ip_csup_mscale + 2 * int64_t{e - 1}];
      if (!(demand[0] > 0.0f)) continue;
      const int32_t d = static_cast<int32_t>(std::lround(demand[1]));
      if (d < 1 || d > contact_count) continue;
      contact_mass_added = 1;
      int32_t nodes[max_face_nodes];
      face_nodes(e, nodes);
      for (int32_t k = 0; k < max_face_nodes && nodes[k] != 0; ++k) {
        float& added = sa[ip_csup_addmass + d - 1 + int64_t{nodes[k] - 1} * contact_count];
        added = static_cast<float>(std::max(static_cast<double>(added), ra[ip_node_mass + nodes[k] - 1] * demand[0]));
      }
    }
  }
  std::vector<double>& steps = own_definition_steps;
  if (static_cast<int32_t>(steps.size()) < definitions) steps.resize(definitions);
  std::fill(steps.begin(), steps.begin() + definitions, 1e20);
#pragma omp for schedule(static) nowait
  for (int32_t f = 1; f <= faces; ++f) {
    const float* sums = &sa[ip_csup_dt + 2 * int64_t{f - 1}];
    if (sums[0] == 0.0f) continue;
    const int32_t d = static_cast<int32_t>(std::lround(sums[1]));
    if (d < 1 || d > definitions) continue;
    const double w = contact_face_mass_factor(f);
    double step = analysis_type == analysis_test ? std::sqrt(w / sums[0])
                                       : 2.0 * std::sqrt(w * sa[ip_csup_dens + f - 1] / sums[0]);
    step = with_held_element_step(f, step);
    steps[d - 1] = std::min(steps[d - 1], step);
  }
#pragma omp single
  for (int32_t d = 1; d <= definitions; ++d) contact_rdat(d, contact_rword::time_step) = 1e20;
#pragma omp critical(contact_definition_steps)
  for (int32_t d = 1; d <= definitions; ++d)
    contact_rdat(d, contact_rword::time_step) = std::min(contact_rdat(d, contact_rword::time_step), steps[d - 1]);
#pragma omp barrier
#pragma omp single
  {
    hold_contact_steps();
    for (int32_t d = 1; d <= definitions; ++d) {
      contact_rdat(d, contact_rword::friction_work) += contact_rdat(d, contact_rword::step_friction_work);
      contact_rdat(d, contact_rword::damping_work) += contact_rdat(d, contact_rword::step_damping_work);
    }
  }
}

// The point's edge sharpness and edge nodes.
double point_edge(int32_t p, int32_t edge_nodes[4]) {
  const int32_t first = ia[ip_csup_p2e + 2 * int64_t{p - 1}];
  const int32_t second = ia[ip_csup_p2e + 2 * int64_t{p - 1} + 1];
  for (int k = 0; k < 4; ++k) edge_nodes[k] = 0;
  if (first == -1) return 100.0;
  if (first <= 0) return 0.0;
  for (int k = 0; k < 4; ++k) edge_nodes[k] = ia[ip_edge_1 + 6 * int64_t{first - 1} + k];
  if (device_slots && second > 0)
    return std::max(ra[ip_edge_sharp + first - 1], ra[ip_edge_sharp + second - 1]);
  return ra[ip_edge_sharp + (second != 0 ? second : first) - 1];
}

// Previous penetration of the point's face from its corner nodes' records:
// the largest of the last step whose push direction agrees with n_f.
double corner_penetration(int32_t f, const double n_f[3]) {
  double value = 0.0;
  for (int k = 0; k < 3; ++k) {
    const float* record = &sa[ip_csup_npene + 5 * int64_t{corner(f, k) - 1}];
    const double direction[3] = {record[2], record[3], record[4]};
    if (dot3(direction, n_f) > 0.05) value = std::max(value, static_cast<double>(record[1]));
  }
  return value;
}

// The stiffness of point p of face f as if it were in contact with the
// first candidate of its list, added to the face's sum for the critical
// contact step.
void add_reachable_stiffness(int32_t f, int32_t p, ContactStepEffects& effects) {
  const int32_t c = first_candidate(p);
  if (c == 0) return;
  const int32_t entry = pair_definition(part_of(f), part_of(c));
  if (entry == 0) return;
  const int32_t d = std::abs(entry);
  double k = contact_rdat(d, contact_rword::stiffness);
  if (k == 0.0) k = std::min(sa[ip_csup_pstiff + part_of(f) - 1], sa[ip_csup_pstiff + part_of(c) - 1]);
  const double area = 0.5 * ra[ip_face_area + parent(f) - 1];
  effects.stiffness.push_back({f, d, k * area * ra[ip_csup_qw + p - 1]});
}

struct FaceOfPoints {
  int32_t f;
  double n[3];
  double size;  // s_f
  double travel;  // tdisp(f)
};

// What one thread of the search keeps from point to point: where the
// evaluations record what they change beyond their point, the faces the
// current point has met (each (point, face) pair is evaluated at most once
// in a step), and the count of pairs evaluated.
struct SearchScratch {
  ContactStepEffects* effects = nullptr;
  std::vector<int32_t> met;
  int64_t evaluations = 0;

  bool has_met(int32_t face) const { return std::find(met.begin(), met.end(), face) != met.end(); }
};

// Each thread's scratch, kept from step to step so that its room is reused.
thread_local SearchScratch own_search_scratch;

// The evaluation of one point p of face f; the budget tests are done.
void examine_point(const FaceOfPoints& own, int32_t p, double previous, SearchScratch& scratch) {
  ContactStepEffects& effects = *scratch.effects;
  int64_t& evaluations = scratch.evaluations;
  scratch.met.clear();
  const int32_t f = own.f;
  const int32_t slots = listed_slots();
  int32_t edge_nodes[4];
  const double sharpness = point_edge(p, edge_nodes);
  int32_t& master = ia[ip_csup_master + p - 1];
  ContactParameters parameters;
  double distance = 0.0;

  // With the device's slots the master is a slot number.
  const int32_t master_slot = device_slots && master >= 1 && master <= slots ? master : 0;
  const int32_t q = device_slots ? (master_slot != 0 ? slot_face(p, master_slot) : 0) : master;
  if (q != 0 && ia[ip_csup_active + q - 1] == 1 && !face_degenerate(q)) {
    scratch.met.push_back(q);
    const int32_t entry = pair_definition(part_of(f), part_of(q));
    if (entry == 0) return;
    if (!collect_parameters(entry, f, q, sharpness, parameters)) return;
    ++evaluations;
    // The previous master keeps its contact also when nearly parallel.
    const DeviceSlot slot{device_slots ? slot_record(p, master_slot) : nullptr, true,
                          contact_rdat(parameters.definition, contact_rword::max_offset)};
    // A master the point has moved on from adds no share to the critical
    // step: the point's spring acts on the face it finds next, whose pair
    // adds its share, and a second share held the step low for the rest of
    // the contact.
    const size_t shares = effects.stiffness.size();
    if (evaluate_contact_pair(parameters, p, f, q, edge_nodes, previous, distance, effects,
                              device_slots ? &slot : nullptr) != 0)
      return;
    effects.stiffness.resize(shares);
    for (int32_t k = 1; k <= slots; ++k) slot_distance(p, k) = 0.0f;
  }
  master = 0;

  const int32_t listed = device_slots ? slots : contact_longest_list();
  const bool own_rigid = part_material_type(part_of(f)) == material_type_rigid;
  const int32_t own_parent = parent(f);
  for (int pass = 1; pass <= 2; ++pass) {
    for (int32_t k = 1; k <= listed; ++k) {
      const int32_t c = slot_face(p, k);
      if (c == 0) break;
      if (scratch.has_met(c)) continue;
      float& gap = slot_distance(p, k);
      if (pass == 1) gap = static_cast<float>(gap - 1.1 * (own.travel + sa[ip_csup_tdisp + c - 1]));
      double n_c[3];
      normal_of(c, n_c);
      const double a = dot3(own.n, n_c);
      double reach = previous;
      if (a < -0.8) reach += std::sqrt(1.0 - std::min(1.0, a * a)) * own.size;
      if ((pass == 1) != (a <= -0.707)) continue;
      if (reach < gap) {
        closest(p) = std::min(closest(p), gap);
        continue;
      }
      if (ia[ip_csup_active + c - 1] != 1 || face_degenerate(c)) continue;
      if (family_of(f) == 100 && family_of(c) == 100 && turned_against_parent(f, c)) continue;
      if (ia[ip_face_ext + parent(c) - 1] == 0) continue;
      const int32_t entry = pair_definition(part_of(f), part_of(c));
      if (entry == 0) continue;
      if (!collect_parameters(entry, f, c, sharpness, parameters)) continue;
      const bool merged_faces = contact_idat(std::abs(entry), contact_iword::merged_faces) != 0;
      if (!merged_faces && all_corners_merged(f)) continue;
      if (parent(c) == ia[ip_csup_exclude + own_parent - 1]) continue;
      if (!merged_faces && all_corners_merged(c)) continue;
      scratch.met.push_back(c);
      if (own_rigid && part_material_type(part_of(c)) == material_type_rigid && turned_against_parent(f, c)) continue;
      if (previous == 0.0) previous = corner_penetration(f, own.n);
      ++evaluations;
      const DeviceSlot slot{device_slots ? slot_record(p, k) : nullptr, false,
                            contact_rdat(parameters.definition, contact_rword::max_offset)};
      if (evaluate_contact_pair(parameters, p, f, c, edge_nodes, previous, distance, effects,
                                device_slots ? &slot : nullptr) != 0) {
        master = device_slots ? k : c;
        return;
      }
      gap = static_cast<float>(distance);
    }
  }
  sa[ip_csup_pene + p - 1] = 0.0f;
  sa[ip_csup_offset + p - 1] = 0.0f;
  for (int d = 0; d < 3; ++d) sa[ip_csup_fvec + 3 * int64_t{p - 1} + d] = 0.0f;
}

// Blocks of contact faces whose evaluations keep their effects together;
// the block size is fixed, so the effects are added in the same order on any
// number of threads.
constexpr int32_t faces_per_block = 64;

// Single-core cost of a contact point's search, for sizing the team.
constexpr int64_t search_ns_per_point = 100;

// The effects of each block, kept from step to step so that their room is
// reused.
std::vector<ContactStepEffects> block_effects;

// Blocks whose pairs' forces act in the current step and whose damping work
// along the step's own displacement is not yet booked: set by the search,
// cleared by book_contact_damping_of_step.
int32_t blocks_to_book = 0;

// The blocks' effects beyond their node penetration records, added in block
// order while the search goes on: a thread that finishes a block adds it
// and every block after it that is finished too, as long as the blocks
// before it have been added; a thread that finds another adding leaves it
// to that one. The records follow once the search is over (the search reads
// the push directions of the step before).
struct EffectsInOrder {
  std::unique_ptr<std::atomic<uint8_t>[]> finished;
  int32_t capacity = 0;
  std::atomic<int32_t> next{0};        // the first block not yet added
  std::atomic<bool> adding{false};

  // Before the search of a step, outside its team.
  void reset(int32_t blocks) {
    if (blocks > capacity) {
      finished.reset(new std::atomic<uint8_t>[static_cast<size_t>(blocks)]);
      capacity = blocks;
    }
    for (int32_t b = 0; b < blocks; ++b) finished[b].store(0, std::memory_order_relaxed);
    next.store(0, std::memory_order_relaxed);
    adding.store(false, std::memory_order_relaxed);
  }

  // Block b is searched: add what can be added. The flags and the turn use
  // the sequentially consistent order, so that a block finished while the
  // thread adding gives up its turn is seen either by that thread or by
  // the one that finished it.
  void finish(int32_t b, int32_t blocks) {
    finished[b].store(1);
    for (;;) {
      const int32_t first = next.load();
      if (first >= blocks || finished[first].load() == 0) return;
      bool expected = false;
      if (!adding.compare_exchange_strong(expected, true)) return;
      int32_t at = next.load();
      while (at < blocks && finished[at].load() != 0) apply_contact_step_sums(block_effects[at++]);
      next.store(at);
      adding.store(false);
    }
  }

  // After the search (every block finished, one thread): the blocks still
  // waiting, then every block's penetration records.
  void finish_all(int32_t blocks) {
    for (int32_t at = next.load(); at < blocks; ++at) apply_contact_step_sums(block_effects[at]);
    next.store(blocks);
    for (int32_t b = 0; b < blocks; ++b) apply_contact_penetration_records(block_effects[b]);
  }
};
EffectsInOrder effects_in_order;

// The search of the points of contact face f.
void search_face_points(int32_t f, double bound, double largest_travel, SearchScratch& scratch) {
  if (ia[ip_csup_active + f - 1] != 1 || ia[ip_face_ext + parent(f) - 1] == 0) return;
  if (analysis_type == analysis_forming && part_material_type(part_of(f)) == material_type_rigid) return;
  // A degenerate face has no normal or frames until it regains its shape.
  if (face_degenerate(f)) return;
  const int32_t slots = listed_slots();
  FaceOfPoints own;
  own.f = f;
  normal_of(f, own.n);
  own.size = face_point_size(f);
  own.travel = sa[ip_csup_tdisp + f - 1];
  for (int32_t p = ia[ip_csup_ptr_pene + f - 1]; p < ia[ip_csup_ptr_pene + f]; ++p) {
    const double previous = sa[ip_csup_pene + p - 1];
    const float remaining = static_cast<float>(budget(p) - bound);
    if (remaining > bound) {
      budget(p) = remaining;
      // Passed over, but within reach of contact in the coming steps: its
      // share of its face's stiffness still bounds the step.
      if (remaining < contact_reach_steps * bound) add_reachable_stiffness(f, p, *scratch.effects);
      const double shrink = 1.1 * (largest_travel + own.travel);
      for (int32_t k = 1; k <= slots; ++k) slot_distance(p, k) = static_cast<float>(slot_distance(p, k) - shrink);
      continue;
    }
    if (first_candidate(p) == 0) {
      budget(p) = remaining;
      if (device_slots) ia[ip_csup_master + p - 1] = 0;
      continue;
    }
    budget(p) = 1e20f;
    examine_point(own, p, previous, scratch);
  }
}

// The faces of block b (0-based), their effects into the block's record.
void search_blocks(int32_t b, double bound, double largest_travel, SearchScratch& scratch) {
  ContactStepEffects& effects = block_effects[b];
  effects.clear();
  scratch.effects = &effects;
  const int32_t last = std::min(n_contact_faces, (b + 1) * faces_per_block);
  for (int32_t f = b * faces_per_block + 1; f <= last; ++f) search_face_points(f, bound, largest_travel, scratch);
}

}  // namespace

namespace {

// At the start of the run a point's master is a contact face (initial
// contact): with the device's slots it becomes the first slot that holds
// that face, or none.
void masters_to_slots() {
  const int32_t slots = listed_slots();
  for (int32_t p = 1; p <= n_contact_points; ++p) {
    int32_t& master = ia[ip_csup_master + p - 1];
    if (master == 0) continue;
    int32_t found = 0;
    for (int32_t k = 1; k <= slots && found == 0; ++k)
      if (slot_face(p, k) == master) found = k;
    master = found;
  }
}

void point_search(int32_t team, bool age_first, bool device) {
  device_slots = device;
  timer_start(timer_contact_search);
  const double bound = contact_motion_bound;
  const int32_t blocks = (n_contact_faces + faces_per_block - 1) / faces_per_block;
  if (static_cast<int32_t>(block_effects.size()) < blocks) block_effects.resize(blocks);
  const int32_t threads = team > 1 ? std::min(team, team_size(n_contact_points, search_ns_per_point)) : 1;
  effects_in_order.reset(blocks);
  blocks_to_book = blocks;
  int64_t evaluations = 0;
  double largest_travel = 0.0;
  const EvaluationContext& seed = contact_search_context_seed();
  // One team region for the whole search: the ageing, the resets and the
  // face travel, the points, the effects in face order and the step's
  // results, with a barrier between the stages where a team of its own
  // for each would wake the threads again.
#pragma omp parallel num_threads(threads) if (threads > 1) reduction(+ : evaluations)
  {
    if (age_first) age_contact_history_shared();
    reset_step_results_shared();
    face_displacements_shared(largest_travel);
#pragma omp barrier
    if (device) {
      // The device's slots, points, normals and heights of this step.
#pragma omp single
      {
        gpu_contact_sync();
        if (sim_time == 0.0) masters_to_slots();
      }
    }
    {
      // Each thread of a team evaluates friction and wear functions in a
      // context of its own, started from the search's; a search on one
      // thread keeps the caller's.
      EvaluationContext own;
      std::optional<EvaluationContextScope> scope;
      if (omp_get_num_threads() > 1) scope.emplace(own, seed);
      SearchScratch& scratch = own_search_scratch;
      scratch.evaluations = 0;
#pragma omp for schedule(dynamic, 1)
      for (int32_t b = 0; b < blocks; ++b) {
        search_blocks(b, bound, largest_travel, scratch);
        effects_in_order.finish(b, blocks);
      }
      evaluations += scratch.evaluations;
    }
#pragma omp single
    effects_in_order.finish_all(blocks);
    finish_step_results_shared();
  }
  contact_search_work.pair_evaluations.fetch_add(evaluations, std::memory_order_relaxed);
  timer_stop(timer_contact_search);
}

}  // namespace

void contact_point_search_cpu(int32_t team, bool age_first) { point_search(team, age_first, false); }

void contact_point_search_gpu(int32_t team, bool age_first) { point_search(team, age_first, true); }

namespace {

// Displacement of the point a pair's side spreads its force over in the
// position update that has just run: its nodes' displacements weighted
// by the shape values.
void side_displacement(int32_t parent_face, int32_t count, const double* shape, double out[3]) {
  int32_t nodes[max_face_nodes];
  face_nodes(parent_face, nodes);
  out[0] = out[1] = out[2] = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    if (nodes[i] == 0) continue;
    const int64_t at = 3 * int64_t{nodes[i] - 1};
    for (int d = 0; d < 3; ++d) out[d] += shape[i] * (ra[ip_node_coord + at + d] - ra[ip_node_old_coord + at + d]);
  }
}

// Single-core cost of one pair's share, for the size of the team.
constexpr int64_t damping_ns_per_pair = 200;

}  // namespace

bool book_contact_damping_of_step() {
  const int32_t blocks = std::min(blocks_to_book, static_cast<int32_t>(block_effects.size()));
  blocks_to_book = 0;
  int64_t pairs = 0;
  for (int32_t b = 0; b < blocks; ++b) pairs += static_cast<int64_t>(block_effects[b].pairs.size());
  // Each pair's share into its record (the team), then the shares into the
  // definitions' totals in block and pair order (one thread): the same sums
  // on any team.
  const int32_t team = team_size(pairs, damping_ns_per_pair);
  // The velocity update turns the force at t into the kick of its own
  // step, (dt_old + dt) / 2: half a step in the first step of a run. The
  // step-centred kinetic energy sees the force along that share of the
  // step's displacement.
  const double half = time_step > 0.0 ? 0.5 * velocity_time_step / time_step : 0.5;
#pragma omp parallel for schedule(dynamic, 1) num_threads(team) if (team > 1)
  for (int32_t b = 0; b < blocks; ++b) {
    ContactStepEffects& effects = block_effects[b];
    for (ContactStepEffects::PairForce& pair : effects.pairs) {
      const double* f = pair.damping_force;
      const double* s = pair.spring_force;
      const double* shape = &effects.shapes[pair.first_shape];
      double own[3], other[3];
      side_displacement(pair.parent_face, pair.nodes_face, shape, own);
      side_displacement(pair.parent_candidate, pair.nodes_candidate, shape + pair.nodes_face, other);
      double relative[3];
      for (int i = 0; i < 3; ++i) relative[i] = own[i] - other[i];
      pair.damping_work = half * (f[0] * relative[0] + f[1] * relative[1] + f[2] * relative[2]);
      pair.spring_work = half * (s[0] * relative[0] + s[1] * relative[1] + s[2] * relative[2]);
    }
  }
  for (int32_t b = 0; b < blocks; ++b)
    for (const ContactStepEffects::PairForce& pair : block_effects[b].pairs) {
      contact_rdat(pair.definition, contact_rword::damping_work) += pair.damping_work;
      contact_rdat(pair.definition, contact_rword::spring_work) += pair.spring_work;
      contact_rdat(pair.definition, contact_rword::elastic_energy) += pair.spring_work;
    }
  return pairs > 0;
}
