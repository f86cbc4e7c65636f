// The particle budget: sub-domain order, kinds, volumes, counts, the
// reserve of the parts with discrete particles and the domain record.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "geometry_update/geometry_state.h"
#include "input/transforms.h"
#include "model/geometry/geometry_objects.h"
#include "model/geometry/geometry_selection.h"
#include "model/geometry/point_in_geometry.h"
#include "model/parts/part_tables.h"
#include "model/set_phase_support.h"
#include "model/setup_support.h"
#include "numerics/unit_systems.h"
#include "particles/particle_domain.h"
#include "particles/particle_domain_record.h"
#include "particles/particle_input_checks.h"
#include "particles/particle_random.h"
#include "particles/particle_support.h"
#include "report/input_errors.h"
#include "state/material_type_codes.h"
#include "state/particle_counts.h"
#include "state/step_state.h"

namespace {

constexpr int64_t sample_points = 10'000'000;
// Points of one block of the volume sampling: one random stream index each.
constexpr int64_t sample_block = 65'536;

const char* const air_names[] = {"AIR", "VOID"};
const char* const he_names[] = {"TNT",     "C4",        "M46",    "USER",  "PETN", "COMPA",
                                "COMPB",   "HMX",       "OCTOL",  "LX-10-1", "PBXN-9010", "TETRYL",
                                "ANFO",    "PBXN-110",  "MCX-6100", "NSP-711"};
const char* const soil_names[] = {"DRY", "WET", "USER"};
// Reference densities (kg/m3) in kind order; 0 for the kinds that take
// theirs from the entry (USER) or have none (VOID).
constexpr double he_density[] = {1630, 1601, 1500, 0,    1770, 1650, 1717, 1891,
                                 1821, 1865, 1787, 1730, 782,  1672, 1710, 1500};
constexpr double soil_density[] = {1620, 2020, 0};
constexpr double air_density = 1.2;

struct Geometry {
  int32_t type = 0;
  double params[16] = {};
};

// The material index of an SPH entry's kind field, read as one integer;
// -1 when the field is no integer.
int32_t sph_material_id(std::string_view field) {
  const size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return -1;
  field = field.substr(first);
  field = field.substr(0, field.find_last_not_of(' ') + 1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size()) return -1;
  return value;
}

std::string upper(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Reference density of a row in model units.
double row_density(int32_t row) {
  const ParticleSetupTables& t = particle_tables;
  const int32_t type = t.code[row] / 1000, kind = t.code[row] % 1000;
  const double si = current_unit_factors[1] / std::pow(current_unit_factors[2], 3);
  switch (type) {
    case particle_air: return kind == 1 ? air_density * si : 0.0;
    case particle_he: return kind == 4 ? t.parameter(row, 7) : he_density[kind - 1] * si;
    case particle_soil: return kind == 3 ? t.parameter(row, 7) : soil_density[kind - 1] * si;
    case particle_sph: return material_parameter(kind, 1);
    default: return 0.0;
  }
}

// Step 6: rows in ascending sub-domain ID with their codes and geometries.
void order_and_codes(int32_t entries) {
  ParticleSetupTables& t = particle_tables;
  std::vector<int32_t> order(static_cast<size_t>(entries));
  for (int32_t i = 0; i < entries; ++i) order[i] = i + 1;
  std::stable_sort(order.begin(), order.end(), [](int32_t a, int32_t b) {
    return entry_int(command_particle_subdomain, a, 1) < entry_int(command_particle_subdomain, b, 1);
  });
  const size_t rows = static_cast<size_t>(entries);
  t.entry = order;
  t.id.assign(rows, 0);
  t.geometry.assign(rows, 0);
  t.code.assign(rows, 0);
  t.parameters.assign(14 * rows, 0.0);
  t.count.assign(rows + 1, 0);
  if (t.volume.size() != rows + 1) t.volume.assign(rows + 1, 0.0);
  for (size_t p = 0; p < rows; ++p) {
    const int32_t i = order[p];
    const int32_t type = entry_int(command_particle_subdomain, i, 2);
    const int32_t error_code = subdomain_error_code(type);
    const std::string_view field = entry_text(command_particle_subdomain, i, 81, 10);
    if (type == particle_sph) {
      const int32_t id = sph_material_id(field);
      const int32_t material = id > 0 ? material_index_search(id) : 0;
      if (material <= 0) {
        input_error(error_code, i, subdomain_line(i, 2), 1, message_invalid_material, 1);
        return;
      }
      const int32_t mtype = material_type_of(material);
      particle_list_length = std::max(particle_list_length, mtype == material_type_fluid ? 50 : 100);
      // Type 20 (JH ceramic) has no bulk modulus the SPH set-up reads: its
      // sound speed and smoothing length would be 0.
      if (mtype == material_type_metal || mtype == material_type_fluid || mtype == material_type_hjc_concrete) {
        t.code[p] = 4000 + material;
      } else {
        input_error(error_code, i, subdomain_line(i, 2), 1, message_invalid_material_type, 1);
      }
    } else {
      const std::span<const char* const> names = particle_kind_names(type);
      std::vector<std::string_view> list(names.begin(), names.end());
      const int32_t kind = match_leading_word(upper(field), list);
      if (kind == 0) {
        input_error(error_code, i, subdomain_line(i, 2), 1, message_invalid_material_type, 1);
      } else {
        t.code[p] = 1000 * type + kind;
        check_subdomain_material(i, type, kind);
      }
      if (type == particle_soil) particle_list_length = std::max(particle_list_length, 30);
    }
    t.id[p] = entry_int(command_particle_subdomain, i, 1);
    t.geometry[p] = entry_int(command_particle_subdomain, i, 3);
    if (t.geometry[p] != 0) {
      int32_t gid = t.geometry[p], gtype = 0;
      double params[16];
      geometry_find(gid, gtype, params, 0);
      if (gid < 0) input_error_value(error_code, i, subdomain_line(i, 2), 3, message_invalid_geometry, 1, t.geometry[p]);
    }
    for (int32_t k = 1; k <= 14; ++k) t.parameters[14 * p + k - 1] = entry_real(command_particle_subdomain, i, k);
    const int32_t curve = entry_curve(command_particle_subdomain, i, 11);
    if (curve != 0) t.parameters[14 * p + 10] = -curve;
  }
}

std::vector<Geometry> row_geometries() {
  const ParticleSetupTables& t = particle_tables;
  std::vector<Geometry> g(t.id.size());
  for (size_t p = 0; p < g.size(); ++p) {
    if (t.geometry[p] == 0) continue;
    int32_t gid = t.geometry[p];
    geometry_find(gid, g[p].type, g[p].params, 0);
    if (gid < 0) g[p].type = 0;
  }
  return g;
}

// Hits among n points drawn uniformly in the box: for each point the last
// row (highest ID) whose geometry holds it, or only row `only` when it is
// not negative. Blocks of points are independent random streams, so the
// counts do not depend on the thread count.
std::vector<int64_t> sample_hits(const std::vector<Geometry>& g, const float lo[3], const float hi[3],
                                 int64_t n, int32_t only, int64_t seed, uint64_t stream) {
  const int32_t rows = static_cast<int32_t>(g.size());
  std::vector<int64_t> hits(g.size(), 0);
  const int64_t blocks = (n + sample_block - 1) / sample_block;
#pragma omp parallel
  {
    std::vector<int64_t> mine(g.size(), 0);
#pragma omp for schedule(static)
    for (int64_t b = 0; b < blocks; ++b) {
      const int64_t first = b * sample_block, last = std::min(n, first + sample_block);
      for (int64_t q = first; q < last; ++q) {
        double x[3];
        const uint32_t j = static_cast<uint32_t>(q - first);
        for (int a = 0; a < 3; ++a) {
          const double r = uniform_draw(seed, RandomPurpose::volume_sampling, stream + static_cast<uint64_t>(b),
                                        3 * j + static_cast<uint32_t>(a));
          x[a] = double{lo[a]} * r + double{hi[a]} * (1.0 - r);
        }
        if (only >= 0) {
          int32_t inside = g[only].type == 0 ? 1 : 0;
          if (inside == 0) point_in_geometry(x, g[only].params, g[only].type, inside, 0.0);
          if (inside != 0) ++mine[only];
          continue;
        }
        for (int32_t p = rows - 1; p >= 0; --p) {
          int32_t inside = g[p].type == 0 ? 1 : 0;
          if (inside == 0) point_in_geometry(x, g[p].params, g[p].type, inside, 0.0);
          if (inside != 0) {
            ++mine[p];
            break;
          }
        }
      }
    }
#pragma omp critical
    for (size_t p = 0; p < g.size(); ++p) hits[p] += mine[p];
  }
  return hits;
}

void row_box(const Geometry& g, const float domain[6], float lo[3], float hi[3]) {
  if (g.type == 0) {
    for (int a = 0; a < 3; ++a) {
      lo[a] = domain[a];
      hi[a] = domain[a + 3];
    }
    return;
  }
  geometry_bounding_box(g.params, g.type, lo, hi);
}

// Step 7: the sub-domain volumes by sampling (pass 1).
void sample_volumes(const float domain[6]) {
  ParticleSetupTables& t = particle_tables;
  const int64_t seed = particle_seed();
  const std::vector<Geometry> g = row_geometries();
  const int32_t rows = static_cast<int32_t>(g.size());
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (const Geometry& row : g) {
    float a[3], b[3];
    row_box(row, domain, a, b);
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], a[k]);
      hi[k] = std::max(hi[k], b[k]);
    }
  }
  for (int k = 0; k < 3; ++k) {
    lo[k] = std::max(lo[k], domain[k]);
    hi[k] = std::min(hi[k], domain[k + 3]);
  }
  const float ex = hi[0] - lo[0], ey = hi[1] - lo[1], ez = hi[2] - lo[2];
  const double box = ex > 0.0f && ey > 0.0f && ez > 0.0f ? double{ex} * ey * ez : 0.0;
  const std::vector<int64_t> hits = sample_hits(g, lo, hi, sample_points, -1, seed, 0);
  for (int32_t p = 0; p < rows; ++p) {
    t.volume[p] = static_cast<double>(hits[p]) * box / static_cast<double>(sample_points);
    if (hits[p] == 0) {
      const int32_t i = t.entry[p];
      input_error(subdomain_error_code(entry_int(command_particle_subdomain, i, 2)), i, subdomain_line(i, 2), 2,
                  message_outside_domain, 1);
    }
  }
  // A small last sub-domain (the highest ID) is sampled again alone in its
  // own box, for a volume of useful precision.
  if (rows > 0 && 0.001 * box > t.volume[rows - 1]) {
    float a[3], b[3];
    row_box(g[rows - 1], domain, a, b);
    for (int k = 0; k < 3; ++k) {
      a[k] = std::max(a[k], domain[k]);
      b[k] = std::min(b[k], domain[k + 3]);
    }
    const float own = (b[0] - a[0]) * (b[1] - a[1]) * (b[2] - a[2]);
    const std::vector<int64_t> again =
        sample_hits(g, a, b, sample_points, rows - 1, seed, (sample_points + sample_block - 1) / sample_block);
    t.volume[rows - 1] = static_cast<double>(again[rows - 1]) * std::max(0.0f, own) /
                         static_cast<double>(sample_points);
  }
}

// Step 9: the reserve of the parts with discrete particles.
void reserve_part_particles(ParticleBudget& budget) {
  ParticleSetupTables& t = particle_tables;
  n_erosion_reservations = 0;
  double volume = 0.0;
  int64_t elements = 0;
  int32_t reserve = 0;
  for (int32_t p = 1; p <= n_parts; ++p) {
    const double d = part_real(p, part_slot_particles);
    if (!(d > 0.0)) continue;
    ++n_erosion_reservations;
    int64_t own = 0;
    for (int32_t f = 1; f <= 9; ++f)
      for (int32_t e = 1; e <= element_count[f]; ++e) {
        if (element_part(e, f) != p) continue;
        ++own;
        volume += ELEMENT_VOLUME(&e, &f);
      }
    if (own == 0) continue;
    const int32_t np = round_half_away(d);
    budget.kind_count[part_material_type(p) == material_type_lee_tarver ? particle_he : particle_soil] += np;
    reserve += np;
    elements += own;
  }
  if (elements != 0) {
    t.reserve_volume = volume / static_cast<float>(elements);
    t.reserve_count = reserve;
    t.count.back() = reserve;
    t.volume.back() = t.reserve_volume;
    perode_active = 1;
  }
}

}  // namespace

std::span<const char* const> particle_kind_names(int32_t type) {
  switch (type) {
    case particle_air: return air_names;
    case particle_he: return he_names;
    case particle_soil: return soil_names;
    default: return {};
  }
}

std::vector<int32_t> counts_from_weights(std::span<const double> weights, int64_t total) {
  std::vector<int32_t> counts(weights.size(), 0);
  double sum = 0.0;
  for (double w : weights) sum += w;
  if (!(sum > 0.0) || total <= 0) return counts;
  const double per_particle = sum / static_cast<float>(total);
  int64_t placed = 0;
  for (size_t p = 0; p < weights.size(); ++p) {
    const double c = std::round(weights[p] / per_particle);
    counts[p] = static_cast<int32_t>(std::min(c, double{std::numeric_limits<int32_t>::max()}));
    placed += counts[p];
  }
  // Scaling by total / sum in double truncates every count below its share,
  // so one pass brings the sum to at most total; the loop only guards.
  while (placed > total) {
    const double f = static_cast<double>(total) / static_cast<double>(placed);
    placed = 0;
    for (int32_t& c : counts) {
      c = static_cast<int32_t>(std::trunc(c * f));
      placed += c;
    }
  }
  return counts;
}

ParticleBudget place_domain_particles(int32_t pass) {
  ParticleBudget budget;
  ParticleSetupTables& t = particle_tables;
  const int32_t entries = entries_of(command_particle_subdomain);
  // Step 2: sub-domain IDs are unique, also against the parts that reserve
  // discrete particles.
  for (int32_t i = 1; i <= entries; ++i) {
    const int32_t id = entry_int(command_particle_subdomain, i, 1);
    const int32_t code = subdomain_error_code(entry_int(command_particle_subdomain, i, 2));
    for (int32_t j = i + 1; j <= entries; ++j)
      if (entry_int(command_particle_subdomain, j, 1) == id)
        input_error_value(code, i, subdomain_line(i, 1), 1, message_duplicate_subdomain, 1, id);
    for (int32_t p = 1; p <= n_parts; ++p)
      if (part_real(p, part_slot_particles) > 0.0 && part_i2u(p) == id)
        input_error_value(code, i, subdomain_line(i, 1), 1, message_duplicate_subdomain, 1, id);
  }
  if (pass == 1) check_particle_domain_input();
  // Step 3: run state.
  n_particle_subdomains = entries;
  particles_active = 1;
  n_domain_particles = 0;
  particle_list_length = 1;
  energy_terms.particle_contact_damping_energy = energy_terms.particle_contact_friction_energy = 0.0;
  particle_contact_time_step = 1e20;
  budget.distance_grid = entry_int(command_particle_domain, 1, 9);
  if (pass == 2) {
    ia[ip_pdomain_ptr_node] = 1;
    ia[ip_pdomain_ptr_face] = 1;
  }
  // Step 4: the box, the penalty stiffness and the end time.
  float domain[6];
  for (int a = 0; a < 3; ++a) {
    const double c0 = entry_real(command_particle_domain, 1, 7 + a), c1 = entry_real(command_particle_domain, 1, 10 + a);
    domain[a] = static_cast<float>(std::min(c0, c1));
    domain[a + 3] = static_cast<float>(std::max(c0, c1));
  }
  double stiffness = entry_real(command_particle_domain, 1, 3);
  if (stiffness == 0.0)
    stiffness = double{1e13f} * current_unit_factors[1] /
                (current_unit_factors[3] * current_unit_factors[3] * current_unit_factors[2] * current_unit_factors[2]);
  double end = entry_real(command_particle_domain, 1, 6);
  if (end == 0.0) end = 1e20;
  // Step 5: a particle state named by *INCLUDE_BINARY supplies the counts
  // of the three kinds and of the sub-domain records; the sub-domains are
  // then neither ordered, sampled nor budgeted, and no part reserves slots
  // (the file holds the reserved slots and their records).
  int32_t state_counts[5] = {};
  particles_from_state =
      particle_state_source.probe != nullptr && particle_state_source.probe(state_counts) ? 1 : 0;
  if (particles_from_state == 1) {
    for (int k = 0; k < 3; ++k) budget.kind_count[k + 1] = state_counts[k];
    n_particle_subdomains = state_counts[3];
    n_erosion_reservations = state_counts[4];
    t = ParticleSetupTables{};
    t.count.assign(1, 0);
    t.volume.assign(1, 0.0);
    // Soil keeps room for its grain contacts also when it comes from a file.
    if (budget.kind_count[particle_soil] != 0) particle_list_length = std::max(particle_list_length, 30);
  } else {
    // Steps 6 to 8: order, volumes (pass 1), budget.
    order_and_codes(entries);
    if (pass == 1) sample_volumes(domain);
    const size_t rows = static_cast<size_t>(entries);
    std::vector<double> weights(rows, 0.0);
    for (size_t p = 0; p < rows; ++p) {
      if (t.code[p] == 0) continue;
      const int32_t type = t.code[p] / 1000;
      weights[p] = row_density(static_cast<int32_t>(p)) * (type <= particle_he ? 10.0 : 1.0) * t.volume[p];
    }
    const int64_t total = static_cast<int64_t>(entry_real(command_particle_domain, 1, 1));
    const std::vector<int32_t> counts = counts_from_weights(weights, total);
    int32_t sph_first = 1;
    for (size_t p = 0; p < rows; ++p) {
      t.count[p] = t.code[p] != 0 ? counts[p] : 0;
      const int32_t type = t.code[p] / 1000;
      if (type >= 1 && type <= 4) budget.kind_count[type] += t.count[p];
      if (type != particle_sph) continue;
      ++budget.sph_subdomains;
      const int32_t material = t.code[p] % 1000;
      if (pass == 2) {
        const int64_t at = ip_pdomain_isph + 100 * int64_t{budget.sph_subdomains - 1};
        ia[at] = material;
        ia[at + 1] = material_type_of(material);
        ia[at + 2] = sph_first;
        ia[at + 3] = sph_first + t.count[p] - 1;
      }
      sph_first += t.count[p];
      if (t.count[p] > 0) budget.sph_history_length += int64_t{history_length_of(material_type_of(material))} * t.count[p];
    }
    // The gas slots of the powder grains lead the air particles.
    budget.kind_count[particle_air] += powder_gas_slots;
    // Steps 9 and 10: the reserve; soil keeps room for its grain contacts.
    t.reserve_count = 0;
    t.reserve_volume = 0.0;
    reserve_part_particles(budget);
    if (budget.kind_count[particle_soil] != 0) particle_list_length = std::max(particle_list_length, 30);
  }
  // Step 11: the domain record.
  if (pass == 2) {
    int32_t* idata = ia + ip_pdomain_idata - 1;
    float* rdata = sa + ip_pdomain_rdata - 1;
    for (int k = 1; k <= 4; ++k) idata[domain_iword::kind_count(k)] = budget.kind_count[k];
    idata[domain_iword::set_to_one] = 1;
    for (int k = 0; k < 6; ++k) idata[domain_iword::face_codes + k] = entry_int(command_particle_domain, 1, 3 + k);
    idata[domain_iword::before_first_update] = 1;
    idata[domain_iword::set_to_zero] = 0;
    idata[domain_iword::single_layout_soil] = 1;
    idata[domain_iword::single_layout_he_extra] = 0;
    idata[domain_iword::sph_subdomains] = budget.sph_subdomains;
    idata[domain_iword::distance_grid] = budget.distance_grid;
    for (int k = 0; k < 6; ++k) rdata[domain_rword::box_lo + k] = rdata[domain_rword::cell_lo + k] = domain[k];
    rdata[domain_rword::friction] = static_cast<float>(entry_real(command_particle_domain, 1, 2));
    rdata[domain_rword::stiffness] = static_cast<float>(-std::fabs(stiffness));
    rdata[domain_rword::end_time] = static_cast<float>(end);
    rdata[domain_rword::impulse_tau] = static_cast<float>(entry_real(command_particle_domain, 1, 4));
    rdata[domain_rword::impulse_smoothing] = static_cast<float>(entry_real(command_particle_domain, 1, 5));
  }
  // Step 12: the contact parts, the part table of "particle_contact.out",
  // the contact surface and, when asked for, its distance grid.
  n_domain_particles = budget.total();
  if (pass == 1 && particles_from_state == 0) check_particles_placed(n_domain_particles);
  budget.surface = particle_contact_surface(pass, n_domain_particles);
  return budget;
}
