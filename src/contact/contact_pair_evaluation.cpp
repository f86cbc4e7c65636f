/*
 * Tests one contact point against one candidate face and turns the outcome into forces, energies
 * and time step data. The evaluation filters the pair by normals and shared nodes, projects the
 * point, computes normal, damping and friction forces, and appends them to a ContactStepEffects.
 * The apply functions later walk those lists and add them to the nodal arrays and the definition
 * records, which keeps shared sums out of the evaluation. State belonging to the point itself,
 * such as penetration, offset, closest distance and friction spring, is updated in place during
 * the evaluation. Element data for the search has to be held beforehand by
 * hold_contact_element_steps.
 */
#include "contact/contact_pair_evaluation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "contact/contact_face_geometry.h"
#include "contact/contact_projection.h"
#include "model/parts/part_tables.h"
#include "state/contact_state.h"
#include "contact/contact_update.h"
#include "database/element_families.h"
#include "database/face_queries.h"
#include "database/model_counts.h"
#include "geometry_update/time_step_control.h"
#include "database/history_access.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "model/run_controls.h"
#include "numerics/curves/curve_table.h"
#include "platform/thread_teams.h"
#include "state/expression_state.h"
#include "maths/face_shape.h"
#include "database/element_topology.h"
#include "maths/vector_routines.h"
#include "state/run_control.h"

namespace {

// Element data of the contact faces that the search reads while the
// element phases run beside it, held by the main thread before the search
// starts (hold_contact_element_steps), per contact face from index 1: the
// stable step of the face's solid element, and in the first step of a run
// the element's volume (for the initial penetrations).
std::vector<double> held_element_steps;
// Filled only at time zero. While it is empty, the index test in record_initial_penetration turns
// every request away.
std::vector<double> held_element_volumes;

inline int32_t corner(int32_t face, int k) { return ia[ip_csup_conn + 3 * int64_t{face - 1} + k]; }
inline int32_t parent(int32_t face) { return ia[ip_csup_face + face - 1]; }
inline void normal_of(int32_t face, double n[3]) {
  for (int d = 0; d < 3; ++d) n[d] = contact_face_word(ip_csup_norm, face, d + 1);
}

// Half the area of the parent face of a contact face.
inline double half_parent_area(int32_t face) { return 0.5 * ra[ip_face_area + parent(face) - 1]; }

// Contact mass per unit area and density: the face's thickness share.
double face_thickness(int32_t face, double half_area) {
  // The dens entry acts as a mass here: mass 8, density 2 and half area 2 give a thickness of 2.
  // The part number may be negative, so its magnitude selects the density.
  return sa[ip_csup_dens + face - 1] / (part_density(std::abs(ia[ip_csup_part + face - 1])) * half_area);
}

// A 0 marks an unused node slot, and two such slots must not count as a common node.
bool faces_share_node(const int32_t* a, int32_t na, const int32_t* b, int32_t nb) {
  for (int32_t i = 0; i < na; ++i)
    for (int32_t j = 0; j < nb; ++j)
      if (a[i] != 0 && a[i] == b[j]) return true;
  return false;
}

void fill_projection_face(int32_t c, ProjectionFace& face) {
  for (int k = 0; k < 3; ++k) {
    const int64_t frame = k == 0 ? ip_csup_h1 : k == 1 ? ip_csup_h2 : ip_csup_h3;
    for (int w = 0; w < 4; ++w) face.frame[k][w] = contact_face_word(frame, c, w + 1);
    const double* x = &ra[ip_node_coord + 3 * int64_t{corner(c, k) - 1}];
    for (int d = 0; d < 3; ++d) face.corner[k][d] = x[d];
  }
  for (int w = 0; w < 6; ++w) face.parloc[w] = sa[ip_csup_parloc + 6 * int64_t{c - 1} + w];
  const int32_t pf = parent(c);
  face.face_type = face_type(pf);
  // The face holds pointers into the coordinate buffers, not copies, so it is valid only while
  // both buffers keep their place and contents.
  face.nodes = &ra[current_face_buffer() + 48 * int64_t{pf - 1}];
  face.nodes_old = &ra[previous_face_buffer() + 48 * int64_t{pf - 1}];
  normal_of(c, face.normal);
}

void record_node_penetration(int32_t node, double g, const double direction[3]) {
  float* record = &sa[ip_csup_npene + 5 * int64_t{node - 1}];
  // Only a greater depth replaces the record, so among equal depths the first one applied keeps
  // its direction. Word 1 of the record is left untouched.
  if (record[0] >= g) return;
  record[0] = static_cast<float>(g);
  for (int d = 0; d < 3; ++d) record[2 + d] = static_cast<float>(direction[d]);
}

void shape_values_at(int32_t type, const double* local, double values[16]) {
  // Odd type codes are triangles and even ones quadrilaterals.
  if (type % 2 == 1) {
    face_shape_values_tri(values, local, type);
  } else {
    face_shape_values_quad(values, local, type);
  }
}

// The contact variables of the function language, in the calling thread's
// context.
void set_contact_variables(int32_t f, double pressure, const double v[3], double sliding_speed) {
  // Has to run before a friction or wear function is evaluated in the same thread, because the
  // function reads these cells. The position handed over is the centroid of the triangle's
  // corners, now and at the start, not the contact point itself.
  EvaluationContext& context = evaluation_context();
  context.cell[cell_p] = pressure;
  context.cell[cell_vx] = v[0];
  context.cell[cell_vy] = v[1];
  context.cell[cell_vz] = v[2];
  context.cell[cell_vtang] = sliding_speed;
  double now[3] = {0.0, 0.0, 0.0}, initial[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < 3; ++k)
    for (int d = 0; d < 3; ++d) {
      now[d] += ra[ip_node_coord + 3 * int64_t{corner(f, k) - 1} + d] / 3.0;
      initial[d] += ra[ip_node_ini_coord + 3 * int64_t{corner(f, k) - 1} + d] / 3.0;
    }
  context.cell[cell_x] = now[0];
  context.cell[cell_y] = now[1];
  context.cell[cell_z] = now[2];
  context.cell[cell_X] = initial[0];
  context.cell[cell_Y] = initial[1];
  context.cell[cell_Z] = initial[2];
}

// A point found behind face c at time zero deeper than it can be caught is
// an initial penetration when it lies within the depth of c's element
// (its volume over the area of c's parent face); deeper, it lies beyond
// the body rather than in it.
void record_initial_penetration(int32_t d, int32_t p, int32_t f, int32_t c, double depth,
                                ContactStepEffects& effects) {
  if (c < 1 || static_cast<size_t>(c) >= held_element_volumes.size()) return;
  const double volume = held_element_volumes[static_cast<size_t>(c)];
  // Written as a negated comparison so that a NaN is turned away too.
  if (!(volume > 0.0)) return;
  const double area = ra[ip_face_area + parent(c) - 1];
  // Volume 8 over area 4 gives an element depth of 2: a point at depth 1.5 is recorded, one at 2
  // or deeper is not.
  if (!(area > 0.0) || !(depth < volume / area)) return;
  effects.initial.push_back({d, p, f, c, depth});
}

void mass_scaling_demand(int32_t face, double step, double weight, int32_t definition) {
  const double limit = min_time_step;
  // A step at or above the limit asks for nothing, which includes the 1e20 of a pair without a
  // computed step.
  if (!(step < limit)) return;
  // Relative shortfall of the step, squared below. With limit 2 and weight 3, a step of 1 gives e
  // = 1 and a demand of 3, and a step of 0.5 gives e = 3 and a demand of 27. The face keeps its
  // largest demand and the definition that caused it.
  const double e = (limit - step) / step;
  float* demand = &sa[ip_csup_mscale + 2 * int64_t{face - 1}];
  if (weight * e * e > demand[0]) {
    demand[0] = static_cast<float>(weight * e * e);
    demand[1] = static_cast<float>(definition);
  }
}

}  // namespace

namespace {

// The stable step of the element behind a contact face, 0 where the face
// has no solid element.
double face_element_step(int32_t face) {
  const int32_t e = ia[ip_csup_element + 2 * int64_t{face - 1}];
  const int32_t t = ia[ip_csup_element + 2 * int64_t{face - 1} + 1];
  // The family is tested first, so the element count is looked up only for solid families.
  if (!is_solid_family(t) || e < 1 || e > element_count[t]) return 0.0;
  return element_stable_step(e, t);
}

double combined_step(double contact_step, double element) {
  // No element step yet (the sizes of the first step follow the contact
  // search) or none at all (rigid, failed).
  if (!(element > 0.0 && element < 1e20)) return contact_step;
  // Adds the squared frequencies, so the result is shorter than either step: 3 and 4 combine to 1
  // / sqrt(1/9 + 1/16) = 2.4.
  return 1.0 / std::sqrt(1.0 / (contact_step * contact_step) + 1.0 / (element * element));
}

// The volume of the solid element behind a contact face, 0 where the face
// has none.
double face_element_volume(int32_t face) {
  const int32_t e = ia[ip_csup_element + 2 * int64_t{face - 1}];
  const int32_t t = ia[ip_csup_element + 2 * int64_t{face - 1} + 1];
  if (!is_solid_family(t) || e < 1 || e > element_count[t]) return 0.0;
  double volume = 0.0;
  const int32_t points = points_per_element[t];
  // Sums the volumes of the element's integration points, which lie next to each other in the
  // segment.
  for (int32_t k = 0; k < points; ++k) volume += ra[*family_segments[t].volume + int64_t{e - 1} * points + k];
  return volume;
}

// Single-core cost of one face's held value (the element's stable step:
// its material words, a division and square roots), for the team.
constexpr int64_t hold_ns_per_face = 25;

// Fills held[1 .. faces] with value(face) and the rest with 0; grows with
// the faces and is never shrunk, so the steps allocate nothing. Each face's
// value is its own, so the team gives the same values as one thread.
template <class Value>
void hold_per_face(std::vector<double>& held, int32_t faces, Value value) {
  const size_t size = static_cast<size_t>(faces) + 1;
  if (held.size() < size) held.resize(size);
  held[0] = 0.0;
  // Fetched after the resize, which may move the storage.
  double* out = held.data();
  const int32_t team = team_size(faces, hold_ns_per_face);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t f = 1; f <= faces; ++f) out[f] = value(f);
  // Clears what an earlier call with more faces left behind, so that a stale value is never read
  // for a higher index.
  std::fill(held.begin() + faces + 1, held.end(), 0.0);
}

}  // namespace

// Reads the element data as they stand now; while the element phases are running, use
// with_held_element_step instead.
double with_element_step(int32_t face, double contact_step) {
  return combined_step(contact_step, face_element_step(face));
}

double with_held_element_step(int32_t face, double contact_step) {
  // A face outside the held range has no element step to combine, so the contact step comes back
  // unchanged.
  if (face < 1 || static_cast<size_t>(face) >= held_element_steps.size()) return contact_step;
  return combined_step(contact_step, held_element_steps[static_cast<size_t>(face)]);
}

void hold_contact_element_steps() {
  hold_per_face(held_element_steps, n_contact_faces, face_element_step);
  // Only the search of a run's first step looks for initial penetrations.
  if (sim_time == 0.0) hold_per_face(held_element_volumes, n_contact_faces, face_element_volume);
}

double contact_face_mass_factor(int32_t face) {
  const int32_t e = ia[ip_csup_element + 2 * int64_t{face - 1}];
  const int32_t t = ia[ip_csup_element + 2 * int64_t{face - 1} + 1];
  // Mass scaling below 1 counts as 1. A scale of 4 with an sms factor of 3 gives 4 * sqrt(1 + 3) =
  // 8.
  return std::max(1.0, element_mass_scale(e, t)) * std::sqrt(1.0 + element_sms_factor(e, t));
}

// Adds to arrays shared by all pairs without any locking, so two calls must not overlap. Many sums
// are in single precision, and their last digits depend on the order of the lists.
void apply_contact_step_sums(const ContactStepEffects& effects) {
  for (const ContactStepEffects::FaceStiffness& share : effects.stiffness) {
    // Word 0 gathers stiffness times area; word 1 simply keeps the definition of the last share
    // applied.
    float* sums = &sa[ip_csup_dt + 2 * int64_t{share.face - 1}];
    sums[0] = static_cast<float>(sums[0] + share.stiffness_area);
    sums[1] = static_cast<float>(share.definition);
  }
  initial_contact_penetrations.insert(initial_contact_penetrations.end(), effects.initial.begin(),
                                      effects.initial.end());
  const double dt = time_step;
  for (const ContactStepEffects::PairForce& pair : effects.pairs) {
    const int32_t d = pair.definition, f = pair.face, c = pair.candidate;
    // Magnitudes are added, so opposite forces do not cancel: components 5 and -3 count as 8.
    for (int i = 0; i < 3; ++i) contact_rdat(d, contact_rword::force + i) += std::abs(pair.force[i]);
    // The normal spring's work is booked twice on purpose of the record layout: within the elastic
    // energy and again in a word of its own.
    contact_rdat(d, contact_rword::elastic_energy) += pair.elastic_energy + pair.spring_work;
    contact_rdat(d, contact_rword::spring_work) += pair.spring_work;
    contact_rdat(d, contact_rword::step_friction_work) += pair.friction_work;
    contact_rdat(d, contact_rword::step_damping_work) += pair.damping_work;
    double& deepest = contact_rdat(d, contact_rword::max_penetration);
    if (pair.pene > deepest) {
      deepest = pair.pene;
      // The node reported is the first corner of the point's triangle, whichever corner lies
      // nearest to the point.
      contact_idat(d, contact_iword::deepest_node) = node_i2u(corner(f, 0));
    }
    double& largest_offset = contact_rdat(d, contact_rword::largest_offset);
    largest_offset = std::max(largest_offset, static_cast<double>(pair.offset));
    for (int32_t face : {f, c}) {
      // A part number of 0 or below is passed over, as it cannot index the part table.
      const int32_t part = ia[ip_csup_part + face - 1];
      if (part > 0) ra[ip_part_rdata + int64_t{part_rdata_width} * (part - 1) + part_slot_in_contact - 1] = 1.0;
    }
    // The force pulls the nodes of the point's face and pushes those of the
    // candidate's.
    const double* shape = &effects.shapes[pair.first_shape];
    // The shape values of both sides lie in one block, those of the point's face first. Each count
    // has to equal the number of values stored for that side.
    for (int32_t side = 0; side < 2; ++side) {
      int32_t nodes[max_face_nodes];
      face_nodes(parent(side == 0 ? f : c), nodes);
      const int32_t count = side == 0 ? pair.nodes_face : pair.nodes_candidate;
      const bool worn = side == 0 ? pair.worn_face : pair.worn_candidate;
      const double wear = side == 0 ? pair.wear_face : pair.wear_candidate;
      for (int32_t i = 0; i < count; ++i) {
        const int32_t node = nodes[i];
        if (node == 0) continue;
        float* nodal = &sa[ip_csup_force + 3 * int64_t{node - 1}];
        for (int j = 0; j < 3; ++j)
          nodal[j] = static_cast<float>(side == 0 ? nodal[j] - shape[i] * pair.force[j]
                                                  : nodal[j] + shape[i] * pair.force[j]);
        // These two arrays gather nodal forces, not forces per area.
        sa[ip_csup_pressure + node - 1] += static_cast<float>(shape[i] * pair.normal_force);
        sa[ip_csup_friction + node - 1] += static_cast<float>(shape[i] * pair.friction_force);
        // The wear value times the step and the point's weighted area, shared out by the shape
        // values like the forces.
        if (worn) sa[ip_cont_wear + node - 1] += static_cast<float>(shape[i] * wear * dt * pair.w_f * pair.a_p);
      }
      // Moves on to the candidate's values: with 4 nodes on the first side and 3 on the second,
      // these are entries 4 to 6 of the block.
      shape += count;
    }
    // The demand is kept per parent face, so all triangles cut from one face compete for the same
    // entry.
    mass_scaling_demand(parent(f), pair.step_face, pair.weight, d);
    mass_scaling_demand(parent(c), pair.step_candidate, pair.weight, d);
  }
}

void apply_contact_penetration_records(const ContactStepEffects& effects) {
  for (const ContactStepEffects::PairForce& pair : effects.pairs) {
    // The two sides get opposite directions, and all three corners of a triangle are offered the
    // same depth.
    const double inward[3] = {-pair.normal[0], -pair.normal[1], -pair.normal[2]};
    for (int i = 0; i < 3; ++i) record_node_penetration(corner(pair.face, i), pair.g, inward);
    for (int i = 0; i < 3; ++i) record_node_penetration(corner(pair.candidate, i), pair.g, pair.normal);
  }
}

void apply_contact_step_effects(const ContactStepEffects& effects) {
  apply_contact_penetration_records(effects);
  apply_contact_step_sums(effects);
}

// Returns c when the projection reports contact and 0 otherwise. A pair turned away early leaves
// distance at 0, so a distance of 0 alone does not mean touching. A null device selects the
// ordinary projection. Two evaluations of the same point must not overlap, because they write the
// same point state.
int32_t evaluate_contact_pair(const ContactParameters& parameters, int32_t p, int32_t f, int32_t c,
                              const int32_t edge_nodes[4], double previous_penetration, double& distance,
                              ContactStepEffects& effects, const DeviceSlot* device) {
  distance = 0.0;
  const int32_t d = parameters.definition;
  const int32_t face_f = parent(f), face_c = parent(c);
  const double area_f = half_parent_area(f), area_c = half_parent_area(c);
  double k = parameters.stiffness, kt = parameters.tangential_stiffness;
  // When the point's face is the larger one, the stiffness is reduced so that area_f * k equals
  // the given stiffness times the smaller area. Areas 4 and 1 leave a quarter of k.
  if (area_f > area_c) {
    k *= area_c / area_f;
    kt *= area_c / area_f;
  }
  double n_f[3], n_c[3];
  normal_of(f, n_f);
  normal_of(c, n_c);
  const double a = dot3(n_f, n_c);
  // Surfaces in contact face each other, so a positive product of the normals rules the pair out.
  if (a > 0.0) return 0;
  // Nearly perpendicular faces need a further test. With an edge cosine of 0.2, a = -0.1 comes in
  // here and a = -0.5 does not; a pair whose device slot has previous_master set skips the test.
  if (a > -parameters.edge_cosine && !(device != nullptr && device->previous_master)) {
    if (parameters.edge_flag == 0) return 0;
    for (int i = 0; i < 4; ++i) {
      const int32_t node = edge_nodes[i];
      // Only edge nodes that are also corners of the point's triangle count. One whose nodal
      // normal does not clearly oppose the candidate rejects the pair.
      if (node == 0 || (node != corner(f, 0) && node != corner(f, 1) && node != corner(f, 2))) continue;
      const double* nn = &ra[ip_node_norm + 3 * int64_t{node - 1}];
      if (dot3(nn, n_c) > -0.1) return 0;
    }
  }
  int32_t nodes_f[max_face_nodes], nodes_c[max_face_nodes];
  face_nodes(face_f, nodes_f);
  face_nodes(face_c, nodes_c);
  const int32_t type_f = face_type(face_f), type_c = face_type(face_c);
  const int32_t count_f = face_type_node_count(type_f), count_c = face_type_node_count(type_c);
  bool shared = face_f == face_c;
  if (!shared && faces_share_node(nodes_f, count_f, nodes_c, count_c)) {
    // Neighbours with a common node are admitted only when folded towards each other, with at
    // least 120 degrees between their normals (cosine -0.5). They then count as shared, which
    // denies them any initial allowance.
    if (a > -0.5) return 0;
    shared = true;
  }

  const double dens_f = sa[ip_csup_dens + f - 1], dens_c = sa[ip_csup_dens + c - 1];
  const double thickness_f = face_thickness(f, area_f);
  ProjectionPoint point;
  // An allowance exists only at time zero and between separate faces. A given maximum takes
  // precedence; otherwise thickness 10 with directly opposed normals (a = -1) allows 4.
  point.initial_allowance = (sim_time != 0.0 || shared) ? 0.0
                            : parameters.max_initial_penetration != 0.0
                                ? parameters.max_initial_penetration
                                : std::abs(a) * 0.4 * thickness_f;
  // Number of contact points on face f, from the difference of neighbouring pointers.
  const int32_t m = ia[ip_csup_ptr_pene + f] - ia[ip_csup_ptr_pene + f - 1];
  point.size = contact_point_size_factor(m) *
               (device != nullptr ? static_cast<double>(sa[ip_csup_slide + f - 1])
                                  : std::max({contact_face_word(ip_csup_h1, f, 4), contact_face_word(ip_csup_h2, f, 4),
                                              contact_face_word(ip_csup_h3, f, 4)}));
  point.half_thickness = 0.5 * thickness_f;
  const double* x = &ra[current_point_buffer() + 3 * int64_t{p - 1}];
  const double* x_old = &ra[previous_point_buffer() + 3 * int64_t{p - 1}];
  for (int i = 0; i < 3; ++i) {
    point.x[i] = x[i];
    point.x_old[i] = x_old[i];
    point.edge[i] = ia[ip_csup_edge + 3 * int64_t{f - 1} + i];
  }
  point.previous_penetration = previous_penetration;
  point.normal_dot = a;
  point.shared = shared;
  point.curvature_f = sa[ip_csup_crv + f - 1];
  point.curvature_c = sa[ip_csup_crv + c - 1];
  point.initial_offset = parameters.initial_penetration_offset;
  ProjectionFace candidate;
  fill_projection_face(c, candidate);
  // References, so the projection overwrites the stored penetration and offset. The earlier
  // penetration therefore has to come in as an argument of its own.
  float& pene = sa[ip_csup_pene + p - 1];
  float& offset = sa[ip_csup_offset + p - 1];
  ProjectionResult projection;
  if (device != nullptr) {
    project_point_on_face_gpu(candidate, point, device->record, device->capture_extra, pene, offset, projection);
  } else {
    project_point_on_face(candidate, point, pene, offset, projection);
  }
  distance = projection.distance;
  if (projection.uncaught_depth > 0.0 && !shared) record_initial_penetration(d, p, f, c, projection.uncaught_depth, effects);
  // Running minimum over the candidates tried for this point; it is not reset here.
  float& closest = sa[ip_csup_dmin + 2 * int64_t{p - 1} + 1];
  closest = static_cast<float>(std::min(static_cast<double>(closest), distance));

  const double dt = time_step;
  double v[3];
  // The projection's relative displacement becomes a velocity, which requires a positive time
  // step.
  for (int i = 0; i < 3; ++i) v[i] = projection.u[i] / dt;
  const double q_p = ra[ip_csup_qw + p - 1];
  const double motion_bound = contact_motion_bound;
  double weight_f = 1.0, step_f = 1e20, step_c = 1e20;
  // Points that are merely near already contribute stiffness and a step, so the stability estimate
  // includes them before they touch. For the others 1e20 stands for no limit.
  if (distance < contact_reach_steps * motion_bound || projection.g_eff > 0.0) {
    weight_f = contact_face_mass_factor(f);
    const double weight_c = contact_face_mass_factor(c);
    // Square root of mass over stiffness: mass 4 with weight 1, area 2 and k = 0.5 gives a step of
    // 2. Both sides use area_f because the force acts over the area of the point's face.
    step_f = std::sqrt(dens_f * weight_f / (area_f * k));
    step_c = std::sqrt(weight_c * dens_c / (k * area_f));
    for (int32_t face : {f, c}) effects.stiffness.push_back({face, d, k * area_f * q_p});
  }
  // A captured point counts as lying on the face, whatever distance the projection measured.
  if (projection.capture == 1) {
    distance = 0.0;
    closest = 0.0f;
  }
  // A contact without effective penetration still returns its candidate, but adds no pair and
  // leaves the friction spring as it was.
  if (projection.contact == 0 || projection.g_eff == 0.0) return projection.contact == 1 ? c : 0;

  const double* n = projection.normal;
  const double g = projection.g;


  const double w_f = sa[ip_csup_wtri + 2 * int64_t{f - 1}];
  // The point's share of the area by its quadrature weight: area_f = 2 with q_p = 0.25 gives 0.5.
  const double a_p = area_f * q_p;
  const double a_min = std::min(area_f, area_c) * q_p;
  double shape_f[16] = {};
  shape_values_at(type_f, &ra[ip_csup_xi + 3 * int64_t{p - 1}], shape_f);
  const double normal_force = w_f * projection.g_eff * a_p * k;
  double force[3];
  // The vector is the force on the candidate; the apply step gives the point's face the opposite
  // one, along n.
  for (int i = 0; i < 3; ++i) force[i] = -normal_force * n[i];
  const double vn = dot3(v, n);
  double v_n[3], v_t[3];
  for (int i = 0; i < 3; ++i) {
    v_n[i] = vn * n[i];
    v_t[i] = v[i] - v_n[i];
  }
  double speed_n = 0.0, speed_t = 0.0;
  // From here on v_n and v_t are directions and the speeds hold their lengths. The direction of
  // v_n keeps the sign of the normal motion, so damping resists closing as well as opening.
  normalize3(v_n, speed_n);
  normalize3(v_t, speed_t);
  // The lighter side and the smaller area set the damping, so a heavy partner does not raise it.
  const double damping_force = speed_n * parameters.damping * std::sqrt(std::min(dens_f, dens_c) * a_min);
  for (int i = 0; i < 3; ++i) force[i] += damping_force * v_n[i];

  double mu = parameters.friction;
  if (parameters.friction_function != 0 || parameters.wear_own != 0 || parameters.wear_candidate != 0) {
    // Has to precede the curve evaluations here and further down, which read these values. The
    // pressure is the normal force per weighted area, which equals g_eff * k.
    set_contact_variables(f, normal_force / (w_f * a_p), v, speed_t);
    if (parameters.friction_function != 0) mu = load_curve_value(parameters.friction_function, normal_force / (w_f * a_p));
  }

  float* spring = &sa[ip_csup_fvec + 3 * int64_t{p - 1}];
  double friction_force = 0.0, stretch = 0.0, ratio = 1.0;
  if (mu > 0.0) {
    double s[3];
    // Trial stretch of the friction spring: what was stored plus this step's sliding.
    for (int i = 0; i < 3; ++i) s[i] = spring[i] + speed_t * dt * v_t[i];
    // The stored stretch belongs to an earlier normal. Removing its part along n puts it back into
    // the present tangent plane.
    const double sn = dot3(s, n);
    for (int i = 0; i < 3; ++i) s[i] -= sn * n[i];
    normalize3(s, stretch);
    friction_force = w_f * a_p * stretch * kt;
    // Sliding starts at the friction limit. With mu = 0.2, a normal force of 100 and a trial force
    // of 50, the force is cut to 20 and ratio = 0.4, so only 40 percent of the stretch is stored
    // for the next step.
    if (friction_force > mu * normal_force) {
      ratio = mu * normal_force / friction_force;
      friction_force = mu * normal_force;
    }
    for (int i = 0; i < 3; ++i) {
      force[i] += friction_force * s[i];
      spring[i] = static_cast<float>(ratio * stretch * s[i]);
    }
  }

  ContactStepEffects::PairForce pair;
  pair.definition = d;
  pair.face = f;
  pair.candidate = c;
  pair.nodes_face = count_f;
  pair.nodes_candidate = count_c;
  pair.worn_face = parameters.wear_own != 0;
  pair.worn_candidate = parameters.wear_candidate != 0;
  pair.pene = pene;
  pair.offset = offset;
  for (int i = 0; i < 3; ++i) pair.force[i] = force[i];
  pair.normal_force = normal_force;
  pair.friction_force = friction_force;
  pair.elastic_energy = 0.5 * ratio * friction_force * stretch;  // the friction spring's
  // The normal spring's energy is the work its force does along the
  // central differences' displacements: the force at t along half the last
  // step's relative displacement here, along half the step's own once the
  // nodes have moved (book_contact_damping_of_step). A spring stored at
  // the start of the run starts with its energy.
  pair.spring_work = sim_time == 0.0 ? 0.5 * (static_cast<double>(pene) - offset) * normal_force
                                     : -0.5 * normal_force * vn * dt;
  // Spring and damping parts are also kept separately, since the total force no longer tells them
  // apart.
  for (int i = 0; i < 3; ++i) pair.spring_force[i] = -normal_force * n[i];
  // Work of the part that slipped. Continuing the example with a stretch of 0.01, (1 - 0.4) * 20 *
  // 0.01 = 0.12 is dissipated and 0.5 * 0.4 * 20 * 0.01 = 0.04 stays elastic; without slip ratio
  // is 1 and this is 0.
  pair.friction_work = (1.0 - ratio) * friction_force * stretch;
  pair.damping_work = 0.5 * speed_n * damping_force * dt;
  for (int i = 0; i < 3; ++i) pair.damping_force[i] = damping_force * v_n[i];
  pair.parent_face = face_f;
  pair.parent_candidate = face_c;
  pair.step_face = step_f;
  pair.step_candidate = step_c;
  pair.weight = weight_f;
  pair.g = g;
  for (int i = 0; i < 3; ++i) pair.normal[i] = n[i];
  // The argument is a constant 0, so a wear function varies only through the contact variables set
  // above.
  pair.wear_face = parameters.wear_own != 0 ? load_curve_value(parameters.wear_own, 0.0) : 0.0;
  pair.wear_candidate = parameters.wear_candidate != 0 ? load_curve_value(parameters.wear_candidate, 0.0) : 0.0;
  pair.w_f = w_f;
  pair.a_p = a_p;
  // Kept as an index rather than a pointer, because the vector may move as it grows. It has to be
  // read before the two insertions, whose order, point's face first, is the one
  // apply_contact_step_sums relies on.
  pair.first_shape = static_cast<int64_t>(effects.shapes.size());
  effects.shapes.insert(effects.shapes.end(), shape_f, shape_f + count_f);
  effects.shapes.insert(effects.shapes.end(), projection.shape, projection.shape + count_c);
  effects.pairs.push_back(pair);
  return projection.contact == 1 ? c : 0;
}
