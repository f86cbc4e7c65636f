// The collision and distance-grid variants of the contact of the soil and
// SPH-type particles with the structure, the face bucket grid they share
// with the penalty variant, and the binding of all three to the model.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "contact/node_bucket_grid.h"
#include "database/element_relations.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "geometry_update/geometry_state.h"
#include "maths/vector_routines.h"
#include "model/run_controls.h"
#include "model/setup_support.h"
#include "particles/particle_domain.h"
#include "particles/particle_domain_record.h"
#include "particles/particle_support.h"
#include "particles/particle_structure_contact.h"
#include "platform/thread_teams.h"
#include "state/mesh_counts.h"
#include "state/nodal_state.h"
#include "state/particle_counts.h"
#include "state/run_control.h"
#include "state/setup_counts.h"
#include "state/step_state.h"

namespace {

// Strides, in doubles, of the flat arrays that hold a fixed block for each face, part and blast
// face; a block of the one-based item i starts at stride * (i - 1).
constexpr int32_t face_words = 6, part_words = 20, blast_words = 10;
// One-based positions within a part's block, so each use subtracts 1. Both impulses take three
// words: soil 7 to 9, SPH-type 10 to 12.
constexpr int32_t soil_impulse = 7, sph_impulse = 10, contact_tally = 13, deepest_gap = 14;

// A contact found in the parallel particle loop, booked on the structure
// after it in particle order.
struct CollisionRecord {
  // Face, part and node numbers are one-based. Sixteen node slots are needed because contact_mass
  // reads nodes[15] for face type 6.
  int32_t face = 0, part = 0, face_type = 0;
  int32_t nodes[16] = {};
  double impulse[3] = {};
  double force[3] = {};          // contact force G on the structure
  double normal_impulse = 0.0;  // J . n_p
  double contact_work = 0.0;    // first half of G's work in this step, less friction
  double gap = 0.0;             // |g|
  double friction_work = 0.0;
  bool soil = true;
};

// Contacts of each thread of the last pass (kept, so that their room
// stays), and the face markers of each thread.
std::vector<std::vector<CollisionRecord>> thread_records;
// One block of face_count marks per thread, laid end to end. A mark holds the number of the last
// particle that looked at the face.
std::vector<int32_t> thread_markers;

double length3(const double a[3]) { return std::sqrt(dot3(a, a)); }

// Mass of the structure a particle of radius r meets on a face.
double contact_mass(const ParticleContactContext& c, const ParticleFaceContact& k, double r) {
  const double area = c.model.face_area[k.face - 1];
  // Share of the face the particle's circle covers, capped at the whole face. With r = 0.1 and an
  // area of 0.1 it is 0.0314159 / 0.1, about 0.31. The default branch below does without it and
  // weights the nodal masses instead.
  const double a = std::min(1.0, 3.14159 * r * r / area);
  const double* m = c.node_mass;
  switch (k.face_type) {
    case 1:
      return a * m[k.nodes[0] - 1];
    case 4:
      return 36.0 * a * m[k.nodes[8] - 1];
    case 6:
      return 36.0 * a * m[k.nodes[15] - 1];
    default: {
      double sum = 0.0;
      for (int32_t i = 0; i < particle_face_node_count(k.face_type); ++i) sum += k.weights[i] * m[k.nodes[i] - 1];
      return sum;
    }
  }
}

// Applies the contact k of particle p: the forces on the particle, and the
// record of what the structure takes.
void apply_collision(ParticleContactContext& c, int32_t p, const ParticleFaceContact& k, double& dt_limit,
                     CollisionRecord& rec) {
  // Particles are numbered by kind: the count[3] numbers that follow the gas are soil. The flag
  // decides on the damper here and on the impulse words in book_collision.
  const bool soil = p <= c.gas() + c.count[3];
  const double r = c.rad[p - 1], m = c.mass[p - 1];
  // The lighter of the two partners sets the contact mass, so neither a light particle nor a light
  // face gets a spring too stiff for it.
  const double mc = std::min(contact_mass(c, k, r), m);
  double stiffness;
  // The sign of the input selects the law. A negative value gives a spring from the particle's
  // cross-section that ignores mass and step, so the step has to be limited: mc = 4 and a
  // stiffness of 1 give 0.5 * sqrt(4) = 1.
  if (c.stiffness < 0.0) {
    stiffness = std::numbers::pi * std::fabs(c.stiffness) * r * r;
    dt_limit = std::min(dt_limit, 0.5 * std::sqrt(mc / stiffness));
  } else {
    // This spring scales with mass over step squared, so it follows the step and sets no limit of
    // its own. Taking the larger step keeps a very short previous step from stiffening the
    // contact, and a zero one from dividing by zero as long as the setup step is positive.
    const double step = std::max(c.previous_step, c.setup_step);
    stiffness = 0.1 * c.stiffness * mc / (step * step);
  }
  const double g = k.penetration;
  double f[3];
  // The penetration g is negative in contact, so f points against contact_normal. It is the force
  // on the structure; the particle receives its opposite below.
  for (int a = 0; a < 3; ++a) f[a] = stiffness * g * k.contact_normal[a];
  double friction_work = 0.0;
  if (c.friction > 0.0) {
    // The tangential spring's stretch is kept per particle between passes. It grows by the
    // relative motion of this step and then loses its part along the current normal, so a turning
    // face does not leave a normal force in the friction spring.
    float* s = c.fdisp + 3 * int64_t{p - 1};
    double d[3];
    for (int a = 0; a < 3; ++a) d[a] = s[a] + c.time_step * k.velocity[a];
    const double along = dot3(d, k.normal);
    for (int a = 0; a < 3; ++a) d[a] -= along * k.normal[a];
    // Coulomb limit written as a stretch: the stiffness is common to both springs and cancels.
    // With friction 0.3 and g = -0.01 the cap is 0.003; a slide of 0.004 is scaled by q = 0.75,
    // and the work is stiffness * 0.003 * 0.001, the capped force times the slipped length.
    const double slide = length3(d), cap = -c.friction * g;
    if (slide > cap) {
      const double q = cap / slide;
      friction_work = stiffness * c.friction * slide * std::fabs(g) * (1.0 - q);
      for (double& x : d) x *= q;
    }
    for (int a = 0; a < 3; ++a) {
      s[a] = static_cast<float>(d[a]);
      f[a] += stiffness * d[a];
    }
  }
  double damp[3] = {0.0, 0.0, 0.0};
  if (soil) {
    // For a spring of this stiffness and mass, sqrt(stiffness * mc) is half the critical damping
    // coefficient. SPH-type particles get no damper.
    const double scale = std::sqrt(stiffness * mc) * k.normal_velocity;
    for (int a = 0; a < 3; ++a) damp[a] = scale * k.normal[a];
  }
  float* fp = c.force + 4 * int64_t{p - 1};
  float* dp = c.damping + 3 * int64_t{p - 1};
  const double mid = 0.5 * (c.previous_step + c.time_step);
  // The work of the contact force G = F + D in this step is G . (v_p - v_f)
  // times the step of the velocity update with the mean of the velocities
  // before and after it (the face moving with its nodes' velocities in the
  // shares of the impulse): the half with the velocities before the update
  // is booked now, the other half at the start of the next pass. What is
  // not friction (the damper's work, the energy held in the springs and
  // what the explicit step makes of a contact's start) goes to the contact
  // work, the friction work to its own total.
  double relative[3];
  // Particle velocities have a stride of four floats, nodal ones three doubles. The face's
  // velocity is the weighted sum of its nodes' velocities.
  for (int a = 0; a < 3; ++a) relative[a] = c.velo[4 * int64_t{p - 1} + a];
  for (int32_t i = 0; i < particle_face_node_count(k.face_type); ++i)
    for (int a = 0; a < 3; ++a) relative[a] -= k.weights[i] * c.model.node_velo[3 * int64_t{k.nodes[i] - 1} + a];
  double total[3];
  for (int a = 0; a < 3; ++a) total[a] = f[a] + damp[a];
  rec.contact_work = 0.5 * mid * dot3(total, relative) - friction_work;
  for (int a = 0; a < 3; ++a) {
    // The particle's force accumulates with whatever is already there, while the damping array is
    // overwritten. The latter holds the whole contact force, not just the damper's share, because
    // book_last_contact_work needs it for the second half of the work.
    fp[a] = static_cast<float>(fp[a] - (f[a] + damp[a]));
    dp[a] = static_cast<float>(total[a]);
    rec.impulse[a] = mid * total[a];
    rec.force[a] = total[a];
    rec.normal_impulse += rec.impulse[a] * k.normal[a];
  }
  rec.face = k.face;
  rec.part = k.part;
  rec.face_type = k.face_type;
  std::copy(k.nodes, k.nodes + 16, rec.nodes);
  rec.gap = std::fabs(g);
  rec.friction_work = friction_work;
  rec.soil = soil;
}

// Books a contact on the face, the part, the blast export and the nodes.
void book_collision(ParticleContactContext& c, const CollisionRecord& rec) {
  // Several particles may hit the same part, face or node, so these sums are unprotected and must
  // be made by one thread, after the parallel loop. Adding in particle order also keeps the
  // rounding independent of the number of threads.
  double* part = c.part_sums + part_words * int64_t{rec.part - 1};
  const int32_t first = rec.soil ? soil_impulse : sph_impulse;
  for (int a = 0; a < 3; ++a) part[first - 1 + a] += rec.impulse[a];
  part[contact_tally - 1] += 1.0;
  part[deepest_gap - 1] = std::max(part[deepest_gap - 1], rec.gap);
  // The blast arrays are bound only while the export is active, so the pointer test must come
  // before the face's flag is read.
  if (c.blast_iface != nullptr && c.blast_iface[rec.face - 1] == 1)
    c.blast_rface[blast_words * int64_t{rec.face - 1} + 1] -= rec.normal_impulse;
  double w[16];
  // The shares follow from the face type alone, which is why the record carries no weights.
  particle_face_weights(rec.face_type, w);
  for (int32_t i = 0; i < particle_face_node_count(rec.face_type); ++i) {
    // Forces of all contacts at a node add up here and stay until book_last_contact_work
    // multiplies them with the updated velocities and clears them.
    float* d = c.node_damping + 3 * int64_t{rec.nodes[i] - 1};
    for (int a = 0; a < 3; ++a) d[a] = static_cast<float>(d[a] + w[i] * rec.force[a]);
  }
  double* face = c.face_imp + face_words * int64_t{rec.face - 1};
  // Impulse components go to words 0, 2 and 4 of the face's six; the words between them are not
  // touched here.
  for (int a = 0; a < 3; ++a) face[2 * a] += rec.impulse[a];
  c.friction_work += rec.friction_work;
  c.contact_work += rec.contact_work;
}

// One particle of the collision pass; markers: this thread's face marks.
void collide_particle(ParticleContactContext& c, int32_t p, double speed, double margin, int32_t* markers,
                      double& dt_limit, std::vector<CollisionRecord>& records) {
  const double dtp = c.previous_step;
  float& budget = c.tsearch[p - 1];
  float& eta = c.eta[p - 1];
  // The budget is a distance the particle may still travel before it needs a search. If speed *
  // dtp is 0.002, the margin is 0.003; a budget of 0.010 then falls to 0.007, 0.004 and 0.001 over
  // three skipped passes, and the fourth searches. The test is strict, so a budget of zero leads
  // to a search even when nothing moves.
  if (speed * dtp < budget) {
    eta = 0.0F;
    budget = static_cast<float>(budget - margin);
    return;
  }
  const float* xp = c.coord + 4 * int64_t{p - 1};
  const float* vp = c.velo + 4 * int64_t{p - 1};
  const double x[3] = {xp[0], xp[1], xp[2]}, v[3] = {vp[0], vp[1], vp[2]};
  const double r = c.rad[p - 1], vabs = length3(v);
  // n0 stays zero unless a contact with the last face is lost below. Its cosine with any face
  // normal is then zero, which passes both direction tests of the search.
  double clear = 1e10, extra = 0.0, extra_depth = 0.0, n0[3] = {0.0, 0.0, 0.0};
  ParticleFaceTest test;
  ParticleFaceContact contact;
  float r3 = eta;
  const int32_t f0 = c.last_face[p - 1];
  // The face of the last contact is tried first, since a lasting contact then needs no grid
  // search. A face whose face_ext is zero is left out.
  if (f0 != 0 && c.model.face_ext[f0 - 1] != 0) {
    const double r1 = 2.5 * dtp * (c.face_vmax[f0 - 1] + vabs);
    particle_face_contact_point(c.model, f0, x, v, r1, 0.0, r3, clear, test, contact);
    if (contact.found == 0) {
      // The last face no longer holds the particle. How far it was missed widens the reach of the
      // neighbour search, and its normal is kept to tell neighbours from faces that look the other
      // way.
      extra = 1.5 * test.excess - std::min(0.0, test.projection.zeta);
      std::copy(c.model.face_norm + 3 * int64_t{f0 - 1}, c.model.face_norm + 3 * int64_t{f0}, n0);
      c.last_face[p - 1] = 0;
      if (c.perode_active == 1 && c.contact_count != 0 && c.node_penetration != nullptr) {
        double deepest = 0.0;
        // node_penetration has five words per node, of which the first is read. The deepest value
        // at the lost face's nodes gives extra reach towards opposite faces further down.
        for (int32_t i = 0; i < particle_face_node_count(test.face_type); ++i)
          deepest = std::max(deepest, double{c.node_penetration[5 * int64_t{test.nodes[i] - 1}]});
        extra_depth = 1.5 * deepest;
      }
    }
  }
  double bmin = 0.0;
  if (contact.found == 0) {
    const FaceBucketGrid& g = c.grid;
    double outside = 0.0;
    // The largest overshoot along one axis is a lower bound of the distance to the grid box, so a
    // particle outside needs no bucket search and gets this distance as bmin.
    for (int a = 0; a < 3; ++a) outside = std::max({outside, g.box[a] - x[a], x[a] - g.box[a + 3]});
    if (outside > 0.0) {
      bmin = outside;
    } else {
      int32_t lo[3], hi[3];
      bmin = 1e30;
      for (int a = 0; a < 3; ++a) {
        const double rel = x[a] - g.box[a];
        // The block of cells covers the position and its shift by one step of the particle's own
        // velocity. With a cell of 1, rel = 2.3 and v * dtp = 0.1, low is 2 and high is 3:
        // one-based cell 3 alone is searched, and bmin, the distance to the block's border, is
        // min(0.3, 0.7) = 0.3.
        const int32_t low = static_cast<int32_t>(std::floor((rel + std::min(0.0, v[a]) * dtp) / g.cell[a]));
        const int32_t high = static_cast<int32_t>(std::floor((rel + std::max(0.0, v[a]) * dtp) / g.cell[a])) + 1;
        bmin = std::min({bmin, rel - low * g.cell[a], -rel + high * g.cell[a]});
        // Clamped after bmin is taken, so the loops stay within the grid while bmin still refers
        // to the unclamped block.
        lo[a] = std::max(1, low + 1);
        hi[a] = std::min(g.n[a], high);
      }
      for (int32_t i = lo[0]; i <= hi[0] && contact.found == 0; ++i)
        for (int32_t j = lo[1]; j <= hi[1] && contact.found == 0; ++j)
          for (int32_t k = lo[2]; k <= hi[2] && contact.found == 0; ++k) {
            // One-based cell number with the first axis running fastest. The cell's entries run
            // from ptr_fbuk[m - 1] up to, but without, ptr_fbuk[m], and are one-based as well.
            const int64_t m = i + int64_t{g.n[0]} * ((j - 1) + int64_t{g.n[1]} * (k - 1));
            for (int32_t e = c.ptr_fbuk[m - 1]; e < c.ptr_fbuk[m]; ++e) {
              const int32_t q = c.fbuk[e - 1];
              // A face can lie in several buckets. The mark makes sure this particle looks at it
              // once; q is a position in the face list, so first_position is taken off to index
              // the thread's block.
              int32_t& mark = markers[q - c.first_position];
              if (mark == p) continue;
              mark = p;
              const int32_t f = c.faces[q - 1];
              const double* nf = c.model.face_norm + 3 * int64_t{f - 1};
              const double cosine = dot3(nf, n0);
              // Faces turned well away from the lost face are passed over, for example one at 120
              // degrees with a cosine of -0.5. With perode_active at 1 they stay in the search and
              // get a longer reach below.
              if (cosine <= -0.2 && c.perode_active != 1) continue;
              double r1 = 0.01 * r + 2.5 * dtp * (c.face_vmax[f - 1] + vabs);
              const double* centre = c.face_center + 3 * int64_t{f - 1};
              const double rel[3] = {x[0] - centre[0], x[1] - centre[1], x[2] - centre[2]};
              // Cheap test ahead of the full contact calculation: the face's padding and the reach
              // against the distance to its plane, on either side. Padding 0.02, reach 0.01 and a
              // distance of 0.05 give -0.02, so the face is not examined further.
              double gap = c.face_padding[f - 1] - std::fabs(dot3(rel, nf)) + extra + r1;
              if (cosine < -0.5 && c.perode_active == 1) {
                gap += 0.05 * r + extra_depth;
                r1 += 0.05 * r + extra_depth;
              }
              if (c.sim_time == 0.0) gap += eta + 0.01 * r;
              if (gap > 0.0) particle_face_contact_point(c.model, f, x, v, r1, extra, r3, clear, test, contact);
              clear = std::min(clear, gap);
              // The first contact found ends the search, through the loop conditions above as
              // well. It need not be the deepest, so the order of cells and bucket entries matters
              // to the result.
              if (contact.found == 1) break;
            }
          }
    }
  }
  if (contact.found == 0) {
    eta = 0.0F;
    budget = static_cast<float>(std::min(clear, bmin) - margin);
    // A particle out of contact leaves no tangential spring behind.
    float* s = c.fdisp + 3 * int64_t{p - 1};
    s[0] = s[1] = s[2] = 0.0F;
    return;
  }
  // State for the next pass: r3 comes back in as eta, the face is tried first, and the zero budget
  // rules out the early return.
  eta = r3;
  c.last_face[p - 1] = contact.face;
  budget = 0.0F;
  CollisionRecord& rec = records.emplace_back();
  apply_collision(c, p, contact, dt_limit, rec);
}

}  // namespace

double largest_particle_speed(const ParticleContactContext& c, int32_t first, int32_t last) {
  // Squares are compared and one root is taken at the end. An empty range gives zero.
  float high = 0.0F;
  for (int32_t p = first; p <= last; ++p) {
    if (c.leak[p - 1] == 1) continue;
    const float* v = c.velo + 4 * int64_t{p - 1};
    high = std::max(high, v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
  return std::sqrt(double{high});
}

double largest_node_speed(const ParticleContactContext& c) {
  double high = 0.0;
  for (int32_t k = 0; k < c.node_count; ++k) {
    const int32_t n = c.nodes[k];
    // Nodes whose node_ext is not 1 are left out, so their velocities cannot inflate the margin
    // and shorten the search budgets.
    if (c.node_ext[n - 1] != 1) continue;
    const double* v = c.model.node_velo + 3 * int64_t{n - 1};
    high = std::max(high, dot3(v, v));
  }
  return std::sqrt(high);
}

void book_last_contact_work(ParticleContactContext& c) {
  // Books the second half of the last pass's work, so it must run after the velocity update and
  // before new forces are stored. Particles count positive and nodes negative, which gives force
  // times relative velocity: a force of 10 on a particle at 0.2 against a resting face, with a
  // held step of 0.01, books 0.5 * 0.01 * 2 = 0.01.
  double work = 0.0;
  for (int32_t n = 1; n <= c.n_nodes; ++n) {
    float* d = c.node_damping + 3 * int64_t{n - 1};
    const double* v = c.model.node_velo + 3 * int64_t{n - 1};
    work -= d[0] * v[0] + d[1] * v[1] + d[2] * v[2];
    // Cleared once booked; otherwise a contact that has ended would be booked again in the next
    // pass.
    d[0] = d[1] = d[2] = 0.0F;
  }
  for (int32_t p = c.gas() + 1; p <= c.total(); ++p) {
    float* d = c.damping + 3 * int64_t{p - 1};
    const float* v = c.velo + 4 * int64_t{p - 1};
    work += double{d[0]} * v[0] + double{d[1]} * v[1] + double{d[2]} * v[2];
    d[0] = d[1] = d[2] = 0.0F;
  }
  c.contact_work += 0.5 * c.held_step * work;
}

void build_particle_contact_grid(ParticleContactContext& c, double margin, double horizon) {
  double box[6] = {1e20, 1e20, 1e20, -1e20, -1e20, -1e20};
  for (int32_t k = 0; k < c.node_count; ++k) {
    const int32_t n = c.nodes[k];
    if (c.node_ext[n - 1] != 1 || c.node_free[n - 1] != 0) continue;
    const double* x = c.model.node_coord + 3 * int64_t{n - 1};
    for (int a = 0; a < 3; ++a) {
      box[a] = std::min(box[a], x[a]);
      box[a + 3] = std::max(box[a + 3], x[a]);
    }
  }
  for (int a = 0; a < 3; ++a) {
    // The grid covers the overlap of the structure's nodes and the particle domain, so distant
    // structure does not stretch the cells.
    box[a] = std::max(box[a], c.box[a]);
    box[a + 3] = std::min(box[a + 3], c.box[a + 3]);
  }
  // The margin covers the motion of a step. The share of the longest edge gives a flat structure
  // some thickness: a plate of 2 by 1 is widened by at least 0.002 on each side.
  const double widen =
      std::max(margin, 0.001 * std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]}));
  for (int a = 0; a < 3; ++a) {
    c.grid.box[a] = box[a] - widen;
    c.grid.box[a + 3] = box[a + 3] + widen;
  }
  const ContactFaceTables tables{c.model.face1, c.model.face4, c.model.face5, c.model.face_ext, c.model.node_coord,
                                 c.model.node_velo};
  const std::span<const int32_t> faces(c.faces + c.first_position - 1, static_cast<size_t>(c.face_count));
  // The search for a grid starts with about one cell per face. While the bucket build asks for
  // another try, the cell count is scaled by the factor it returned, 1000 becoming 500 for a
  // factor of 0.5, and never drops below one.
  int32_t target = std::max(1, c.face_count);
  float factor = 1.0F;
  for (;;) {
    target = std::max(1, static_cast<int32_t>(static_cast<float>(target) * factor));
    bucket_grid_size(target, c.grid.box, c.grid.cell, c.grid.n);
    if (!build_contact_face_buckets(tables, faces, c.first_position, c.grid, horizon, c.ptr_fbuk, c.fbuk,
                                    c.facebuk, factor))
      break;
  }
}

namespace {

// The timed choice of the passes between the calling thread and the team
// (platform/thread_teams.h).
TimedTeam collision_pass_team, distance_grid_team;

}  // namespace

void particle_collision_pass(ParticleContactContext& c) {
  c.dt_limit = 1e20;
  // Reset ahead of the early return, so a model without faces does not keep an old depth. The
  // impulses and the contact tally are not reset here and keep adding up over the passes.
  for (int32_t part = 1; part <= c.n_parts; ++part) c.part_sums[part_words * int64_t{part - 1} + deepest_gap - 1] = 0.0;
  if (c.face_count < 1) return;
  std::fill(c.face_imp, c.face_imp + face_words * int64_t{c.n_faces}, 0.0);
  if (c.count[3] + c.count[4] > 0) book_last_contact_work(c);
  const int32_t first = c.gas() + 1, last = c.total();
  // The sum of the two largest speeds bounds how fast any searched particle and node can close in
  // on each other, which the travel budgets rely on.
  const double speed = largest_particle_speed(c, first, last) + largest_node_speed(c);
  const double margin = 1.5 * speed * c.previous_step;
  build_particle_contact_grid(c, margin, 20.0 * c.previous_step);

  // About 20 ns a particle on one core (most only spend their budget):
  // 18 ns measured on 20,000 grains thrown at a plate.
  const TimedTeamRun run(collision_pass_team, int64_t{last} - first + 1, 20);
  const int32_t team = run.team;
  // The list of vectors grows but does not shrink, so a pass with a smaller team keeps the room of
  // the others. Booking reads the first team lists.
  if (thread_records.size() < static_cast<size_t>(team)) thread_records.resize(static_cast<size_t>(team));
  // The marks must be zeroed for each pass: particle numbers repeat, and a mark left from the last
  // pass would hide the face from the same particle. Zero is free because particles count from
  // one.
  thread_markers.assign(static_cast<size_t>(team) * static_cast<size_t>(c.face_count), 0);
  double dt_limit = 1e20;
#pragma omp parallel num_threads(team) if (team > 1) reduction(min : dt_limit)
  {
    const int32_t t = omp_get_thread_num();
    std::vector<CollisionRecord>& records = thread_records[static_cast<size_t>(t)];
    records.clear();
    int32_t* markers = thread_markers.data() + static_cast<size_t>(t) * static_cast<size_t>(c.face_count);
    // Static schedule: each thread takes one block of particles, in thread
    // order, so the records of the threads in turn are in particle order.
#pragma omp for schedule(static)
    for (int32_t p = first; p <= last; ++p) {
      // Particles that have leaked or are not active keep their budget, last face and spring as
      // they are.
      if (c.leak[p - 1] == 1 || c.active[p - 1] == 0) continue;
      collide_particle(c, p, speed, margin, markers, dt_limit, records);
    }
  }
  c.dt_limit = dt_limit;
  for (int32_t t = 0; t < team; ++t)
    for (const CollisionRecord& rec : thread_records[static_cast<size_t>(t)]) book_collision(c, rec);
}

void distance_grid_pass(ParticleContactContext& c) {
  const int32_t* n = c.grid_points;
  // Interpolation needs two points along each axis to form a cell. Otherwise the pass ends without
  // touching forces or work.
  if (n[0] < 2 || n[1] < 2 || n[2] < 2) return;
  const double mid = 0.5 * (c.previous_step + c.time_step);
  double h[3];
  // n points span n - 1 cells: 11 points over a length of 1 give a spacing of 0.1.
  for (int a = 0; a < 3; ++a) h[a] = (c.box[a + 3] - c.box[a]) / static_cast<float>(n[a] - 1);
  const int32_t first = c.gas() + 1, last = c.total();
  if (c.sim_time == 0.0)
    for (int32_t p = first; p <= last; ++p) c.crad[p - 1] = c.rad[p - 1];
  // The pushes do work on the particles (the grid stands for a fixed
  // structure): booked as contact work, half with the velocities before the
  // update, half with those after it, as the collision variant books its
  // forces.
  book_last_contact_work(c);
  const TimedTeamRun run(distance_grid_team, int64_t{last} - first + 1, 40);
  const int32_t team = run.team;
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static)
  // An iteration writes to its own particle's words alone, so the threads need no records or
  // locks. The work is summed afterwards.
  for (int32_t p = first; p <= last; ++p) {
    if (c.leak[p - 1] == 1) continue;
    const float* x = c.coord + 4 * int64_t{p - 1};
    int32_t cell[3];
    double local[3];
    bool inside = true;
    for (int a = 0; a < 3; ++a) {
      const double rel = x[a] - c.box[a];
      cell[a] = static_cast<int32_t>(rel / h[a]);
      // The upper corner of a cell is point cell + 1, hence the last usable cell is n - 2.
      inside = inside && cell[a] >= 0 && cell[a] <= n[a] - 2;
      // Position in the cell mapped to -1 to 1: with a spacing of 0.1 and rel = 0.27 the cell is 2
      // and local is 2 * 0.07 / 0.1 - 1 = 0.4.
      local[a] = 2.0 * (rel - cell[a] * h[a]) / h[a] - 1.0;
    }
    if (!inside) continue;
    // Twice the trilinear interpolation of the grid and its gradient.
    double z = 0.0, grad[3] = {0.0, 0.0, 0.0};
    for (int corner = 0; corner < 8; ++corner) {
      // The three bits of the corner number pick the upper or lower point on each axis; corner 5
      // is (1, 0, 1).
      const int32_t o[3] = {corner & 1, (corner >> 1) & 1, (corner >> 2) & 1};
      double w[3], dw[3];
      for (int a = 0; a < 3; ++a) {
        const double s = o[a] == 1 ? 1.0 : -1.0;
        w[a] = 1.0 + s * local[a];
        // Derivative of w along the axis, as local changes by 2 / h per unit of length. The
        // gradient therefore belongs to z with its factor of two: the weights sum to 8 / 4 = 2, so
        // a constant grid value of 0.05 gives z = 0.1.
        dw[a] = 2.0 * s / h[a];
      }
      const int64_t point = (cell[0] + o[0]) + int64_t{n[0]} * ((cell[1] + o[1]) + int64_t{n[1]} * (cell[2] + o[2]));
      const double value = c.distance[point];
      z += w[0] * w[1] * w[2] / 4.0 * value;
      grad[0] += dw[0] * w[1] * w[2] / 4.0 * value;
      grad[1] += w[0] * dw[1] * w[2] / 4.0 * value;
      grad[2] += w[0] * w[1] * dw[2] / 4.0 * value;
    }
    float& radius = c.crad[p - 1];
    if (!(radius > z)) continue;
    // A particle that starts too close has its contact radius cut to the present z instead of
    // being pushed, so the start releases no sudden force.
    if (c.sim_time == 0.0) {
      radius = static_cast<float>(z);
      continue;
    }
    double len = 0.0;
    normalize3(grad, len);
    // Without a gradient there is no direction to push in.
    if (len == 0.0) continue;
    // q is negative here since z is below the radius, so subtracting q * grad pushes towards
    // growing distance. With z = 0.08, a radius of 0.1, mass 1 and mid = 0.01, q is 0.1 * -0.02 /
    // 0.0001 = -20.
    const double q = 0.1 * (z - radius) * c.mass[p - 1] / (mid * mid);
    float* f = c.force + 4 * int64_t{p - 1};
    float* held = c.damping + 3 * int64_t{p - 1};
    for (int a = 0; a < 3; ++a) {
      f[a] = static_cast<float>(f[a] - q * grad[a]);
      held[a] = static_cast<float>(q * grad[a]);
    }
  }
  // First half of the work of the new pushes. Particles not pushed add nothing, because their held
  // forces were cleared at the start of the pass. One thread sums in particle order, so the total
  // does not depend on the team.
  double work = 0.0;
  for (int32_t p = first; p <= last; ++p) {
    const float* held = c.damping + 3 * int64_t{p - 1};
    const float* v = c.velo + 4 * int64_t{p - 1};
    work += double{held[0]} * v[0] + double{held[1]} * v[1] + double{held[2]} * v[2];
  }
  c.contact_work += 0.5 * mid * work;
}

// ---- the model --------------------------------------------------------------

namespace {

ParticleContactContext model_context() {
  ParticleContactContext c;
  // Shifted back by one because the word numbers used on idata and rdata are one-based. The
  // pointers set below refer to the work arrays themselves, so a pass changes the model directly;
  // scalar results stay in the context until finish_pass stores them.
  const int32_t* idata = ia + ip_pdomain_idata - 1;
  const float* rdata = sa + ip_pdomain_rdata - 1;
  for (int k = 1; k <= 4; ++k) c.count[k] = idata[domain_iword::kind_count(k)];
  c.coord = sa + ip_pdomain_coord;
  c.velo = sa + ip_pdomain_velo;
  c.mass = sa + ip_pdomain_mass;
  c.rad = sa + ip_pdomain_rad;
  c.leak = ia + ip_pdomain_leak;
  c.active = ia + ip_pdomain_active;
  c.tsearch = sa + ip_pdomain_tsearch;
  c.eta = sa + ip_pdomain_eta;
  c.last_face = ia + ip_pdomain_cflg2;
  c.fdisp = sa + ip_pdomain_fdisp;
  c.force = sa + ip_pdomain_force;
  c.damping = sa + ip_pdomain_cont_fdp;
  c.crad = sa + ip_pdomain_crad;
  for (int a = 0; a < 6; ++a) c.box[a] = rdata[domain_rword::box_lo + a];
  c.friction = rdata[domain_rword::friction];
  c.stiffness = rdata[domain_rword::stiffness];
  c.setup_step = rdata[domain_rword::step_limit];
  c.faces = ia + ip_pdomain_face;
  c.first_position = ia[ip_pdomain_ptr_face];
  c.face_count = ia[ip_pdomain_ptr_face + 1] - ia[ip_pdomain_ptr_face];
  // Here the pointer is moved to the first entry of the range, so nodes is indexed from 0. The
  // faces pointer is not moved: its entries are reached by a one-based position that starts at
  // first_position.
  c.nodes = ia + ip_pdomain_node + ia[ip_pdomain_ptr_node] - 1;
  c.node_count = ia[ip_pdomain_ptr_node + 1] - ia[ip_pdomain_ptr_node];
  c.ptr_fbuk = ia + ip_pdomain_ptr_fbuk;
  c.fbuk = ia + ip_pdomain_fbuk;
  c.facebuk = ia + ip_pdomain_facebuk;
  fill_particle_face_model(c.model);
  c.node_ext = ia + ip_node_ext;
  c.node_free = ia + ip_node_free;
  c.node_mass = ra + ip_node_mass;
  c.face_center = ra + ip_face_center;
  c.face_padding = ra + ip_face_padding;
  c.face_vmax = ra + ip_face_vmax;
  // Bound only if there is room for five words per node; collide_particle tests the pointer before
  // it reads.
  if (contact_count != 0 && db_segment_room("ip_csup_npene", db_kind_s) >= 5 * int64_t{n_nodes})
    c.node_penetration = sa + ip_csup_npene;
  c.n_faces = n_faces;
  c.n_nodes = n_nodes;
  c.n_parts = n_parts;
  c.face_imp = ra + ip_pdomain_face_imp;
  c.part_sums = ra + ip_pdomain_ascii;
  c.node_damping = sa + ip_pdomain_cont_fdn;
  if (blast_export_active == 1) {
    c.blast_iface = ia + ip_blastexp_iface;
    c.blast_rface = ra + ip_blastexp_rface;
  }
  if (particle_fixed_grid == 1) {
    c.distance = sa + ip_pdomain_vdist;
    for (int a = 0; a < 3; ++a) c.grid_points[a] = idata[domain_iword::distance_points + a];
  }
  c.sim_time = sim_time;
  c.time_step = time_step;
  c.previous_step = previous_time_step;
  c.held_step = velocity_time_step;
  c.perode_active = perode_active;
  c.contact_count = contact_count;
  return c;
}

// Stores the bucket grid where the binning pass reads it, and the pass's
// results in the run state.
void finish_pass(const ParticleContactContext& c, bool grid) {
  if (grid) {
    int32_t* idata = ia + ip_pdomain_idata - 1;
    float* rdata = sa + ip_pdomain_rdata - 1;
    for (int a = 0; a < 3; ++a) idata[domain_iword::face_buckets + a] = c.grid.n[a];
    for (int a = 0; a < 6; ++a) rdata[domain_rword::bucket_box + a] = static_cast<float>(c.grid.box[a]);
  }
  // The step limit replaces the former value, while the two energies add to the run totals.
  particle_dt_limit = c.dt_limit;
  energy_terms.particle_contact_damping_energy += c.contact_work;
  energy_terms.particle_contact_friction_energy += c.friction_work;
}

}  // namespace

void particle_collision_step() {
  ParticleContactContext c = model_context();
  particle_collision_pass(c);
  // Without faces the pass returns before it builds a grid, so the stored grid must be left alone.
  finish_pass(c, c.face_count > 0);
}

void distance_grid_contact() {
  ParticleContactContext c = model_context();
  distance_grid_pass(c);
  // This variant works on the distance grid and builds no face buckets to store.
  finish_pass(c, false);
}

void sph_particle_penalty_contact() {
  ParticleContactContext c = model_context();
  penalty_contact_pass(c);
  finish_pass(c, c.face_count > 0);
}

void create_particle_contact_segments(int64_t n) {
  // Creates a segment only where the present room falls short, so a repeated call with the same
  // size leaves sufficient segments as they are.
  const auto ensure = [](const char* name, const char* kind, DbKind k, int64_t count) {
    if (db_segment_room(name, k) < count) create_segment(name, kind, count);
  };
  ensure("ip_pdomain_tsearch", "s", db_kind_s, n);
  ensure("ip_pdomain_eta", "s", db_kind_s, n);
  ensure("ip_pdomain_cflg2", "i", db_kind_i, n);
  ensure("ip_pdomain_fdisp", "s", db_kind_s, 3 * n);
  ensure("ip_pdomain_cont_fdp", "s", db_kind_s, 3 * n);
  // Room for one set of nodal forces per thread, and at least one: 4 threads and 1000 nodes take
  // 12,000 words. The two passes above use the first set.
  ensure("ip_pdomain_cont_fdn", "s", db_kind_s, 3 * int64_t{std::max(1, smp_thread_count)} * n_nodes);
  ensure("ip_pdomain_crad", "s", db_kind_s, n);
}
