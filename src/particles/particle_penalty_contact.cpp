// The penalty variant of the particle-structure contact: SPH-type particles
// only, each pushed out of the faces it penetrates by k times its largest
// penetration, shared among those faces in proportion to their
// penetrations. No friction, no damping. Runs on the calling thread in
// particle order, as the variant is specified.
//
// The work of the penalty forces is booked as the collision variant books
// its own: G . (v_p - v_f) over the velocity update with the mean of the
// velocities before and after it (G the force on the face, v_f the face's
// velocity from its nodes with the shares of the impulse), half now, half
// at the next pass. What the springs hold while a contact lasts, and what
// the explicit step makes of its start, so stay in energy.out's balance.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "maths/vector_routines.h"
#include "particles/particle_face_projection.h"
#include "particles/particle_structure_contact.h"

namespace {

constexpr int32_t face_words = 6, part_words = 20;
constexpr int32_t sph_impulse = 10, contact_tally = 13, deepest_gap = 14;
constexpr int32_t most_contacts = 100;

// The face markers of the pass (each face tested once per particle).
std::vector<int32_t> markers;

struct PenaltyContact {
  float gap = 0.0F;
  float normal[3] = {};
  int32_t face = 0, part = 0;
};

// Normal distance L (positive on the side the normal points to), in-plane
// excess d and unit normal of particle centre x against face f, projected
// along the face normal; L = 1e10 for a quadrilateral that does not
// converge.
void face_distance(const ParticleContactContext& c, int32_t f, const double x[3], double reach, double& along,
                   double& excess, float normal[3], int32_t& part) {
  int32_t nodes[16];
  const int32_t type = particle_face_node_list(c.model, f, nodes);
  ParticleFaceProjection p;
  particle_face_project(c.model.node_coord, x, nodes, type, reach, p);
  along = p.zeta;
  excess = particle_face_excess(p, type);
  for (int a = 0; a < 3; ++a) normal[a] = static_cast<float>(p.normal[a]);
  const int32_t k = c.model.face2[f - 1];
  part = c.model.element_part(c.model.face3[2 * int64_t{k - 1}], c.model.face3[2 * int64_t{k - 1} + 1]);
}

// The first half of the work of a contact's force G on the face (see the
// file's head) with the velocities before the update; G is held for the
// particle and, in the shares of the impulse, for the face's nodes, whose
// second half the next pass books.
void book_first_half(ParticleContactContext& c, int32_t f, const double v[3], const double on_face[3], double mid,
                     float* held) {
  int32_t nodes[16];
  double w[16];
  const int32_t type = particle_face_node_list(c.model, f, nodes);
  particle_face_weights(type, w);
  double relative[3] = {v[0], v[1], v[2]};
  for (int32_t n = 0; n < particle_face_node_count(type); ++n) {
    const double* vn = c.model.node_velo + 3 * int64_t{nodes[n] - 1};
    float* share = c.node_damping + 3 * int64_t{nodes[n] - 1};
    for (int d = 0; d < 3; ++d) {
      relative[d] -= w[n] * vn[d];
      share[d] = static_cast<float>(share[d] + w[n] * on_face[d]);
    }
  }
  for (int d = 0; d < 3; ++d) held[d] = static_cast<float>(held[d] + on_face[d]);
  c.contact_work += 0.5 * mid * dot3(on_face, relative);
}

}  // namespace

void penalty_contact_pass(ParticleContactContext& c) {
  c.dt_limit = 1e20;
  for (int32_t part = 1; part <= c.n_parts; ++part) c.part_sums[part_words * int64_t{part - 1} + deepest_gap - 1] = 0.0;
  const double mid = 0.5 * (c.time_step + c.previous_step);
  const int32_t first = c.gas() + c.count[3] + 1, last = c.total();
  const bool start = c.sim_time == 0.0;
  if (start)
    for (int32_t i = first; i <= last; ++i) c.crad[i - first] = 0.5F * c.rad[i - 1];
  if (c.face_count < 1) return;
  std::fill(c.face_imp, c.face_imp + face_words * int64_t{c.n_faces}, 0.0);
  if (c.count[4] > 0) book_last_contact_work(c);
  markers.assign(static_cast<size_t>(c.face_count), 0);
  const double node_speed = largest_node_speed(c);
  const double speed = largest_particle_speed(c, first, last) + node_speed;
  const double margin = 1.5 * c.previous_step * speed;
  build_particle_contact_grid(c, margin, 20.0 * c.previous_step);
  if (first > last) return;

  const double stiffness_per_area = std::fabs(c.stiffness);
  const FaceBucketGrid& g = c.grid;
  PenaltyContact contacts[most_contacts];
  for (int32_t i = first; i <= last; ++i) {
    if (c.leak[i - 1] == 1 || c.active[i - 1] == 0) continue;
    const float budget = static_cast<float>(c.tsearch[i - 1] - speed * c.previous_step);
    if (budget > 0.0F) {
      c.tsearch[i - 1] = budget;
      continue;
    }
    const float* xp = c.coord + 4 * int64_t{i - 1};
    const float* vp = c.velo + 4 * int64_t{i - 1};
    const double x[3] = {xp[0], xp[1], xp[2]}, v[3] = {vp[0], vp[1], vp[2]};
    const double r = c.rad[i - 1], m = c.mass[i - 1];
    float& radius = c.crad[i - first];
    double cr = radius;
    const double k = std::numbers::pi * r * r * stiffness_per_area;
    c.dt_limit = std::min(c.dt_limit, 0.5 * std::sqrt(m / k));
    const double bound = c.eta[i - 1] + 1.5 * c.time_step * (std::sqrt(dot3(v, v)) + node_speed);

    double scan = 0.0;
    for (int a = 0; a < 3; ++a) scan = std::max({scan, g.box[a] - x[a] - cr, x[a] - cr - g.box[a + 3]});
    double nearest = 1e10;
    int32_t found = 0;
    if (scan <= 0.0) {
      int32_t lo[3], hi[3];
      scan = 1e30;
      for (int a = 0; a < 3; ++a) {
        const double rel = x[a] - g.box[a];
        const int32_t low = static_cast<int32_t>(std::floor((std::min(0.0, v[a]) * c.previous_step + rel - cr) / g.cell[a]));
        const int32_t high =
            static_cast<int32_t>(std::floor((std::max(0.0, v[a]) * c.previous_step + rel + cr) / g.cell[a])) + 1;
        scan = std::min({scan, rel - low * g.cell[a], high * g.cell[a] - rel});
        lo[a] = std::max(1, low + 1);
        hi[a] = std::min(g.n[a], high);
      }
      if (lo[0] <= hi[0]) {
        for (int32_t bi = lo[0]; bi <= hi[0]; ++bi)
          for (int32_t bj = lo[1]; bj <= hi[1]; ++bj)
            for (int32_t bk = lo[2]; bk <= hi[2]; ++bk) {
              const int64_t b = bi + int64_t{g.n[0]} * ((bj - 1) + int64_t{g.n[1]} * (bk - 1));
              for (int32_t e = c.ptr_fbuk[b - 1]; e < c.ptr_fbuk[b]; ++e) {
                const int32_t q = c.fbuk[e - 1];
                int32_t& mark = markers[static_cast<size_t>(q - c.first_position)];
                if (mark == i) continue;
                mark = i;
                const int32_t f = c.faces[q - 1];
                double along = 0.0, excess = 0.0;
                PenaltyContact hit;
                face_distance(c, f, x, cr, along, excess, hit.normal, hit.part);
                const double gap = along > 0.0 ? cr - std::sqrt(excess * excess + along * along) : cr - along;
                if (start && gap > 0.0 && cr > gap) {
                  cr -= gap;  // placed overlapping: now it just touches
                  nearest = 0.0;
                } else if (gap <= 0.0 || gap > bound) {
                  nearest = std::min(nearest, std::fabs(gap));
                } else {
                  nearest = 0.0;
                  if (found < most_contacts) {
                    hit.gap = static_cast<float>(gap);
                    hit.face = f;
                    contacts[found++] = hit;
                  }
                }
                if (start) radius = static_cast<float>(cr);
              }
            }
      }
    }
    if (found == 0) {
      c.tsearch[i - 1] = static_cast<float>(std::min(nearest, scan) - margin);
      c.eta[i - 1] = 0.0F;
      continue;
    }
    double largest = 0.0, sum = 0.0;
    for (int32_t a = 0; a < found; ++a) {
      largest = std::max(largest, double{contacts[a].gap});
      sum += contacts[a].gap;
    }
    c.eta[i - 1] = static_cast<float>(largest);
    float* fp = c.force + 4 * int64_t{i - 1};
    float* held = c.damping + 3 * int64_t{i - 1};
    for (int32_t a = 0; a < found; ++a) {
      const PenaltyContact& h = contacts[a];
      const double share = k * largest * h.gap / sum;
      double* face = c.face_imp + face_words * int64_t{h.face - 1};
      double* part = c.part_sums + part_words * int64_t{h.part - 1};
      double on_face[3];
      for (int d = 0; d < 3; ++d) {
        fp[d] = static_cast<float>(fp[d] + share * h.normal[d]);
        on_face[d] = -share * h.normal[d];
        const double impulse = on_face[d] * mid;
        face[2 * d] += impulse;
        part[sph_impulse - 1 + d] += impulse;
      }
      part[contact_tally - 1] += 1.0;
      part[deepest_gap - 1] = std::max(part[deepest_gap - 1], std::fabs(double{h.gap}));
      book_first_half(c, h.face, v, on_face, mid, held);
    }
    c.tsearch[i - 1] = 0.0F;
  }
}
