// Placement of the particles of every sub-domain, their materials, thermal
// velocities and energies, the reserved slots of eroding parts, the time
// step estimates, the particle cell grid and the run-report sections.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database/element_geometry.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "geometry_update/geometry_state.h"
#include "input/usage.h"
#include "materials/mat_hjc_concrete.h"
#include "model/geometry/geometry_objects.h"
#include "model/geometry/geometry_selection.h"
#include "model/geometry/point_in_geometry.h"
#include "model/run_controls.h"
#include "model/set_phase_support.h"
#include "model/setup_support.h"
#include "model/split_groups.h"
#include "numerics/curves/curve_table.h"
#include "numerics/unit_systems.h"
#include "particles/particle_detonation.h"
#include "particles/particle_domain.h"
#include "particles/particle_domain_record.h"
#include "particles/particle_input_checks.h"
#include "particles/particle_random.h"
#include "particles/particle_result_fields.h"
#include "particles/particle_step.h"
#include "particles/particle_support.h"
#include "particles/sample_packing.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/material_slots.h"
#include "state/material_type_codes.h"
#include "state/boundary_state.h"
#include "state/energy_terms.h"
#include "state/particle_counts.h"
#include "state/setup_counts.h"
#include "state/step_state.h"

namespace {

constexpr int32_t label_width = 30;
constexpr double gas_constant_si = 8.3145;
constexpr double air_molar_mass_si = 0.029;
constexpr double atmosphere_si = 101300.0;

// Inverse error function at j/100 (j = 1..100) as the thermal sampling
// uses it: entries 5 to 22 hold the value of the next index and the last
// is capped at 3.0; times 1.4494 its mean square is 0.99992.
constexpr float thermal_quantile[100] = {
    0.009f, 0.018f, 0.027f, 0.036f, 0.053f, 0.062f, 0.071f, 0.080f, 0.089f, 0.098f, 0.107f, 0.116f, 0.125f,
    0.134f, 0.143f, 0.152f, 0.161f, 0.170f, 0.180f, 0.188f, 0.198f, 0.207f, 0.208f, 0.217f, 0.226f, 0.235f,
    0.245f, 0.254f, 0.263f, 0.273f, 0.283f, 0.292f, 0.302f, 0.312f, 0.321f, 0.331f, 0.341f, 0.351f, 0.361f,
    0.371f, 0.382f, 0.392f, 0.402f, 0.413f, 0.423f, 0.434f, 0.445f, 0.455f, 0.466f, 0.477f, 0.489f, 0.500f,
    0.511f, 0.523f, 0.535f, 0.547f, 0.559f, 0.571f, 0.583f, 0.596f, 0.608f, 0.621f, 0.634f, 0.648f, 0.661f,
    0.675f, 0.689f, 0.704f, 0.718f, 0.733f, 0.749f, 0.764f, 0.780f, 0.797f, 0.814f, 0.831f, 0.849f, 0.868f,
    0.887f, 0.907f, 0.927f, 0.949f, 0.971f, 0.994f, 1.018f, 1.044f, 1.071f, 1.100f, 1.131f, 1.164f, 1.199f,
    1.238f, 1.282f, 1.330f, 1.386f, 1.453f, 1.535f, 1.645f, 1.822f, 3.000f};

// Built-in high explosives: gamma, energy per volume (J/m3), density
// (kg/m3), co-volume, detonation velocity (m/s). USER (kind 4) takes its
// values from the entry.
struct HighExplosive {
  float gamma, energy, density, covolume, velocity;
};
constexpr HighExplosive he_table[16] = {
    {1.29f, 7.0e9f, 1630, 0.33f, 6930},  {1.27f, 9.0e9f, 1601, 0.36f, 8193},  {1.4f, 7.05e9f, 1500, 0.27f, 7680},
    {0, 0, 0, 0, 0},                     {1.56f, 1.01e10f, 1770, 0.21f, 8300}, {1.4f, 8.9e9f, 1650, 0.27f, 8300},
    {1.41f, 8.5e9f, 1717, 0.27f, 7980},  {1.36f, 1.05e10f, 1891, 0.33f, 9110}, {1.51f, 9.6e9f, 1821, 0.24f, 8480},
    {1.63f, 1.04e10f, 1865, 0.21f, 8820}, {1.52f, 9.0e9f, 1787, 0.24f, 8390}, {1.49f, 8.2e9f, 1730, 0.24f, 7910},
    {1.26f, 2.9e9f, 782, 0.24f, 5000},   {1.35f, 8.7e9f, 1672, 0.30f, 8330},  {1.46f, 7.637e9f, 1710, 0.24f, 7486},
    {1.33f, 7.05e9f, 1500, 0.30f, 7680}};
// Built-in soils: density, grain contact stiffness (Pa), friction, damping,
// fill fraction, shear cap. The cap is that of a "USER" soil left at 0:
// with a cap of 0 the tangential spring min(|u_t|, mu delta, cap mu (Ri +
// Rq)) is always 0, and the friction reported would act nowhere.
struct Soil {
  float density, stiffness, friction, damping, fill, cap;
};
constexpr Soil soil_table[2] = {{1620, 5.0e8f, 0.5f, 0, 0.6f, 1.0f}, {2020, 4.0e9f, 0, 0.005f, 0.625f, 1.0f}};

// Unit factors of the run: model units per kilogram, metre, second.
struct Units {
  double M = 1, L = 1, T = 1;
  double gas_constant() const { return gas_constant_si * M * L * L / (T * T); }
  double molar_mass() const { return air_molar_mass_si * M; }
  double density() const { return M / (L * L * L); }
  double pressure() const { return M / (L * T * T); }
  double velocity() const { return L / T; }
};

// The material constants of one sub-domain row in model units.
struct RowMaterial {
  int32_t type = 0, kind = 0;
  double gamma = 0, temperature = 0, density = 0, covolume = 0, energy = 0, xi = 0;
  double velocity = 0;  // detonation velocity, or -(curve index)
  int32_t velocity_curve = 0, burn_curve = 0;
  double stiffness = 0, friction = 0, damping = 0, cap = 0;
  double sound_speed = 0;
};

struct Geometry {
  int32_t type = 0;
  double params[16] = {};
};

struct Box {
  double lo[3], hi[3];
};

// Counts and first slots of the four kinds.
struct Ranges {
  int32_t count[5] = {};
  int32_t first[5] = {};
};

float* coord() { return sa + ip_pdomain_coord - 1; }

// Slots of the soil and SPH kinds: the columns of their material arrays.
int32_t soil_slots = 0, sph_slots = 0;

RowMaterial row_material(int32_t row, const Units& u) {
  const ParticleSetupTables& t = particle_tables;
  RowMaterial m;
  m.type = t.code[row] / 1000;
  m.kind = t.code[row] % 1000;
  const int32_t entry = t.entry[row];
  switch (m.type) {
    case particle_air: {
      m.gamma = 1.4f;
      m.density = double{1.2f} * u.density();
      m.covolume = 0.03f;
      // Still air stands at one atmosphere as the particle model measures a
      // gas: the pressure of its particles' thermal motion times the
      // dense-gas factor of their co-volume (what the sensors and the result
      // fields report). Its thermal motion is that of the temperature that
      // gives one atmosphere so (270.5 K for the table's 1.2 kg/m3; an ideal
      // gas at the table's 293 K read 7 to 20 kPa over the atmosphere).
      const double pressure = atmosphere_si / dense_gas_factor(m.covolume);
      m.temperature = pressure * air_molar_mass_si / (double{1.2f} * gas_constant_si);
      m.energy = pressure / (m.gamma - 1.0) * u.pressure();
      m.xi = (5.0 / 3.0 - m.gamma) / (m.gamma - 1.0);
      break;
    }
    case particle_he: {
      if (m.kind == 4) {
        m.density = t.parameter(row, 7);
        m.energy = t.parameter(row, 8);
        m.gamma = t.parameter(row, 9);
        m.covolume = t.parameter(row, 10);
        m.velocity = t.parameter(row, 11);
      } else {
        const HighExplosive& h = he_table[m.kind - 1];
        m.gamma = h.gamma;
        m.energy = double{h.energy} * u.pressure();
        m.density = double{h.density} * u.density();
        m.covolume = h.covolume;
        m.velocity = double{h.velocity} * u.velocity();
      }
      if (m.velocity < 0.0) {
        const int32_t id = static_cast<int32_t>(std::lround(std::fabs(m.velocity)));
        m.velocity_curve = curve_u2i(id, 0);
        if (m.velocity_curve == 0)
          input_error_value(subdomain_error_code(particle_he), entry, 3, 5, message_invalid_curve, 1, id);
        m.velocity = -m.velocity_curve;
      }
      m.temperature = m.energy * u.molar_mass() * (m.gamma - 1.0) / (m.density * u.gas_constant());
      m.xi = (5.0 / 3.0 - m.gamma) / (m.gamma - 1.0);
      const int32_t burn = static_cast<int32_t>(std::lround(t.parameter(row, 2)));
      if (burn != 0) {
        m.burn_curve = curve_u2i(burn, 0);
        if (m.burn_curve == 0)
          input_error_value(subdomain_error_code(particle_he), entry, 2, 4, message_invalid_curve, 1, burn);
        // The gradual burn runs only with the particle step on the devices:
        // on the host the charge would never release its energy.
        if (particles_on_gpu == 0) stop_not_available("*PARTICLE_HE with a burn curve");
      }
      break;
    }
    case particle_soil:
      if (m.kind == 3) {
        m.density = t.parameter(row, 7);
        m.stiffness = t.parameter(row, 8);
        m.friction = t.parameter(row, 9);
        m.damping = t.parameter(row, 10);
        m.covolume = t.parameter(row, 11) == 0.0 ? double{0.6f} : t.parameter(row, 11);
        m.cap = t.parameter(row, 12) == 0.0 ? 1.0 : t.parameter(row, 12);
      } else {
        const Soil& s = soil_table[m.kind - 1];
        m.density = double{s.density} * u.density();
        m.stiffness = double{s.stiffness} * u.pressure();
        m.friction = s.friction;
        m.damping = s.damping;
        m.covolume = s.fill;
        m.cap = s.cap;
      }
      break;
    case particle_sph: {
      const int32_t mtype = material_type_of(m.kind);
      m.density = material_parameter(m.kind, slot_density);
      const double shear = material_parameter(m.kind, slot_shear_modulus);
      const double bulk = material_parameter(m.kind, mtype == material_type_hjc_concrete ? hjc::k1 : slot_bulk_modulus);
      m.sound_speed = m.density > 0.0 ? std::sqrt((1.3333 * shear + bulk) / m.density) : 0.0;
      sph_kernel_ratio = mtype == material_type_fluid ? 2.0 : 2.5;
      break;
    }
    default: break;
  }
  return m;
}

// Report lines: the label padded with blanks to 30 characters, then the value.
void line_int(const char* text, int32_t value) { report_int(pad_right(text, label_width), value, label_width, 1); }
void line_real(const char* text, double value) { report_real(pad_right(text, label_width), value, label_width); }
void line_text(const char* text, std::string_view value) {
  report_text(pad_right(text, label_width), value, label_width);
}

const char* type_name(int32_t type) {
  static const char* const names[] = {"", "Air", "High explosive", "Soil", "SPH"};
  return names[type];
}

// Whether a lattice point belongs to row `row`: in the domain box (bounds
// included), in the row's geometry and in none of the later rows'.
bool accepted(const double x[3], const Box& domain, const std::vector<Geometry>& g, size_t row) {
  for (int a = 0; a < 3; ++a)
    if (x[a] < domain.lo[a] || x[a] > domain.hi[a]) return false;
  if (g[row].type != 0) {
    int32_t inside = 0;
    point_in_geometry(x, g[row].params, g[row].type, inside, 0.0);
    if (inside == 0) return false;
  }
  for (size_t later = row + 1; later < g.size(); ++later) {
    int32_t inside = g[later].type == 0 ? 1 : 0;
    if (inside == 0) point_in_geometry(x, g[later].params, g[later].type, inside, 0.0);
    if (inside != 0) return false;
  }
  return true;
}

// The bracketed update of the lattice scale f after a pass with ratio q.
void update_scale(double q, double& f, double& lower, double& upper) {
  if (q > 1.0 && lower <= f) lower = f;
  if (q < 1.0 && f <= upper) upper = f;
  f *= std::cbrt(q);
  if (f < lower || f > upper) f = 0.5 * (lower + upper);
}

// The accepted points of one lattice pass, in visiting order: the caller
// gives the candidate count and a function producing candidate c. The
// acceptance tests run on all cores; the order of the result is the
// visiting order whatever the thread count.
template <class Candidate>
std::vector<int64_t> accepted_points(int64_t candidates, const Candidate& point, const Box& domain,
                                     const std::vector<Geometry>& g, size_t row) {
  std::vector<unsigned char> ok(static_cast<size_t>(candidates), 0);
#pragma omp parallel for schedule(static)
  for (int64_t c = 0; c < candidates; ++c) {
    double x[3];
    point(c, x);
    ok[static_cast<size_t>(c)] = accepted(x, domain, g, row) ? 1 : 0;
  }
  std::vector<int64_t> list;
  for (int64_t c = 0; c < candidates; ++c)
    if (ok[static_cast<size_t>(c)] != 0) list.push_back(c);
  return list;
}

struct Filled {
  int32_t placed = 0;
  double largest_radius = 0.0;
  double cell = 0.0;       // final cell size (packed) or spacing (regular)
  double smoothing = 0.0;  // SPH smoothing length
  // Regular lattice: the spacings along its axes (the spacing above is the
  // smallest of them) and the axis of the smallest.
  double widest = 0.0;
  int32_t thinnest_axis = 0;
};

// Marks the slots empty before a lattice pass (see empty_particle_slots).
void empty_slots(int32_t first, int32_t n) {
  ParticleArrays slots;
  slots.leak = ia + ip_pdomain_leak;
  slots.clamp = ia + ip_pdomain_clamp;
  slots.velo = sa + ip_pdomain_velo;
  slots.edet = sa + ip_pdomain_edet;
  slots.eint = sa + ip_pdomain_eint;
  empty_particle_slots(slots, first, n);
}

void store_position(int32_t p, const double x[3], double r) {
  float* c = coord() + 4 * static_cast<int64_t>(p - 1);
  for (int a = 0; a < 3; ++a) {
    c[1 + a] = static_cast<float>(x[a]);
    sa[ip_pdomain_ini_coord + 3 * static_cast<int64_t>(p - 1) + a] = static_cast<float>(x[a]);
  }
  c[4] = static_cast<float>(r);
  sa[ip_pdomain_rad + p - 1] = static_cast<float>(r);
}

void store_velocity(int32_t p, const double v[3], double mass) {
  float* w = sa + ip_pdomain_velo + 4 * static_cast<int64_t>(p - 1);
  for (int a = 0; a < 3; ++a) w[a] = static_cast<float>(v[a]);
  w[3] = static_cast<float>(mass);
  sa[ip_pdomain_mass + p - 1] = static_cast<float>(mass);
}

// Regular lattice of an SPH row.
Filled regular_lattice(size_t row, int32_t first, int32_t n, double mass, const RowMaterial& m, const Box& bb,
                       const Box& domain, const std::vector<Geometry>& g, const int32_t codes[6], int32_t sph_first) {
  Filled out;
  const float xb[3] = {static_cast<float>(bb.lo[0]), static_cast<float>(bb.lo[1]), static_cast<float>(bb.lo[2])};
  const float ext[3] = {static_cast<float>(bb.hi[0] - bb.lo[0]), static_cast<float>(bb.hi[1] - bb.lo[1]),
                        static_cast<float>(bb.hi[2] - bb.lo[2])};
  const double volume = particle_tables.volume[row];
  double f = 1.0, lower = 0.1, upper = 10.0;
  for (int32_t pass = 1; pass <= 100; ++pass) {
    empty_slots(first, n);
    const double s0 = std::cbrt(f * volume / n);
    int32_t cnt[3];
    for (int a = 0; a < 3; ++a) cnt[a] = static_cast<int32_t>(ext[a] / s0) + 1;
    const double s = std::min({ext[0] / cnt[0], ext[1] / cnt[1], ext[2] / cnt[2]});
    out.widest = std::max({ext[0] / cnt[0], ext[1] / cnt[1], ext[2] / cnt[2]});
    for (int a = 0; a < 3; ++a)
      if (ext[a] / cnt[a] == s) out.thinnest_axis = a;
    const double h = sph_kernel_ratio * s;
    const double r = static_cast<float>(1.4 * s);
    const int64_t candidates = int64_t{cnt[0]} * cnt[1] * cnt[2];
    const auto point = [&](int64_t c, double x[3]) {
      const int64_t k = c % cnt[2], j = (c / cnt[2]) % cnt[1], i = c / (int64_t{cnt[1]} * cnt[2]);
      const int64_t idx[3] = {i, j, k};
      for (int a = 0; a < 3; ++a)
        x[a] = double{xb[a]} + double{static_cast<float>((static_cast<float>(idx[a]) + 0.5f) / static_cast<float>(cnt[a]))} *
                                   double{ext[a]};
    };
    const std::vector<int64_t> list = accepted_points(candidates, point, domain, g, row);
    const int32_t placed = static_cast<int32_t>(std::min<int64_t>(n, static_cast<int64_t>(list.size())));
    const bool overflow = static_cast<int64_t>(list.size()) > n;
#pragma omp parallel for schedule(static)
    for (int32_t q = 0; q < placed; ++q) {
      const int32_t p = first + q;
      double x[3];
      point(list[static_cast<size_t>(q)], x);
      store_position(p, x, r);
      const double v[3] = {0, 0, 0};
      store_velocity(p, v, mass);
      sa[ip_pdomain_eint + p - 1] = 0.0f;
      ia[ip_pdomain_leak + p - 1] = 0;
      ia[ip_pdomain_active + p - 1] = 1;
      const int64_t c = list[static_cast<size_t>(q)];
      const int64_t k = c % cnt[2], j = (c / cnt[2]) % cnt[1], i = c / (int64_t{cnt[1]} * cnt[2]);
      const bool clamp = (codes[0] == 2 && i == 0) || (codes[3] == 2 && i == cnt[0] - 1) ||
                         (codes[1] == 2 && j == 0) || (codes[4] == 2 && j == cnt[1] - 1) ||
                         (codes[2] == 2 && k == 0) || (codes[5] == 2 && k == cnt[2] - 1);
      ia[ip_pdomain_clamp + p - 1] = clamp ? 1 : 0;
      const int64_t local = p - sph_first;
      const int64_t nsph = sph_slots;
      sa[ip_pdomain_cmat_sph + local] = static_cast<float>(m.sound_speed);
      sa[ip_pdomain_cmat_sph + nsph + local] = static_cast<float>(h);
    }
    out.placed = placed;
    out.largest_radius = r;
    out.cell = s;
    out.smoothing = h;
    const double q = static_cast<double>(list.size()) / n;
    update_scale(q, f, lower, upper);
    if (pass >= 52 && overflow) f *= 1.001;
    if (!(overflow || (pass <= 19 && q < 0.999))) break;
  }
  return out;
}

// Packed-sample lattice of an air, high-explosive or soil row: cells of the
// sample packing tile the row's bounding box.
Filled packed_lattice(size_t row, int32_t first, int32_t n, double mass, const RowMaterial& m, const Box& bb,
                      const Box& domain, const std::vector<Geometry>& g, const Units& u, int64_t seed,
                      int32_t soil_first) {
  Filled out;
  const double fill = sample_packing_fill();
  const double volume = particle_tables.volume[row];
  const double c0 = std::cbrt(volume / (n / double{sample_sphere_count}));
  const double ext[3] = {bb.hi[0] - bb.lo[0], bb.hi[1] - bb.lo[1], bb.hi[2] - bb.lo[2]};
  double f = 1.0, lower = 0.1, upper = 10.0, q = 0.0;
  for (int32_t pass = 1; pass <= 20 && q < 0.999; ++pass) {
    empty_slots(first, n);
    const double c = f * c0;
    int32_t cnt[3];
    for (int a = 0; a < 3; ++a) cnt[a] = static_cast<int32_t>(ext[a] / c) + 1;
    const double scale = c * std::cbrt(m.covolume / fill);
    const double scale_he = c * std::cbrt(0.45 / fill);
    const int64_t cells = int64_t{cnt[0]} * cnt[1] * cnt[2];
    // Cells with i outermost and k innermost, then the spheres of the cell.
    const auto point = [&](int64_t cand, double x[3]) {
      const int64_t s = cand % sample_sphere_count, cell = cand / sample_sphere_count;
      const int64_t k = cell % cnt[2], j = (cell / cnt[2]) % cnt[1], i = cell / (int64_t{cnt[1]} * cnt[2]);
      const SampleSphere& sp = particle_sample[s];
      x[0] = bb.lo[0] + static_cast<double>(i) * c + c * sp.x;
      x[1] = bb.lo[1] + static_cast<double>(j) * c + c * sp.y;
      x[2] = bb.lo[2] + static_cast<double>(k) * c + c * sp.z;
    };
    const std::vector<int64_t> list = accepted_points(cells * sample_sphere_count, point, domain, g, row);
    const int32_t placed = static_cast<int32_t>(std::min<int64_t>(n, static_cast<int64_t>(list.size())));
    const bool overflow = static_cast<int64_t>(list.size()) > n;
    double largest = 0.0;
#pragma omp parallel for schedule(static) reduction(max : largest)
    for (int32_t k = 0; k < placed; ++k) {
      const int32_t p = first + k;
      const int64_t cand = list[static_cast<size_t>(k)];
      const double sample_radius = particle_sample[cand % sample_sphere_count].radius;
      double x[3];
      point(cand, x);
      const double r = (m.type == particle_he ? scale_he : scale) * sample_radius;
      largest = std::max(largest, r);
      store_position(p, x, r);
      ia[ip_pdomain_leak + p - 1] = 0;
      float* edet = sa + ip_pdomain_edet + 5 * static_cast<int64_t>(p - 1);
      double v[3] = {0, 0, 0};
      switch (m.type) {
        case particle_air: {
          sample_thermal_velocity(u.gas_constant(), m.temperature, u.molar_mass(), seed, p, v);
          store_velocity(p, v, mass);
          const float* w = sa + ip_pdomain_velo + 4 * static_cast<int64_t>(p - 1);
          const double v2 = double{w[0]} * w[0] + double{w[1]} * w[1] + double{w[2]} * w[2];
          sa[ip_pdomain_xi + p - 1] = static_cast<float>(m.xi);
          sa[ip_pdomain_eint + p - 1] = static_cast<float>(m.xi * mass * v2 / 2.0);
          ia[ip_pdomain_active + p - 1] = 1;
          break;
        }
        case particle_he: {
          store_velocity(p, v, mass);
          sa[ip_pdomain_xi + p - 1] = static_cast<float>(m.xi);
          sa[ip_pdomain_eint + p - 1] = 0.0f;
          double vd[3];
          sample_thermal_velocity(u.gas_constant(), m.temperature, u.molar_mass(), seed, p, vd);
          double v2 = 0.0;
          for (int a = 0; a < 3; ++a) {
            edet[a] = static_cast<float>(vd[a]);
            v2 += double{edet[a]} * edet[a];
          }
          edet[3] = static_cast<float>(m.xi * mass * v2 / 2.0);
          edet[4] = 0.0f;
          float* burn = sa + ip_pdomain_cinit + 5 * static_cast<int64_t>(p - 1);
          burn[0] = static_cast<float>(particle_tables.parameter(static_cast<int32_t>(row), 1));
          burn[1] = static_cast<float>(m.burn_curve);
          burn[2] = 1.0f;
          burn[3] = static_cast<float>(r);
          burn[4] = static_cast<float>(scale * sample_radius);
          sa[ip_pdomain_vdet + p - 1] = static_cast<float>(m.velocity);
          ia[ip_pdomain_active + p - 1] = 0;
          break;
        }
        default: {  // soil
          store_velocity(p, v, mass);
          sa[ip_pdomain_xi + p - 1] = 0.0f;
          sa[ip_pdomain_eint + p - 1] = 0.0f;
          ia[ip_pdomain_active + p - 1] = 1;
          const int64_t local = p - soil_first, ns = soil_slots;
          sa[ip_pdomain_cmat_soil + local] = static_cast<float>(c * m.stiffness);
          sa[ip_pdomain_cmat_soil + ns + local] = static_cast<float>(m.friction);
          sa[ip_pdomain_cmat_soil + 2 * ns + local] =
              static_cast<float>(2.0 * m.damping * std::sqrt(mass * c * m.stiffness));
          sa[ip_pdomain_cmat_soil + 3 * ns + local] = static_cast<float>(m.cap);
          break;
        }
      }
      if (m.type != particle_he)
        for (int a = 0; a < 5; ++a) edet[a] = 0.0f;
    }
    out.placed = placed;
    out.largest_radius = largest;
    out.cell = c;
    q = static_cast<double>(list.size()) / n;
    update_scale(q, f, lower, upper);
    if (!overflow && q >= 0.999) break;
    if (overflow) q = 0.0;  // another pass while the pass overflowed
  }
  return out;
}

// Ties every placed particle that lies inside a solid element of the part
// to that element (element and family, local coordinates, inactive): the
// elements are bucketed on a 10 x 10 x 10 grid over their nodes' box, and
// each particle tries the elements of its bucket in list order.
void place_inside_part_elements(int32_t first, int32_t part_id, int32_t placed) {
  perode_active = 1;
  const int32_t part = part_u2i(part_id, 0);
  struct Element {
    int32_t e, family;
    double box[6];
  };
  std::vector<Element> elements;
  double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
  for (int32_t f = 1; f <= 9 && part > 0; ++f)
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      if (element_part(e, f) != part) continue;
      Element el{e, f, {}};
      element_bounding_box(e, f, el.box);
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], el.box[a]);
        hi[a] = std::max(hi[a], el.box[a + 3]);
      }
      elements.push_back(el);
    }
  if (elements.empty()) return;
  constexpr int32_t cells = 10;
  double size[3];
  for (int a = 0; a < 3; ++a) size[a] = hi[a] > lo[a] ? (hi[a] - lo[a]) / cells : 1.0;
  const auto cell = [&](int a, double x) {
    return std::clamp(static_cast<int32_t>(std::floor((x - lo[a]) / size[a])), 0, cells - 1);
  };
  std::vector<std::vector<int32_t>> bucket(cells * cells * cells);
  for (size_t k = 0; k < elements.size(); ++k) {
    const Element& el = elements[k];
    int32_t b0[3], b1[3];
    for (int a = 0; a < 3; ++a) {
      b0[a] = cell(a, el.box[a]);
      b1[a] = cell(a, el.box[a + 3]);
    }
    for (int32_t z = b0[2]; z <= b1[2]; ++z)
      for (int32_t y = b0[1]; y <= b1[1]; ++y)
        for (int32_t x = b0[0]; x <= b1[0]; ++x) bucket[(z * cells + y) * cells + x].push_back(static_cast<int32_t>(k));
  }
#pragma omp parallel for schedule(dynamic, 256)
  for (int32_t q = first; q < first + placed; ++q) {
    const float* c = coord() + 4 * static_cast<int64_t>(q - 1);
    const double x[3] = {c[1], c[2], c[3]};
    for (const int32_t k : bucket[(cell(2, x[2]) * cells + cell(1, x[1])) * cells + cell(0, x[0])]) {
      const Element& el = elements[static_cast<size_t>(k)];
      double local[4];
      locate_in_element(x, el.e, el.family, local);
      bool inside = false;
      switch (el.family) {
        case 2: case 4: case 6:
          inside = std::max({std::fabs(local[0]), std::fabs(local[1]), std::fabs(local[2])}) < 1.0001;
          break;
        case 1: case 3: case 5: inside = std::min({local[0], local[1], local[2], local[3]}) > -1e-4; break;
        default:
          inside = std::min({local[0], local[1], local[2]}) > -1e-4 && std::fabs(local[3]) < 1.0001;
          break;
      }
      if (!inside) continue;
      ia[ip_pdomain_element + 2 * static_cast<int64_t>(q - 1)] = el.e;
      ia[ip_pdomain_element + 2 * static_cast<int64_t>(q - 1) + 1] = el.family;
      for (int a = 0; a < 4; ++a) sa[ip_pdomain_parloc + 4 * static_cast<int64_t>(q - 1) + a] = static_cast<float>(local[a]);
      ia[ip_pdomain_active + q - 1] = 0;
      break;
    }
  }
}

// The reservation records of the parts with discrete particles, by kind
// (2 high explosive, 3 soil): part index, slots.
struct Reservation {
  int32_t part, slots, kind;
};

std::vector<Reservation> part_reservations() {
  std::vector<Reservation> list;
  for (int32_t p = 1; p <= n_parts; ++p) {
    const double d = part_real(p, part_slot_particles);
    if (!(d > 0.0) || part_element_count(p) == 0) continue;
    list.push_back({p, round_half_away(d), part_material_type(p) == material_type_lee_tarver ? particle_he : particle_soil});
  }
  return list;
}

void write_record(int32_t& record, int32_t id, int32_t code, int32_t slots, int32_t reserve, int32_t first) {
  int32_t* w = ia + ip_pdomain_ipart + 10 * static_cast<int64_t>(record);
  w[0] = id;
  w[1] = code;
  w[2] = slots;
  w[3] = reserve;
  w[4] = first;
  ++record;
}

}  // namespace

void empty_particle_slots(const ParticleArrays& a, int32_t first, int32_t n) {
  for (int32_t p = first; p < first + n; ++p) {
    a.leak[p - 1] = 1;
    a.clamp[p - 1] = 0;
    for (int c = 0; c < 3; ++c) a.v(p)[c] = 0.0f;
    for (int c = 0; c < 5; ++c) a.edet[5 * static_cast<int64_t>(p - 1) + c] = 0.0f;
    a.eint[p - 1] = -1.0f;
  }
}

void sample_thermal_velocity(double gas_constant, double temperature, double molar_mass, int64_t seed, int32_t particle,
                             double v[3]) {
  const double scale = std::sqrt(gas_constant * temperature / molar_mass) * 1.4494;
  for (uint32_t a = 0; a < 3; ++a) {
    const double d =
        1.0 - 2.0 * double{uniform_draw(seed, RandomPurpose::thermal_velocity, static_cast<uint64_t>(particle), a)};
    const int32_t j = std::max(1, static_cast<int32_t>(100.0 * std::fabs(d)));
    v[a] = (d < 0.0 ? -1.0 : 1.0) * scale * double{thermal_quantile[std::min(j, 100) - 1]};
  }
}

namespace {

// The energy of the particles read from a particle state, counted as the
// set-up counts its own: air (and detonated high explosive) by kinetic plus
// internal energy, high explosive still to detonate by its detonation
// state; soil carries none.
double restored_particle_energy(const Ranges& k) {
  // The energy the first update will book (air and explosive particles in
  // the step, soil and SPH-type particles in use) plus what it will book to
  // the flux (free particles that had left without being booked), so that
  // the balance does not move at the first step.
  double energy = 0.0;
  const int32_t last_he = k.first[particle_he] + k.count[particle_he] - 1;
  const int32_t last = k.first[particle_sph] + k.count[particle_sph] - 1;
  for (int32_t q = 1; q <= last; ++q) {
    const float eint = sa[ip_pdomain_eint + q - 1];
    const bool left = ia[ip_pdomain_leak + q - 1] != 0;
    if (left) {
      if (ia[ip_pdomain_element + 2 * int64_t{q - 1}] != 0 || eint == -1.0f) continue;
    } else if (q > last_he && ia[ip_pdomain_active + q - 1] != 1) {
      continue;
    }
    const double m = sa[ip_pdomain_mass + q - 1];
    const bool explosive = q >= k.first[particle_he] && q <= last_he;
    const bool waiting = explosive && ia[ip_pdomain_active + q - 1] == 0;
    const float* v = waiting ? sa + ip_pdomain_edet + 5 * static_cast<int64_t>(q - 1)
                             : sa + ip_pdomain_velo + 4 * static_cast<int64_t>(q - 1);
    const double e = waiting ? v[3] : (left || q <= last_he) ? eint : 0.0;
    energy += m * (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]) / 2.0 + e;
  }
  return energy;
}

// The short blocks of the sub-domains a particle state brought: type, ID
// and material name of each record (the reservations of eroding parts are
// reported with their parts).
void report_restored_subdomains() {
  for (int32_t r = 0; r < particle_subdomain_count; ++r) {
    const int32_t* w = ia + ip_pdomain_ipart + 10 * static_cast<int64_t>(r);
    const int32_t type = w[1] / 1000, kind = w[1] % 1000;
    if (w[3] == 1 || type < particle_air || type > particle_soil) continue;
    line_text("  Sub-domain type", type_name(type));
    line_int("  Sub-domain ID", w[0]);
    const std::span<const char* const> names = particle_kind_names(type);
    if (kind >= 1 && kind <= static_cast<int32_t>(names.size())) line_text("  Material type", names[kind - 1]);
    report_blank_line();
  }
}

}  // namespace

void particle_domain_setup() {
  ParticleSetupTables& t = particle_tables;
  const int64_t seed = particle_seed();
  Units u;
  // Step 2: counts and ranges.
  Ranges k;
  for (int32_t type = 1; type <= 4; ++type) k.count[type] = ia[ip_pdomain_idata + domain_iword::kind_count(type) - 1];
  k.first[1] = 1;
  for (int32_t type = 2; type <= 4; ++type) k.first[type] = k.first[type - 1] + k.count[type - 1];
  soil_slots = k.count[particle_soil];
  sph_slots = k.count[particle_sph];
  energy_terms.particle_internal_energy = energy_terms.particle_flux_energy = 0.0;
  // Step 3: box and boundary codes; a face on a symmetry plane reflects.
  float* rdata = sa + ip_pdomain_rdata - 1;
  int32_t* idata = ia + ip_pdomain_idata - 1;
  Box domain;
  for (int a = 0; a < 3; ++a) {
    domain.lo[a] = rdata[domain_rword::box_lo + a];
    domain.hi[a] = rdata[domain_rword::box_hi + a];
  }
  int32_t codes[6];
  for (int f = 0; f < 6; ++f) codes[f] = entry_int(command_particle_domain, 1, 3 + f);
  for (int plane = 0; plane < 3; ++plane) {
    if (symmetry_plane_active[plane] == 0) continue;
    for (int a = 0; a < 3; ++a) {
      if (ra[ip_symm_plane_dir + 3 * plane + a] != 1.0) continue;
      const double at = ra[ip_symm_plane_coord + 3 * plane + a];
      if (std::fabs(at - domain.lo[a]) < symmetry_tolerance) codes[a] = 1;
      if (std::fabs(at - domain.hi[a]) < symmetry_tolerance) codes[a + 3] = 1;
    }
  }
  for (int f = 0; f < 6; ++f) idata[domain_iword::face_codes + f] = std::min(codes[f], 1);
  // Steps 4 and 5: the unit system and its factors.
  if (model_unit_system == 0) input_error(command_particle_domain, 1, 1, 0, message_invalid_unit_system, 1);
  u.M = current_unit_factors[1];
  u.L = current_unit_factors[2];
  u.T = current_unit_factors[3];
  // Step 6: the domain block.
  const int32_t entity_type = entry_int(command_particle_domain, 1, 1);
  const int32_t entity_id = entry_int(command_particle_domain, 1, 2);
  report_int("[ PARTICLE DOMAIN ]", 0, 19, 0);
  report_blank_line();
  line_text("  Entity type", entity_type == 0 && entity_id == 0 ? std::string("0") : entity_type_name(entity_type));
  line_int("  Entity ID", entity_id == -100 ? 0 : entity_id);
  line_int("  Total number of particles", k.count[1] + k.count[2] + k.count[3] + k.count[4]);
  line_real("  Friction coefficient", rdata[domain_rword::friction]);
  line_real("  Penalty stiffness", std::fabs(rdata[domain_rword::stiffness]));
  line_real("  Temporal impulse smoothing", rdata[domain_rword::impulse_tau]);
  line_text("  Spatial impulse smoothing", rdata[domain_rword::impulse_smoothing] >= 1.0f ? "yes" : "no");
  static const char* const box_labels[6] = {"  x0", "  y0", "  z0", "  x1", "  y1", "  z1"};
  for (int f = 0; f < 6; ++f) line_real(box_labels[f], rdata[domain_rword::box_lo + f]);
  static const char* const code_labels[6] = {"  bcx0", "  bcy0", "  bcz0", "  bcx1", "  bcy1", "  bcz1"};
  for (int f = 0; f < 6; ++f) line_int(code_labels[f], codes[f]);
  report_blank_line();
  // Step 7: a particle state named by *INCLUDE_BINARY: the particles, their
  // sub-domain records and the domain reals 45 to 48, whose first two start
  // the detonation end times. The particles' energy is booked as the
  // sub-domains' would be.
  const bool from_state = particles_from_state == 1;
  double detonation_end = 0.0, release_end = 0.0;
  if (from_state) {
    particle_subdomain_count = 0;
    particle_state_source.apply();
    detonation_end = rdata[domain_rword::detonation_end];
    release_end = rdata[domain_rword::release_end];
    energy_terms.particle_internal_energy += restored_particle_energy(k);
  }
  // Step 8: geometries and the reservation records.
  const size_t rows = t.id.size();
  std::vector<Geometry> g(rows);
  for (size_t p = 0; p < rows; ++p) {
    if (t.geometry[p] == 0) continue;
    int32_t gid = t.geometry[p];
    geometry_find(gid, g[p].type, g[p].params, 0);
  }
  const std::vector<Reservation> reservations = part_reservations();
  // Record positions: air rows, high-explosive rows and reservations, soil
  // rows and reservations, SPH rows.
  int32_t record = 0;
  int32_t next_slot[5];
  for (int32_t type = 1; type <= 4; ++type) next_slot[type] = k.first[type];
  // The powder grains' gas slots lead the air particles: parked at the
  // domain's low corner, inactive and without mass until a grain releases
  // them.
  if (!from_state) {
    next_slot[particle_air] += powder_gas_slots;
    for (int32_t q = 1; q <= powder_gas_slots; ++q) {
      const double corner[3] = {domain.lo[0], domain.lo[1], domain.lo[2]}, rest[3] = {0.0, 0.0, 0.0};
      store_position(q, corner, 0.0);
      store_velocity(q, rest, 0.0);
      ia[ip_pdomain_active + q - 1] = 0;
      ia[ip_pdomain_leak + q - 1] = 0;
      sa[ip_pdomain_eint + q - 1] = 0.0f;
      sa[ip_pdomain_xi + q - 1] = 0.0f;
    }
  }
  std::vector<int32_t> row_first(rows, 0);
  for (int32_t type = 1; type <= 4 && !from_state; ++type) {
    for (size_t p = 0; p < rows; ++p) {
      if (t.code[p] / 1000 != type || t.count[p] <= 0) continue;
      row_first[p] = next_slot[type];
      write_record(record, t.id[p], t.code[p], t.count[p], 0, 0);
      next_slot[type] += t.count[p];
    }
    for (const Reservation& r : reservations)
      if (r.kind == type) {
        write_record(record, part_i2u(r.part), type == particle_he ? 2004 : 3001, r.slots, 1, next_slot[type]);
        next_slot[type] += r.slots;
      }
  }
  if (!from_state) particle_subdomain_count = record;
  // Step 9: the sub-domains.
  report_int("[ PARTICLE SUB-DOMAINS ]", 0, 24, 0);
  report_blank_line();
  if (from_state) report_restored_subdomains();
  double estimate_air = 1e20, estimate_he_active = 1e20, estimate_he = 1e20, estimate_soil = 1e20,
         estimate_sph = 1e20;
  for (size_t p = 0; p < rows; ++p) {
    const int32_t n = t.count[p];
    if (n <= 0) continue;
    if (!(t.volume[p] > 0.0))
      input_error(command_particle_subdomain, 1, static_cast<int32_t>(p) + 2, 2, message_no_volume, 1);
    const RowMaterial m = row_material(static_cast<int32_t>(p), u);
    Box bb = domain;
    if (g[p].type != 0) {
      float lo[3], hi[3];
      geometry_bounding_box(g[p].params, g[p].type, lo, hi);
      for (int a = 0; a < 3; ++a) {
        bb.lo[a] = lo[a];
        bb.hi[a] = hi[a];
      }
    }
    const double mass = m.density * t.volume[p] / n;
    line_text("  Sub-domain type", type_name(m.type));
    const int32_t first = row_first[p];
    const Filled filled =
        m.type == particle_sph
            ? regular_lattice(p, first, n, mass, m, bb, domain, g, codes, k.first[particle_sph])
            : packed_lattice(p, first, n, mass, m, bb, domain, g, u, seed, k.first[particle_soil]);
    // An SPH-type sub-domain thinner than half its lattice spacing gets one
    // layer whose spacing, and so radius and smoothing length, is its
    // thickness: a thin slab of a coarse lattice would drive the step down
    // with it.
    if (m.type == particle_sph && filled.cell < 0.5 * filled.widest) {
      static const char* const axis = "xyz";
      const int32_t entry = t.entry[p];
      input_error_text(subdomain_error_code(particle_sph), entry, subdomain_line(entry, 2), 2,
                       std::string("The sub-domain is ") + four_digits(filled.cell) + " thick along " +
                           axis[filled.thinnest_axis] + ", less than half its lattice spacing " +
                           four_digits(filled.widest) +
                           ": its particles would take that thickness as their size; give it more particles or "
                           "thickness");
    }
    // Particles of a part geometry may be tied to the part's elements.
    if (g[p].type == geometry_part && std::lround(t.parameter(static_cast<int32_t>(p), 4)) == 1)
      place_inside_part_elements(first, static_cast<int32_t>(std::lround(g[p].params[0])), filled.placed);
    // A sub-domain whose lattice could not fill its slots (its geometry
    // mostly covered by later sub-domains, or too thin for the lattice)
    // carries less mass than its budget: the attention file says so.
    if (filled.placed < 0.999 * n) {
      const std::string note = " Sub-domain " + std::to_string(t.id[p]) + ": " + std::to_string(filled.placed) +
                               " of " + std::to_string(n) + " particles placed";
      attention_text(note, "", static_cast<int32_t>(note.size()), 0);
    }
    // Step 17: the energy the particles carry. Air held by an element is
    // left out of the update's sums until its element frees it, so it is
    // left out here too (the balance would drop by it at the first step).
    double energy = 0.0;
    for (int32_t q = first; q < first + filled.placed; ++q) {
      if (m.type == particle_air && ia[ip_pdomain_element + 2 * static_cast<int64_t>(q - 1)] != 0) continue;
      if (m.type == particle_air) {
        const float* w = sa + ip_pdomain_velo + 4 * static_cast<int64_t>(q - 1);
        energy += double{sa[ip_pdomain_mass + q - 1]} * (double{w[0]} * w[0] + double{w[1]} * w[1] + double{w[2]} * w[2]) / 2.0 +
                  sa[ip_pdomain_eint + q - 1];
      } else if (m.type == particle_he) {
        const float* e = sa + ip_pdomain_edet + 5 * static_cast<int64_t>(q - 1);
        energy += double{sa[ip_pdomain_mass + q - 1]} * (double{e[0]} * e[0] + double{e[1]} * e[1] + double{e[2]} * e[2]) / 2.0 +
                  e[3];
      }
    }
    energy_terms.particle_internal_energy += energy;
    // Step 18: the rest of the block and the time step estimate.
    line_int("  Sub-domain ID", t.id[p]);
    line_int("  Geometry ID", t.geometry[p]);
    if (m.type == particle_sph) {
      line_int("  Material ID", mat_i2u(m.kind));
    } else {
      line_text("  Material type", particle_kind_names(m.type)[m.kind - 1]);
      line_real("  Density", m.density);
    }
    if (m.type == particle_air || m.type == particle_he) {
      line_real("  Specific internal energy", m.energy);
      line_real("  gamma", m.gamma);
      line_real("  Co-volume", m.covolume);
      if (m.type == particle_he) {
        if (m.velocity_curve != 0) {
          line_int("  Detonation velocity curve", m.velocity_curve);
        } else {
          line_real("  Detonation velocity", m.velocity);
        }
      }
    } else if (m.type == particle_soil) {
      line_real("  Grain contact stiffness", m.stiffness);
      line_real("  Grain contact friction", m.friction);
      line_real("  Grain contact damping", m.damping);
      line_real("  Fill fraction", m.covolume);
      line_real("  Shear cap", m.cap);
    }
    line_real("  Volume", t.volume[p]);
    line_real("  Mass", m.density * t.volume[p]);
    line_real("  Internal energy", (m.type <= particle_he ? m.energy : 0.0) * t.volume[p]);
    line_int("  Number of particles", n);
    line_real("  Particle mass", mass);
    if (m.type == particle_sph) {
      line_real("  Smoothing length", filled.smoothing);
    } else {
      line_real("  Particle radius", filled.largest_radius);
    }
    report_blank_line();
    const double r1 = sa[ip_pdomain_rad + first - 1];
    const double thermal = std::sqrt(3.0 * u.gas_constant() * m.temperature / u.molar_mass());
    switch (m.type) {
      case particle_air: estimate_air = std::min(estimate_air, r1 / thermal); break;
      case particle_he:
        estimate_he_active = std::min(estimate_he_active, double{0.08f} * r1 / thermal);
        estimate_he = std::min(estimate_he, 3.5 * r1 / thermal);
        break;
      case particle_soil: {
        const double d = m.damping;
        estimate_soil = std::min(estimate_soil, double{0.45f} * std::sqrt(mass / (filled.cell * m.stiffness)) *
                                                    (std::sqrt(d * d + 1.0) - d));
        break;
      }
      default:
        if (m.sound_speed > 0.0) estimate_sph = std::min(estimate_sph, 0.5 * r1 / m.sound_speed);
        break;
    }
  }
  // Step 19: the slots reserved for eroding parts, parked outside the box.
  if (!reservations.empty()) {
    perode_active = 1;
    const double se = 0.1 * std::cbrt(t.reserve_volume);
    rdata[domain_rword::reserve_size] = static_cast<float>(se);
    for (int32_t r = 0; r < particle_subdomain_count; ++r) {
      const int32_t* w = ia + ip_pdomain_ipart + 10 * static_cast<int64_t>(r);
      if (w[3] != 1) continue;
      const int32_t part = part_u2i(w[0], 0), n = w[2], first = w[4];
      // A record of a particle state may name a part this deck lacks.
      if (part < 1) continue;
      const int32_t material = part_material(part);
      const double rho = material_parameter(material, 1), bulk = material_parameter(material, 44);
      const double vp = part_volume(part);
      double radius = 0.0, mass = 0.0;
      if (w[1] == 2004) {
        mass = rho * vp / (0.9 * n);
        radius = std::cbrt(0.3 * 3.0 * vp / (11.309733552923255 * n));
        line_text("  Sub-domain type", "High explosive");
      } else {
        radius = part_real(part, part_slot_particle_radius);
        if (radius == 0.0)
          radius = std::max(0.1 * std::cbrt(vp / part_element_count(part)), 0.7 * se);
        mass = 8.0 * rho * radius * radius * radius;
        // A particle state carries its own constants (and converted slots).
        for (int32_t q = first; q < first + n && !from_state; ++q) {
          const int64_t local = q - k.first[particle_soil];
          sa[ip_pdomain_cmat_soil + local] =
              static_cast<float>(0.04641599953174591 * bulk * radius / particle_sample[0].radius);
          sa[ip_pdomain_cmat_soil + soil_slots + local] = 0.1f;
          sa[ip_pdomain_cmat_soil + 2 * int64_t{soil_slots} + local] = 0.001f;
          sa[ip_pdomain_cmat_soil + 3 * int64_t{soil_slots} + local] = 1.0f;
        }
        if (bulk > 0.0) estimate_soil = std::min(estimate_soil, radius * std::sqrt(rho / bulk));
        line_text("  Sub-domain type", "Soil");
      }
      line_int("  Sub-domain ID", w[0]);
      line_int("  Part ID", w[0]);
      line_int("  Number of particles", n);
      line_real("  Particle mass", mass);
      line_real("  Particle radius", radius);
      report_blank_line();
      const double parked[3] = {domain.lo[0] - 10.0 * se, domain.lo[1] - 10.0 * se, domain.lo[2] - 10.0 * se};
      for (int32_t q = first; q < first + n && !from_state; ++q) {
        store_position(q, parked, radius);
        const double v[3] = {0, 0, 0};
        store_velocity(q, v, mass);
        ia[ip_pdomain_leak + q - 1] = 2;
        sa[ip_pdomain_xi + q - 1] = 0.0f;
        for (int a = 0; a < 5; ++a) sa[ip_pdomain_edet + 5 * static_cast<int64_t>(q - 1) + a] = 0.0f;
      }
    }
  }
  // Step 20: detonation; particles lit before the start detonate now.
  const int32_t he_first = k.first[particle_he], he_last = he_first + k.count[particle_he] - 1;
  // The detonation times of a particle state are kept.
  if (!from_state)
    for (int32_t q = he_first; q <= he_last; ++q) sa[ip_pdomain_tdet + q - 1] = 1e10f;
  detonate_particles(he_first, he_last, detonation_end, release_end);
  for (int32_t q = he_first; q <= he_last; ++q) {
    if (!(sa[ip_pdomain_tdet + q - 1] < 0.0f) || ia[ip_pdomain_leak + q - 1] == 1) continue;
    float* w = sa + ip_pdomain_velo + 4 * static_cast<int64_t>(q - 1);
    float* e = sa + ip_pdomain_edet + 5 * static_cast<int64_t>(q - 1);
    const double m = sa[ip_pdomain_mass + q - 1];
    double v2 = 0.0, vd2 = 0.0, s2 = 0.0;
    for (int a = 0; a < 3; ++a) {
      v2 += double{w[a]} * w[a];
      vd2 += double{e[a]} * e[a];
      const double s = double{w[a]} + e[a];
      s2 += s * s;
      w[a] = static_cast<float>(s);
    }
    sa[ip_pdomain_eint + q - 1] += static_cast<float>(e[3] + m * (v2 + vd2) / 2.0 - m * s2 / 2.0);
    for (int a = 0; a < 5; ++a) e[a] = 0.0f;
    ia[ip_pdomain_active + q - 1] = 1;
    const float product = sa[ip_pdomain_cinit + 5 * static_cast<int64_t>(q - 1) + 4];
    sa[ip_pdomain_rad + q - 1] = product;
    coord()[4 * static_cast<int64_t>(q - 1) + 4] = product;
  }
  // Step 21: closing values.
  const double limit_active = std::min({estimate_air, estimate_he_active, estimate_soil, estimate_sph});
  const double limit = std::min({estimate_air, estimate_he, estimate_soil, estimate_sph});
  rdata[domain_rword::step_limit_lit] = static_cast<float>(limit_active);
  rdata[domain_rword::step_limit] = static_cast<float>(limit);
  particle_time_step_limit = rdata[domain_rword::step_limit_lit];
  rdata[domain_rword::detonation_end] = static_cast<float>(detonation_end);
  rdata[domain_rword::release_end] = static_cast<float>(release_end);
  for (int f = 0; f < 6; ++f) rdata[domain_rword::flow_lo + f] = rdata[domain_rword::box_lo + f];
  // Every particle's previous position is where it starts: the first
  // binning pass then knows which faces a particle crossed in the first
  // step, as every later pass does.
  const int32_t placed = k.first[particle_sph] + k.count[particle_sph] - 1;
  for (int32_t q = 1; q <= placed; ++q)
    for (int a = 0; a < 3; ++a)
      sa[ip_pdomain_old_coord + 3 * static_cast<int64_t>(q - 1) + a] = coord()[4 * static_cast<int64_t>(q - 1) + 1 + a];
  // Step 22: the particle cell grid, about 100 slots a cell.
  const double ex = domain.hi[0] - domain.lo[0], ey = domain.hi[1] - domain.lo[1], ez = domain.hi[2] - domain.lo[2];
  const int32_t total = std::max(1, k.count[1] + k.count[2] + k.count[3] + k.count[4]);
  const double hb = std::cbrt(100.0 * ex * ey * ez / total);
  const double ext[3] = {ex, ey, ez};
  for (int a = 0; a < 3; ++a)
    idata[domain_iword::cells + a] = hb > 0.0 ? std::max(1, static_cast<int32_t>(ext[a] / hb)) : 1;
}
