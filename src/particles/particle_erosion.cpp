#include "particles/particle_erosion.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/command_codes.h"
#include "database/element_families.h"
#include "database/element_geometry.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/history_access.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "materials/eroded_elements.h"
#include "materials/mat_lee_tarver.h"
#include "maths/vector_routines.h"
#include "model/geometry/geometry_objects.h"
#include "model/mesh/nodal_masses.h"
#include "model/parts/part_tables.h"
#include "model/setup_support.h"
#include "model/split_groups.h"
#include "numerics/unit_systems.h"
#include "particles/particle_domain_record.h"
#include "particles/particle_random.h"
#include "particles/particle_support.h"
#include "particles/sample_packing.h"
#include "report/input_errors.h"
#include "state/material_slots.h"
#include "state/material_type_codes.h"
#include "state/family_codes.h"
#include "state/particle_counts.h"
#include "state/setup_counts.h"
#include "state/energy_terms.h"
#include "state/step_state.h"

namespace {

constexpr int32_t neighbour_capacity = 10000;
constexpr int32_t max_nodes = 64;
constexpr double grown_volume_margin = 1e-6;

int32_t& idata(int32_t k) { return ia[ip_pdomain_idata + k - 1]; }
float* coord(int32_t q) { return sa + ip_pdomain_coord + 4 * static_cast<int64_t>(q - 1); }
float* velo(int32_t q) { return sa + ip_pdomain_velo + 4 * static_cast<int64_t>(q - 1); }

// What a conversion did: nothing, freed held particles, or filled the
// element with explosive or soil particles (the slots from..to-1).
enum class ConversionKind { none, held, explosive, soil };
struct ParticleRange {
  int32_t from = 0, to = 0;
  // The energy freed held particles carry as the update's sums count it.
  double carried = 0.0;
  // An explosive element's unburned chemical energy Q, handed to its
  // particles.
  double charge = 0.0;
};
ConversionKind fill_element_with_particles(int32_t e, int32_t f, ParticleRange& made);

// The element's current node positions and velocities, lumped masses.
struct ElementNodes {
  int32_t count = 0;
  int32_t node[max_nodes] = {};
  double mass[max_nodes] = {};
  const double* x(int32_t i) const { return ra + ip_node_coord + 3 * static_cast<int64_t>(node[i] - 1); }
  const double* v(int32_t i) const { return ra + ip_node_velo + 3 * static_cast<int64_t>(node[i] - 1); }
};

// The energy of a particle as the update's sums count it: kinetic and
// internal energy of gas, kinetic energy of active soil.
double counted_energy(int32_t k) {
  const float* v = velo(k);
  const double kinetic =
      0.5 * sa[ip_pdomain_mass + k - 1] * (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
  if (k <= idata(domain_iword::air_count) + idata(domain_iword::he_count)) return kinetic + sa[ip_pdomain_eint + k - 1];
  return ia[ip_pdomain_active + k - 1] == 1 ? kinetic : 0.0;
}

// Step 2: particles held to the element move with it from now on; carried
// gets the energy they now bring into the update's sums (while held they
// are left out of them).
bool free_held_particles(int32_t e, int32_t f, double& carried) {
  const int32_t n = idata(domain_iword::air_count) + idata(domain_iword::he_count) + idata(domain_iword::soil_count);
  bool freed = false;
  for (int32_t k = 1; k <= n; ++k) {
    int32_t* held = ia + ip_pdomain_element + 2 * static_cast<int64_t>(k - 1);
    if (held[0] != e || held[1] != f) continue;
    held[0] = held[1] = 0;
    ia[ip_pdomain_leak + k - 1] = 0;
    double local[4], x[3], v[3];
    for (int a = 0; a < 4; ++a) local[a] = sa[ip_pdomain_parloc + 4 * static_cast<int64_t>(k - 1) + a];
    element_point_coords(e, f, local, x);
    element_point_velocity(e, f, local, v);
    for (int a = 0; a < 3; ++a) {
      coord(k)[a] = static_cast<float>(x[a]);
      velo(k)[a] = static_cast<float>(v[a]);
    }
    carried += counted_energy(k);
    freed = true;
  }
  return freed;
}

// The local-coordinate margins of a new particle's centre.
bool inside_margins(int32_t f, const double local[4]) {
  switch (f) {
    case 2: case 4: case 6:
      return std::max({std::fabs(local[0]), std::fabs(local[1]), std::fabs(local[2])}) <= 0.99;
    case 1: case 3: case 5:
      return std::min({local[0], local[1], local[2], local[3]}) >= 0.01;
    default:
      return std::min({local[0], local[1], local[2]}) >= 0.01 && std::fabs(local[3]) <= 0.99;
  }
}

// The contact band: a candidate must stay farther from the element's
// contact nodes (along their penetration direction) than their depth.
bool clear_of_contact_band(const ElementNodes& nodes, const double p[3], bool band) {
  if (!band) return true;
  for (int32_t i = 0; i < nodes.count; ++i) {
    const float* r = sa + ip_csup_npene + 5 * static_cast<int64_t>(nodes.node[i] - 1);
    if (r[0] == 0.0f) continue;
    const double* x = nodes.x(i);
    const double along = r[2] * (x[0] - p[0]) + r[3] * (x[1] - p[1]) + r[4] * (x[2] - p[2]);
    if (r[1] > std::fabs(along)) return false;
  }
  return true;
}

struct Neighbour {
  double x[3], r;
};

}  // namespace

double erosion_energy_factor(double e_element, double a, double b, double c_sum) {
  const double f = a + b - 2.0 * c_sum;
  if (!(f > 0.0)) return 0.0;
  const double c = (b - c_sum) / f;
  const double radicand = (e_element - b) / f + c * c;
  if (std::isnan(radicand)) return 0.0;
  const double alpha = c - std::sqrt(std::max(0.0, radicand));
  return std::isfinite(alpha) ? alpha : 0.0;
}

void perode_on_element_failure(int32_t element, int32_t family) {
  if (family >= family_shell || n_particle_domains == 0) return;
  particles_changed = 1;
  convert_element_to_particles(element, family);
}

namespace {

// Kinetic energy of the element's nodes (lumped masses).
double element_kinetic_energy(int32_t e, int32_t f) {
  ElementNodes nodes;
  nodes.count = element_node_count(f);
  ELEMENT_NODES(&e, &f, nodes.node);
  double added[max_nodes];
  element_nodal_masses(e, f, nodes.mass, added);
  double energy = 0.0;
  for (int32_t i = 0; i < nodes.count; ++i) {
    const double* v = nodes.v(i);
    energy += 0.5 * nodes.mass[i] * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
  return energy;
}

double particles_counted_energy(int32_t from, int32_t to) {
  double energy = 0.0;
  for (int32_t q = from; q < to; ++q) energy += counted_energy(q);
  return energy;
}

// The unburned chemical energy of an explosive element, the share of it
// that energy.out's chemical column counts: (1 - F) E0 V0 over its points.
double unburned_chemical_energy(int32_t e, int32_t f, int32_t material) {
  const double e0 = material_parameter(material, lee_tarver_chemical_energy_parameter);
  double energy = 0.0;
  for (int32_t ip = 1; ip <= points_per_element[f]; ++ip) energy += lee_tarver_unburned_energy(e, f, ip, e0);
  return energy;
}

// A converted explosive element's charge lives on in its particles: its
// points count as fully reacted, so that the chemical column (which counts
// failed elements too) no longer holds it.
void mark_charge_handed_over(int32_t e, int32_t f) {
  for (int32_t ip = 1; ip <= points_per_element[f]; ++ip)
    element_ip_history_set(e, f, ip, lee_tarver_burn_fraction_history, 1.0);
}

}  // namespace

void convert_element_to_particles(int32_t e, int32_t f) {
  if (!is_solid_family(f)) return;
  // The failed element leaves energy.out's sums: its kinetic energy, and
  // an explosive element's unburned chemical energy Q, go to the particles'
  // columns, and what they do not take is booked as eroded, so that the
  // balance does not move. New particles carry what the update counts of
  // them (soil its kinetic energy, explosive its kinetic and internal
  // energy: the element's motion, the kicks and 0.9 Q in proportion to
  // their mass over the element's); freed held particles likewise.
  const double before = element_kinetic_energy(e, f);
  ParticleRange made;
  const ConversionKind kind = fill_element_with_particles(e, f, made);
  double carried = made.carried;
  if (kind == ConversionKind::soil || kind == ConversionKind::explosive)
    carried = particles_counted_energy(made.from, made.to);
  if (kind == ConversionKind::explosive) mark_charge_handed_over(e, f);
  energy_terms.perode_unconverted_energy += before + made.charge - carried;
}

namespace {

ConversionKind fill_element_with_particles(int32_t e, int32_t f, ParticleRange& made) {
  // Held particles are freed first, whatever the element's volume: an
  // element that has grown (a translating one does by rounding) would
  // otherwise leave them tied to a failed element for good, never hidden
  // again and never moved with it.
  if (free_held_particles(e, f, made.carried)) return ConversionKind::held;
  // Step 1: an element that has grown makes no particles. A margin of
  // 1e-6 of the volume keeps an element that only moved (its volume
  // differs from the initial one in the last bits) from counting as grown.
  const double volume = ELEMENT_VOLUME(&e, &f);
  if (volume > ELEMENT_INIVOL(&e, &f) * (1.0 + grown_volume_margin)) return ConversionKind::none;
  // Step 3: the part, its material, its reserved slots.
  const int32_t part = element_part(e, f);
  if (part < 1 || part_real(part, part_slot_particles) == 0.0) return ConversionKind::none;
  const int32_t material = part_material(part);
  const double rho = material_parameter(material, slot_density), bulk = material_parameter(material, slot_bulk_modulus);
  const bool explosive = material_type_of(material) == material_type_lee_tarver;
  const int32_t part_id = part_i2u(part);
  int32_t first = 0, last = -1;
  for (int32_t r = 0; r < particle_subdomain_count; ++r) {
    const int32_t* w = ia + ip_pdomain_ipart + 10 * static_cast<int64_t>(r);
    if (w[3] == 1 && w[0] == part_id) {
      first = w[4];
      last = w[4] + w[2] - 1;
      break;
    }
  }
  if (first == 0) return ConversionKind::none;
  int32_t u = first;
  while (u <= last && ia[ip_pdomain_active + u - 1] != 0) ++u;
  if (u > last) return ConversionKind::none;

  // Step 4: the explosive's energy Q, its unburned chemical energy.
  const double q_energy = explosive ? unburned_chemical_energy(e, f, material) : 0.0;

  // Step 6: nodes, mass, momentum, kinetic energy, node box.
  ElementNodes nodes;
  nodes.count = element_node_count(f);
  ELEMENT_NODES(&e, &f, nodes.node);
  double added[max_nodes];
  element_nodal_masses(e, f, nodes.mass, added);
  const double me = element_mass(e, f);
  double pe[3] = {}, ee = 0.0, lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (int32_t i = 0; i < nodes.count; ++i) {
    const double* v = nodes.v(i);
    const double* x = nodes.x(i);
    for (int a = 0; a < 3; ++a) {
      pe[a] += nodes.mass[i] * v[a];
      lo[a] = std::min(lo[a], x[a]);
      hi[a] = std::max(hi[a], x[a]);
    }
    ee += 0.5 * nodes.mass[i] * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
  if (!(me > 0.0)) return ConversionKind::none;

  // Step 7: scale of the sample packing and particle mass.
  const double rs1 = particle_sample[0].radius;
  double scale = 0.0, mass = 0.0;
  if (explosive) {
    mass = sa[ip_pdomain_mass + u - 1];
    scale = std::cbrt(10000.0 * volume * mass / me);
  } else {
    scale = sa[ip_pdomain_rad + u - 1] / rs1;
    mass = 8.0 * rho * std::pow(rs1 * scale, 3);
  }
  if (!(scale > 0.0)) return ConversionKind::none;

  // Step 8: active soil particles near the element.
  const int32_t soil_first = idata(domain_iword::air_count) + idata(domain_iword::he_count) + 1,
                soil_last =
                    idata(domain_iword::air_count) + idata(domain_iword::he_count) + idata(domain_iword::soil_count);
  std::vector<Neighbour> neighbours;
  if (!explosive)
    for (int32_t k = soil_first; k <= soil_last && static_cast<int32_t>(neighbours.size()) < neighbour_capacity; ++k) {
      if (ia[ip_pdomain_active + k - 1] == 0) continue;
      const float* c = coord(k);
      const double reach = 3.0 * c[3];
      bool overlap = true;
      for (int a = 0; a < 3; ++a) overlap = overlap && c[a] + reach > lo[a] && c[a] - reach < hi[a];
      if (overlap) neighbours.push_back({{c[0], c[1], c[2]}, c[3]});
    }

  // Steps 9 and 10: candidates from the sample packing scaled to cells.
  const bool band = contact_count > 0 && db_segment_room("ip_csup_npene", db_kind_s) >= 5 * int64_t{n_nodes};
  int32_t n[3];
  for (int a = 0; a < 3; ++a) n[a] = static_cast<int32_t>((hi[a] - lo[a]) / scale) + 1;
  const int32_t soil_slots = idata(domain_iword::soil_count);
  const int64_t seed = particle_seed();
  int32_t next = u;
  made.from = made.to = u;
  bool exhausted = false;
  for (int32_t i = 1; i <= n[0] && !exhausted; ++i)
    for (int32_t j = 1; j <= n[1] && !exhausted; ++j)
      for (int32_t k = 1; k <= n[2] && !exhausted; ++k)
        for (int32_t sample = 0; sample < sample_sphere_count; ++sample) {
          const SampleSphere& s = particle_sample[sample];
          const double p[3] = {lo[0] + scale * (s.x + (i - 1)), lo[1] + scale * (s.y + (j - 1)),
                               lo[2] + scale * (s.z + (k - 1))};
          if (p[0] < lo[0] || p[0] > hi[0] || p[1] < lo[1] || p[1] > hi[1] || p[2] < lo[2] || p[2] > hi[2]) continue;
          double local[4] = {};
          locate_in_element(p, e, f, local);
          if (!inside_margins(f, local)) continue;
          if (!clear_of_contact_band(nodes, p, band)) continue;
          const double rc = 0.99 * scale * s.radius;
          bool clear = true;
          for (const Neighbour& nb : neighbours) {
            const double d = std::sqrt((p[0] - nb.x[0]) * (p[0] - nb.x[0]) + (p[1] - nb.x[1]) * (p[1] - nb.x[1]) +
                                       (p[2] - nb.x[2]) * (p[2] - nb.x[2]));
            if (nb.r + rc > d) {
              clear = false;
              break;
            }
          }
          if (!clear) continue;
          if (next > last) {
            exhausted = true;
            break;
          }
          const int32_t q = next++;
          double v[3];
          element_point_velocity(e, f, local, v);
          for (int a = 0; a < 3; ++a) {
            coord(q)[a] = static_cast<float>(p[a]);
            sa[ip_pdomain_old_coord + 3 * static_cast<int64_t>(q - 1) + a] = static_cast<float>(p[a]);
          }
          coord(q)[3] = static_cast<float>(rc);
          ia[ip_pdomain_leak + q - 1] = 0;
          ia[ip_pdomain_active + q - 1] = 1;
          sa[ip_pdomain_mass + q - 1] = static_cast<float>(mass);
          sa[ip_pdomain_eint + q - 1] = 0.0f;
          sa[ip_pdomain_rad + q - 1] = static_cast<float>(rc);
          if (explosive) {
            // A random kick carries a tenth of the element's energy.
            double dir[3];
            for (uint32_t a = 0; a < 3; ++a)
              dir[a] = static_cast<float>(2.0 * (0.5 - uniform_draw(seed, RandomPurpose::erosion_kick,
                                                                    static_cast<uint64_t>(q), a)));
            double length = 0.0;
            normalize3(dir, length);
            const double kick = std::sqrt(std::max(0.0, 0.2 * q_energy / me));
            for (int a = 0; a < 3; ++a) v[a] += kick * dir[a];
            sa[ip_pdomain_eint + q - 1] = static_cast<float>(0.9 * q_energy * mass / me);
          } else {
            const int64_t local_soil = q - (idata(domain_iword::air_count) + idata(domain_iword::he_count)) - 1;
            const double stiffness = 0.046416 * scale * bulk;
            sa[ip_pdomain_cmat_soil + local_soil] = static_cast<float>(stiffness);
            sa[ip_pdomain_cmat_soil + soil_slots + local_soil] = 0.1f;
            sa[ip_pdomain_cmat_soil + 2 * int64_t{soil_slots} + local_soil] =
                static_cast<float>(0.001 * std::sqrt(mass * stiffness));
            sa[ip_pdomain_cmat_soil + 3 * int64_t{soil_slots} + local_soil] = 1.0f;
          }
          for (int a = 0; a < 3; ++a) velo(q)[a] = static_cast<float>(v[a]);
          velo(q)[3] = static_cast<float>(mass);
        }

  // Step 11: soil particles carry the element's mass, momentum and kinetic
  // energy, unless the range ran out or was used up to its last slot.
  made.to = next;
  if (explosive) {
    made.charge = q_energy;
    return ConversionKind::explosive;
  }
  const int32_t written = next - u;
  if (written == 0 || next - 1 >= last) return ConversionKind::soil;
  double total = 0.0;
  for (int32_t q = u; q < next; ++q) total += sa[ip_pdomain_mass + q - 1];
  if (!(total > 0.0)) return ConversionKind::soil;
  double vsum[3] = {};
  for (int32_t q = u; q < next; ++q) {
    const double m = sa[ip_pdomain_mass + q - 1] * me / total;
    sa[ip_pdomain_mass + q - 1] = static_cast<float>(m);
    velo(q)[3] = static_cast<float>(m);
    for (int a = 0; a < 3; ++a) vsum[a] += velo(q)[a];
  }
  const double m1 = sa[ip_pdomain_mass + u - 1];
  for (int32_t q = u; q < next; ++q)
    for (int a = 0; a < 3; ++a) velo(q)[a] = static_cast<float>(velo(q)[a] + (pe[a] - m1 * vsum[a]) / me);
  const double vbar[3] = {pe[0] / me, pe[1] / me, pe[2] / me};
  double sum_a = 0.0, sum_b = 0.0, sum_c = 0.0;
  for (int32_t q = u; q < next; ++q) {
    const double m = sa[ip_pdomain_mass + q - 1];
    const float* v = velo(q);
    sum_a += 0.5 * m * (vbar[0] * vbar[0] + vbar[1] * vbar[1] + vbar[2] * vbar[2]);
    sum_b += 0.5 * m * (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
    sum_c += 0.5 * m * (vbar[0] * v[0] + vbar[1] * v[1] + vbar[2] * v[2]);
  }
  const double alpha = erosion_energy_factor(ee, sum_a, sum_b, sum_c);
  if (alpha == 0.0) return ConversionKind::soil;
  for (int32_t q = u; q < next; ++q)
    for (int a = 0; a < 3; ++a) velo(q)[a] = static_cast<float>((1.0 - alpha) * velo(q)[a] + alpha * vbar[a]);
  return ConversionKind::soil;
}

}  // namespace

void install_perode_hook() { eroded_element_particle_hook = perode_on_element_failure; }

void perode_setup() {
  install_perode_hook();
  const int32_t entries = entries_of(command_perode);
  if (entries > 1) input_error(command_perode, 2, 1, 0, message_multiple_commands, 1);
  if (n_parts == 0) return;
  // Step 2: the parts whose value is exactly 1, their elements.
  int64_t count = 0;
  double volume = 0.0, mass = 0.0, bulk_min = 1e300;
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (int32_t p = 1; p <= n_parts; ++p) {
    if (part_real(p, part_slot_particles) != 1.0) continue;
    bulk_min = std::min(bulk_min, material_parameter(part_material(p), slot_bulk_modulus));
    for_each_solid_of_part(p, [&](int32_t f, int32_t e) {
      ++count;
      volume += ELEMENT_VOLUME(&e, &f);
      mass += element_mass(e, f);
      int32_t nodes[max_nodes];
      ELEMENT_NODES(&e, &f, nodes);
      double centre[3] = {};
      const int32_t corners = corner_node_count[f];
      for (int32_t c = 0; c < corners; ++c)
        for (int a = 0; a < 3; ++a) centre[a] += ra[ip_node_coord + 3 * static_cast<int64_t>(nodes[c] - 1) + a];
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], centre[a] / corners);
        hi[a] = std::max(hi[a], centre[a] / corners);
      }
    });
  }
  if (count == 0) return;
  // Step 4: the box grows by half its extent on every side.
  for (int a = 0; a < 3; ++a) {
    const double half = 0.5 * (hi[a] - lo[a]);
    lo[a] -= half;
    hi[a] += half;
  }
  // Step 5: the keyword's fields (one entry), or the defaults.
  int32_t ints[12] = {};
  double reals[7] = {};
  const bool keyword = entries == 1;
  if (keyword) {
    for (int32_t k = 1; k <= 12; ++k) ints[k - 1] = entry_int(command_perode, 1, k);
    for (int32_t k = 1; k <= 7; ++k) reals[k - 1] = entry_real(command_perode, 1, k);
    int32_t geometry = ints[2], type = 0;
    double params[16] = {};
    if (geometry != 0) {
      geometry_find(geometry, type, params, 0);
      if (geometry > 0 && type != 0)
        for (int a = 0; a < 3; ++a) lo[a] = params[a], hi[a] = params[3 + a];
    }
  }
  // Step 6: defaults and the two records.
  int32_t* id = ia + ip_perode_idata - 1;
  double* rd = ra + ip_perode_rdata - 1;
  const double mean_volume = volume / static_cast<double>(count);
  id[1] = ints[3] != 0 ? ints[3] : static_cast<int32_t>(std::min<int64_t>(100 * count, 1000000));
  id[2] = ints[0] == 0 ? 7 : ints[0];
  id[3] = ints[0] == 0 ? -100 : ints[1];
  for (int32_t k = 0; k < 6; ++k) id[11 + k] = ints[3 + k];
  const double stiffness_default =
      model_unit_system == 0
          ? 0.0
          : double{1e13f} * current_unit_factors[1] /
                (current_unit_factors[3] * current_unit_factors[3] * current_unit_factors[2] * current_unit_factors[2]);
  rd[1] = reals[0] != 0.0 ? reals[0] : 0.5 * std::cbrt(mean_volume / 100.0);
  rd[2] = reals[3] != 0.0 ? reals[3] : mass / volume;
  rd[3] = keyword ? reals[4] : bulk_min / 20.0;
  rd[4] = reals[5] != 0.0 ? reals[5] : 0.5;
  rd[5] = keyword ? reals[6] : 0.0;
  rd[6] = reals[1] != 0.0 ? reals[1] : 0.1;
  rd[7] = reals[2] != 0.0 ? reals[2] : stiffness_default;
  rd[8] = mass;
  rd[9] = volume;
  for (int a = 0; a < 3; ++a) {
    rd[11 + a] = lo[a];
    rd[14 + a] = hi[a];
  }
  perode_active = 1;
}
