/*
 * Computes the node-to-face penalty contact of one interface for a step and settles the damping
 * work after the nodes have moved. The context seed and the share lists must be prepared before
 * the workers start. Each worker then looks for a master face per slave node, first by walking
 * from the last face, then through the bucket grid, and hands the hit to the response. Nodes
 * without a hit get a distance budget that lets later steps skip them. The tracked face, local
 * position, budget and grid persist in the work arrays between steps, and the damping shares wait
 * until they are booked.
 */
#include "contact/legacy_interface_step.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "state/contact_state.h"
#include "state/nodal_state.h"
#include "contact/legacy_contact_definitions.h"
#include "contact/legacy_contact_response.h"
#include "contact/legacy_edge_contact.h"
#include "contact/legacy_node_face_check.h"
#include "contact/node_bucket_grid.h"
#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "geometry_update/geometry_state.h"
#include "state/expression_state.h"
#include "state/run_control.h"
#include "state/step_state.h"

namespace {

// Taken from the shared evaluation context before the workers start; each worker builds its own
// context from it, so they do not evaluate in a common one.
EvaluationContext legacy_context_seed;

// The damping forces of each interface's contacts in the step, for the half
// of their work booked once the nodes have moved; each interface's thread
// fills its own list, which keeps its room from step to step.
std::vector<std::vector<LegacyDampingShare>> damping_shares;

// Bounds the walk for one node in one step; a node that has moved further across the surface is
// left to the bucket search.
constexpr int32_t max_walk_faces = 5;

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The face grid of interface i as kept in its record words.
struct FaceGrid {
  int32_t n[3] = {1, 1, 1};
  double origin[3] = {};
  double cell[3] = {1.0, 1.0, 1.0};
};

// Sorts the interface's master faces into buckets and writes the grid's shape to the record, where
// stored_grid finds it on the steps that do not rebuild.
FaceGrid rebuild_grid(int32_t i) {
  FaceGrid grid;
  const int32_t first_face = ia[ip_cont_ptr_mf + i - 1];
  const int32_t faces = ia[ip_cont_ptr_mf + i] - first_face;
  const int32_t first_node = ia[ip_cont_ptr_mn + i - 1];
  const int32_t nodes = ia[ip_cont_ptr_mn + i] - first_node;
  double cells[3], box[6];
  // The bucket starts need one entry more than there are faces, hence the extra i in their offset.
  // If interface 1 has 10 faces, its starts take places 0 to 10, and interface 2 with first face
  // 11 begins at 11 + 2 - 2 = 11.
  build_node_buckets(&ra[ip_node_coord], &ra[ip_node_velo], &ia[ip_face_1], &ia[ip_face_4], &ia[ip_face_5],
                     &ia[ip_face_ext], &ia[ip_node_ext], &ia[ip_node_free], &ra[ip_node_vabs], cells, box,
                     &ia[ip_cont_mnode + first_node - 1], &ia[ip_cont_mface],
                     &ia[ip_cont_mfbuk + 6 * int64_t{first_face - 1}],
                     &ia[ip_cont_buk + int64_t{bucket_members_per_face} * (first_face - 1)],
                     &ia[ip_cont_ptr_buk + first_face + i - 2], faces, nodes,
                     &ra[ip_cont_vmax + 2 * int64_t{first_face - 1}], first_face, grid.n[0], grid.n[1], grid.n[2],
                     grid.cell[0], grid.cell[1], grid.cell[2], grid.origin[0], grid.origin[1], grid.origin[2]);
  for (int d = 0; d < 3; ++d) {
    legacy_idata(i, legacy_iword::grid_cells + d) = grid.n[d];
    legacy_rdata(i, legacy_rword::grid_origin + d) = grid.origin[d];
    legacy_rdata(i, legacy_rword::cell_size + d) = grid.cell[d];
  }
  return grid;
}

// Reads back the grid of the last rebuild. A count below 1 or a cell size that is not positive
// becomes 1, so that the divisions and bucket numbers computed from it stay valid.
FaceGrid stored_grid(int32_t i) {
  FaceGrid grid;
  for (int d = 0; d < 3; ++d) {
    grid.n[d] = std::max(1, legacy_idata(i, legacy_iword::grid_cells + d));
    grid.origin[d] = legacy_rdata(i, legacy_rword::grid_origin + d);
    grid.cell[d] = legacy_rdata(i, legacy_rword::cell_size + d) > 0.0
                       ? legacy_rdata(i, legacy_rword::cell_size + d)
                       : 1.0;
  }
  return grid;
}

// One-based cell of a coordinate, with points outside the grid put into the border cells. With
// origin 0, cell 2 and n = 4, x = 5 gives 3, x = -1 gives 1 and x = 9 gives 4. The limits are
// applied before the cast, since a huge value would not fit an int32_t, and the negated test also
// sends a NaN to cell 1.
int32_t clamp_cell(double x, double origin, double cell, int32_t n) {
  const double k = std::floor((x - origin) / cell) + 1.0;
  if (!(k >= 1.0)) return 1;
  if (k > n) return n;
  return static_cast<int32_t>(k);
}

// Collects the nodes of face f (reversed when it is used reversed); returns
// its type.
int32_t collect_face(int32_t f, int32_t nodes[max_face_nodes], bool reverse) {
  face_nodes(f, nodes);
  const int32_t type = ia[face_record(f) + 4];
  if (reverse && ia[ip_face_ext + f - 1] == -1) reverse_face_nodes(nodes, type);
  return type;
}

// Relative speed of face f against velocity v, from its velocity bounds.
double face_relative_speed(int32_t f, const double v[3]) {
  const float* bounds = &sa[ip_face_velo + 6 * int64_t{f - 1}];
  float r2 = 0.0f;
  // The farther of the two bounds counts on each axis, which makes the result an upper estimate.
  // With bounds -1 and 3 and v = 2 the axis contributes 3, not 1.
  for (int d = 0; d < 3; ++d) {
    const float lo = std::fabs(bounds[d] - static_cast<float>(v[d]));
    const float hi = std::fabs(bounds[3 + d] - static_cast<float>(v[d]));
    const float r = std::max(lo, hi);
    r2 += r * r;
  }
  return std::sqrt(r2);
}

// The hit of either the walk or the search, copied out because the check itself lives inside the
// loops.
struct Contact {
  int32_t position = 0;  // master position
  LegacyFaceCheck check;
};

}  // namespace

// Has to run before the workers: growing the outer vector moves the lists, while a running step
// holds a pointer to its own. The vector does not shrink when there are fewer interfaces.
void seed_legacy_contact_context() {
  legacy_context_seed = shared_evaluation_context;
  if (damping_shares.size() < static_cast<size_t>(legacy_contact_count)) damping_shares.resize(legacy_contact_count);
}

// Adds the second part of the damping and spring work, using the displacement the step really
// produced, so it belongs after the coordinate update and before the next step clears the lists.
// Returns true when an interface had shares, even if their work sums to zero.
bool book_legacy_damping_of_step() {
  bool booked = false;
  // The share of the step's displacement the velocity update's kick covers:
  // half, a quarter in a run's first step (a half step).
  const double half = time_step > 0.0 ? 0.5 * velocity_time_step / time_step : 0.5;
  const int32_t interfaces = std::min(legacy_contact_count, static_cast<int32_t>(damping_shares.size()));
  for (int32_t i = 1; i <= interfaces; ++i) {
    std::vector<LegacyDampingShare>& shares = damping_shares[static_cast<size_t>(i - 1)];
    double work = 0.0, spring = 0.0;
    for (const LegacyDampingShare& share : shares) {
      const double* x = &ra[ip_node_coord + 3 * int64_t{share.slave - 1}];
      const double* x0 = &ra[ip_node_old_coord + 3 * int64_t{share.slave - 1}];
      // Motion of the slave node relative to the contact point, whose motion is the weighted sum
      // over the face nodes. A slave moving 0.3 against two nodes of weight 0.5 that move 0.1 and
      // 0.2 gives 0.3 - 0.05 - 0.1 = 0.15.
      double relative[3] = {x[0] - x0[0], x[1] - x0[1], x[2] - x0[2]};
      for (int32_t q = 0; q < share.count; ++q) {
        const double* y = &ra[ip_node_coord + 3 * int64_t{share.nodes[q] - 1}];
        const double* y0 = &ra[ip_node_old_coord + 3 * int64_t{share.nodes[q] - 1}];
        for (int d = 0; d < 3; ++d) relative[d] -= share.weights[q] * (y[d] - y0[d]);
      }
      work += half * dot(share.force, relative);
      spring += half * dot(share.spring, relative);
    }
    booked = booked || !shares.empty();
    // Emptying the list keeps a second call from booking the same work twice.
    shares.clear();
    legacy_rdata(i, legacy_rword::spring_work) += spring;
    // The elastic energy word contains the spring work, so both words must grow by the same
    // amount.
    legacy_rdata(i, legacy_rword::elastic_energy) += spring;
    if (work == 0.0) continue;
    legacy_rdata(i, legacy_rword::damping_work) += work;
    booked = true;
  }
  return booked;
}

// The order of the two contact calls matters: the node-to-face step zeroes the force slice and
// overwrites the force sums in the record, and the edge contact then adds to both. The mass slice
// is cleared here, not in the step.
void legacy_contact_thread_body(int32_t interface_number) {
  EvaluationContext own;
  EvaluationContextScope scope(own, legacy_context_seed);
  const int64_t n = n_nodes;
  std::fill_n(&ra[ip_node_cmass + (interface_number - 1) * n], n, 0.0);
  legacy_interface_step(interface_number);
  legacy_edge_contact(interface_number);
}

// Works on slices of nn nodes that belong to interface i, gathers sums in the state and copies
// them to the record at the end. Slave nodes are handled one by one: skip by budget, walk, search,
// then response.
void legacy_interface_step(int32_t i) {
  const int64_t nn = n_nodes;
  LegacyInterfaceStepState s;
  s.force = &ra[ip_node_cforce + 3 * (i - 1) * nn];
  s.mass = &ra[ip_node_cmass + (i - 1) * nn];
  s.pressure = &sa[ip_cont_pressure + (i - 1) * nn];
  s.friction_force = &sa[ip_cont_friction + (i - 1) * nn];
  s.friction_work = &sa[ip_cont_fricenrg + (i - 1) * nn];
  // Without active wear the pointer stays at the start of the array instead of being moved to a
  // slice of this interface.
  s.wear = wear_active == 1 ? &sa[ip_cont_wear + (i - 1) * nn] : &sa[ip_cont_wear];
  s.penalty = legacy_rdata(i, legacy_rword::stiffness);
  s.friction = legacy_rdata(i, legacy_rword::friction);
  s.damping = legacy_rdata(i, legacy_rword::damping);
  // The work totals continue from the record and are written back below, so they accumulate over
  // the run.
  s.friction_total = legacy_rdata(i, legacy_rword::friction_work);
  s.damping_total = legacy_rdata(i, legacy_rword::damping_work);
  s.spring_total = legacy_rdata(i, legacy_rword::spring_work);
  if (static_cast<size_t>(i) <= damping_shares.size()) {
    s.damping_shares = &damping_shares[static_cast<size_t>(i - 1)];
    s.damping_shares->clear();
  }
  s.wear_slave = legacy_idata(i, legacy_iword::wear_function_1);
  s.wear_master = legacy_idata(i, legacy_iword::wear_function_2);
  // The friction function was resolved at set-up (word 17).
  if (s.friction <= -1.0) s.friction_curve = legacy_idata(i, legacy_iword::friction_function);
  const double offset = legacy_rdata(i, legacy_rword::initial_offset),
               max_initial = legacy_rdata(i, legacy_rword::max_initial_penetration);
  const int32_t merged_switch = legacy_idata(i, legacy_iword::merged_nodes),
                eroding = legacy_idata(i, legacy_iword::eroding);
  std::fill_n(s.pressure, nn, 0.0f);
  std::fill_n(s.friction_force, nn, 0.0f);
  // A positive penalty is a factor still to be divided by the squared step: 0.1 with a step of
  // 0.001 becomes 1e5. The larger of the two steps gives the softer contact. A negative penalty
  // keeps its value, and its damping is not scaled either.
  if (s.penalty > 0.0) {
    const double dt = std::max(time_step, time_step_envelope);
    s.penalty /= dt * dt;
    s.damping /= dt;
  }
  // Cleared before the activity test, so an interface outside its active time leaves zero forces
  // instead of those of the last step.
  std::fill_n(s.force, 3 * nn, 0.0);

  const bool idle = sim_time < legacy_rdata(i, legacy_rword::activation) ||
                    sim_time > legacy_rdata(i, legacy_rword::deactivation);
  const int32_t first_slave = ia[ip_cont_ptr_sn + i - 1], end_slave = ia[ip_cont_ptr_sn + i];
  const int32_t first_face = ia[ip_cont_ptr_mf + i - 1], end_face = ia[ip_cont_ptr_mf + i];
  if (!idle && end_face > first_face) {
    // Between rebuilds the bucket lists and the stored grid must stay a matching pair; the stored
    // one is used on two steps out of three unless a surface rebuild forces a new sort.
    const FaceGrid grid = (surface_rebuild_state != 0 || step_count % 3 == 0) ? rebuild_grid(i) : stored_grid(i);
    const int32_t bucket_start = first_face + i - 1;  // 1-based entry of the start array
    for (int32_t j = first_slave; j < end_slave; ++j) {
      const int32_t node = ia[ip_cont_snode + j - 1];
      if (ia[ip_node_free + node - 1] == 1 && free_node_contact == 0) continue;
      const double* x = &ra[ip_node_coord + 3 * int64_t{node - 1}];
      int32_t home[3];
      for (int d = 0; d < 3; ++d) home[d] = clamp_cell(x[d], grid.origin[d], grid.cell[d], grid.n[d]);
      const int32_t bucket = home[0] + grid.n[0] * ((home[1] - 1) + grid.n[1] * (home[2] - 1));
      const double margin = ra[ip_cont_vmax + 2 * int64_t{first_face - 1 + bucket - 1}];
      // Distance the node and the faces of its bucket may close in this step, with ten percent to
      // spare. Speeds 10 and 5 with a step of 0.001 give 0.0165.
      const double reach = 1.1 * time_step * (ra[ip_node_vabs + node - 1] + margin);
      if (merged_switch == 0 && ia[ip_node_merge + node - 1] != 0 && ia[ip_merge_n2f + node - 1] == 0) continue;
      if (ia[ip_node_ext + node - 1] != 1) continue;
      double& budget = ra[ip_cont_tsearch + j - 1];
      int32_t& tracked = ia[ip_cont_idface + j - 1];
      double* parloc = &ra[ip_cont_parloc + 4 * int64_t{j - 1}];
      // The budget is the distance the node may still use up before it must be checked again. With
      // a constant reach of 0.3, a budget of 1.0 falls to 0.67, 0.34 and 0.01, and the fourth step
      // checks. The tracked face is dropped, so that check starts with the search.
      if (budget > reach) {
        budget -= 1.1 * reach;
        tracked = 0;
        continue;
      }
      double safe = 1e10;
      double v[3];
      transfer_velocity(node, v);
      const double* node_norm = &ra[ip_node_norm + 3 * int64_t{node - 1}];
      double* initial_vector = &ra[ip_cont_inipmag + 3 * int64_t{j - 1}];
      bool taken = false;
      Contact contact;

      // Tracking walk across the neighbours of the last face.
      int32_t p = tracked, previous_face = 0;
      // The walk variable is a master position, not a face number, and 0 means there is no face to
      // go on with. Leaving the loop without a hit leads to the bucket search.
      for (int32_t tried = 0; p != 0 && tried < max_walk_faces; ++tried) {
        const int32_t f = ia[ip_cont_mface + p - 1];
        if (ia[ip_face_ext + f - 1] == 0) {
          tracked = 0;
          parloc[3] = 0.0;
          break;
        }
        LegacyFaceCheck c;
        c.node = node;
        std::copy_n(x, 3, c.x);
        c.free_node = ia[ip_node_free + node - 1] == 1 ? 1 : 0;
        c.face = f;
        c.type = collect_face(f, c.nodes, true);
        int32_t neighbour[4];
        std::copy_n(&ia[ip_cont_neigh + 4 * int64_t{p - 1}], 4, neighbour);
        if (ia[ip_face_ext + f - 1] == -1) {
          // The neighbours must follow the reversed node order, or the walk would leave across the
          // wrong side. A quad read as corners 4 3 2 1 has its sides in the order 3 2 1 4, and a
          // triangle read as 3 2 1 has them as 2 1 3. The copy is needed because the entries are
          // exchanged in place.
          const int32_t old[4] = {neighbour[0], neighbour[1], neighbour[2], neighbour[3]};
          if (c.type % 2 == 1) {
            neighbour[0] = old[1];
            neighbour[1] = old[0];
            neighbour[2] = old[2];
          } else {
            neighbour[0] = old[2];
            neighbour[1] = old[1];
            neighbour[2] = old[0];
            neighbour[3] = old[3];
          }
        }
        double angle_tolerance = 0.0;
        // After a step over an edge the tolerance grows with the angle between the two normals.
        // The clamp keeps the sine at 0.6 or more: coplanar faces give 0.0036 times the face size,
        // and normals at 90 degrees or beyond give 0.006 times.
        if (previous_face != 0) {
          const double cosine =
              std::clamp(dot(&ra[ip_face_norm + 3 * int64_t{previous_face - 1}], &ra[ip_face_norm + 3 * int64_t{f - 1}]),
                         -0.8, 0.8);
          const double angle = std::acos(cosine);
          const double base = 0.006 * ra[ip_face_size + previous_face - 1];
          angle_tolerance = angle >= 1.5708 ? base : base * std::fabs(std::sin(angle));
        }
        c.speed = 1.5 * face_relative_speed(f, v);
        // The depth of the last contact is allowed again, so a node already inside is not lost. A
        // stored gap of -0.02 on a first face of area 4 gives 0.02 + 0.001 * 2 = 0.022. The stored
        // gap survives the move to a neighbour, so later faces of the walk use the same depth.
        c.tolerance = std::max(0.0, -parloc[3]) + angle_tolerance + 0.001 * std::sqrt(ra[ip_face_area + f - 1]);
        c.offset = offset;
        c.max_initial = max_initial;
        c.initial_vector = initial_vector;
        std::copy_n(parloc, 3, c.local);
        c.gap = parloc[3];
        check_node_face_tracked(c);
        if (c.flag == 1) ra[ip_cont_pfac_sf + j - 1] = c.ramp;
        safe = std::min(safe, std::fabs(c.gap * c.alignment));
        if (c.flag == 1) {
          int32_t accept = 1;
          // A refusal ends the walk as well, and the node goes to the bucket search.
          if (eroding == 1) pair_face_shares_corner(j, first_slave, f, accept);
          if (accept == 1) {
            contact.position = p;
            contact.check = c;
            taken = true;
          }
          break;
        }
        // The node lies over this face without touching it, so no side points to a better
        // neighbour.
        if (c.outside <= 0.0) {
          parloc[3] = 0.0;
          break;
        }
        // Local coordinates of one face mean nothing on the next, so the neighbour starts from
        // zero.
        parloc[0] = parloc[1] = parloc[2] = 0.0;
        int32_t slot;
        // A triangle is left across the side opposite the corner with the smallest coordinate:
        // (-0.2, 0.5, 0.7) selects side 2. A quad is left in the direction of its larger
        // coordinate: (1.3, -0.4) selects side 2 and (0.2, -1.5) side 1.
        if (c.type % 2 == 1) {
          const double l1 = c.local[0], l2 = c.local[1], l3 = c.local[2];
          slot = (l1 <= l2 && l1 <= l3) ? 2 : (l2 <= l3 ? 3 : 1);
        } else {
          const double ss = c.local[0], tt = c.local[1];
          if (std::fabs(tt) <= std::fabs(ss)) slot = ss <= 1.0 ? 4 : 2;
          else slot = tt < -1.0 ? 1 : 3;
        }
        previous_face = f;
        p = neighbour[slot - 1];
        if (p == 0 || tried + 1 == max_walk_faces) {
          parloc[3] = 0.0;
          break;
        }
      }

      if (!taken) {
        // Bucket search over the buckets the node may reach in this step.
        ra[ip_cont_fdisp + 3 * int64_t{j - 1}] = 0.0;
        ra[ip_cont_fdisp + 3 * int64_t{j - 1} + 1] = 0.0;
        ra[ip_cont_fdisp + 3 * int64_t{j - 1} + 2] = 0.0;
        const double* u = &ra[ip_node_velo + 3 * int64_t{node - 1}];
        int32_t lo[3], hi[3];
        // The box covers ten steps of motion at the present velocity, so a miss can earn a budget
        // for several steps. The lower index counts from zero and the upper one is the last cell
        // counted from one. With origin 0, cell 1, x = 2.5 and a ten-step motion of 1.2 they are 2
        // and 4, and cells 3 and 4 are searched.
        for (int d = 0; d < 3; ++d) {
          lo[d] = static_cast<int32_t>(std::floor((std::min(0.0, u[d]) * 10.0 * time_step + x[d] - grid.origin[d]) / grid.cell[d]));
          hi[d] = static_cast<int32_t>(std::floor((std::max(0.0, u[d]) * 10.0 * time_step + x[d] - grid.origin[d]) / grid.cell[d])) + 1;
        }
        bool near_found = false;
        double best_outside = 0.005;
        for (int32_t bx = std::max(lo[0] + 1, 1); bx <= std::min(hi[0], grid.n[0]) && !taken; ++bx)
          for (int32_t by = std::max(lo[1] + 1, 1); by <= std::min(hi[1], grid.n[1]) && !taken; ++by)
            for (int32_t bz = std::max(lo[2] + 1, 1); bz <= std::min(hi[2], grid.n[2]) && !taken; ++bz) {
              const int32_t b = bx + grid.n[0] * ((by - 1) + grid.n[1] * (bz - 1));
              const int32_t* start = &ia[ip_cont_ptr_buk + bucket_start - 1];
              const int32_t* members = &ia[ip_cont_buk + int64_t{bucket_members_per_face} * (first_face - 1)];
              for (int32_t e = start[b - 1]; e < start[b] && !taken; ++e) {
                const int32_t q = members[e - 1];
                const int32_t f = ia[ip_cont_mface + q - 1];
                if (ia[ip_face_ext + f - 1] == 0) continue;
                // Normals less than 60 degrees apart mean that the two surfaces look the same way
                // and cannot be facing each other.
                if (dot(node_norm, &ra[ip_face_norm + 3 * int64_t{f - 1}]) > 0.5) continue;
                LegacyFaceCheck c;
                c.type = collect_face(f, c.nodes, false);
                const int32_t count = legacy_face_node_count(c.type);
                // When a surface is in contact with itself, a node must not be tested against a
                // face it is a corner of.
                if (std::find(c.nodes, c.nodes + count, node) != c.nodes + count) continue;
                c.tolerance = 0.0002 * std::sqrt(ra[ip_face_area + f - 1]);
                c.speed = face_relative_speed(f, v);
                if (eroding == 1) {
                  int32_t accept = 1;
                  pair_face_shares_corner(j, first_slave, f, accept);
                  if (accept == 0) continue;
                }
                const double* centre = &ra[ip_face_center + 3 * int64_t{f - 1}];
                const double* fn = &ra[ip_face_norm + 3 * int64_t{f - 1}];
                float diff[3];
                for (int d = 0; d < 3; ++d) diff[d] = static_cast<float>(x[d]) - static_cast<float>(centre[d]);
                // Distance to the plane through the face centre, a cheap filter ahead of the full
                // check. At time zero the filter is bypassed, so that initial penetrations deeper
                // than the bound are still examined.
                const double h = std::fabs(fn[0] * diff[0] + fn[1] * diff[1] + fn[2] * diff[2]);
                const double bound = 1.74 * c.speed * time_step + c.tolerance + max_initial + offset +
                                     ra[ip_face_padding + f - 1];
                if (sim_time == 0.0 || h <= bound) {
                  c.node = node;
                  std::copy_n(x, 3, c.x);
                  c.free_node = ia[ip_node_free + node - 1] == 1 ? 1 : 0;
                  c.face = f;
                  c.offset = offset;
                  c.max_initial = max_initial;
                  c.initial_vector = initial_vector;
                  check_node_face_candidate(c, safe, ia[ip_cont_inipflg + j - 1]);
                  if (c.flag == 1) {
                    ra[ip_cont_pfac_sf + j - 1] = c.ramp;
                    contact.position = q;
                    contact.check = c;
                    taken = true;
                  } else if (c.gap < 0.0 && std::fabs(c.gap) < c.tolerance && c.outside < best_outside) {
                    // A node slightly behind the face plane but just beside the face is remembered
                    // as a near hit, the one least outside winning. It counts when no face gives a
                    // full contact, which catches nodes slipping through at the edge between
                    // faces.
                    best_outside = c.outside;
                    contact.position = q;
                    contact.check = c;
                    near_found = true;
                  }
                }
                if (h > bound) {
                  const double distance = std::sqrt(double{diff[0]} * diff[0] + double{diff[1]} * diff[1] +
                                                    double{diff[2]} * diff[2]);
                  // Clearance to a face that was ruled out, as the better of two estimates. With h
                  // - bound = 0.01, a centre distance of 3 and a face size of 2 it is 3 - 1.4 =
                  // 1.6, since the node is far off to the side.
                  safe = std::min(safe, std::max(h - bound, distance - 0.7 * ra[ip_face_size + f - 1]));
                }
              }
            }
        if (!taken && near_found) taken = true;
        if (!taken) {
          // Faces beyond the searched box were not looked at, so the budget may not reach past its
          // walls. A node at 2.5 in a box from 2 to 4 is limited to 0.5.
          double wall = safe;
          for (int d = 0; d < 3; ++d) {
            wall = std::min(wall, x[d] - (grid.origin[d] + lo[d] * grid.cell[d]));
            wall = std::min(wall, grid.origin[d] + hi[d] * grid.cell[d] - x[d]);
          }
          // The motion of the present step is charged at once. If what remains does not exceed the
          // next reach, the node is checked again in the next step.
          budget = wall - 1.1 * reach;
          tracked = 0;
          continue;
        }
      }

      // The contact taken by the walk or the search.
      const LegacyFaceCheck& c = contact.check;
      // Position, local coordinates and gap are the starting point of the next step's walk.
      tracked = contact.position;
      std::copy_n(c.local, 3, parloc);
      parloc[3] = c.gap;
      std::copy_n(c.normal, 3, &ra[ip_cont_xfn + 3 * int64_t{j - 1}]);
      if (sim_time != 0.0 || legacy_rdata(i, legacy_rword::stiffness) < 0.0)
        legacy_contact_response(s, node, j, c.nodes, legacy_face_node_count(c.type), c.weights, c.gap, c.normal,
                                c.alignment, ra[ip_cont_pfac_sf + j - 1]);
      // With no budget left, a node in contact is checked in every step.
      budget = 0.0;
    }
  }
  // These words are written for an inactive interface too, with the sums the state started from.
  legacy_rdata(i, legacy_rword::time_step) = s.min_dt;
  for (int d = 0; d < 3; ++d) legacy_rdata(i, legacy_rword::force + d) = s.force_sum[d];
  legacy_rdata(i, legacy_rword::max_penetration) = s.max_penetration;
  // The row at t holds the springs' work up to the first half of this step.
  legacy_rdata(i, legacy_rword::elastic_energy) = s.elastic + s.spring_total;
  legacy_rdata(i, legacy_rword::spring_work) = s.spring_total;
  legacy_rdata(i, legacy_rword::friction_work) = s.friction_total;
  legacy_rdata(i, legacy_rword::damping_work) = s.damping_total;
  legacy_rdata(i, legacy_rword::added_mass) = s.added_mass;
  // The node words change only when the step found such a node; otherwise they keep the number
  // stored earlier.
  if (s.penetration_node != 0)
    legacy_idata(i, legacy_iword::penetration_node) = node_i2u(s.penetration_node);
  if (s.dt_node != 0) legacy_idata(i, legacy_iword::time_step_node) = node_i2u(s.dt_node);
}
