#include "output/particle_history_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <omp.h>

#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "maths/vector_routines.h"
#include "numerics/unit_systems.h"
#include "platform/thread_teams.h"
#include "output/output_sensors.h"
#include "particles/particle_result_fields.h"
#include "particles/particle_sph_update.h"
#include "report/exponent_field.h"
#include "report/output_units.h"
#include "state/particle_counts.h"
#include "state/run_control.h"
#include "state/sensor_counts.h"
#include "state/step_state.h"

namespace {

constexpr int32_t contact_unit = 131;
constexpr int32_t particle_sensor_unit = 132;
constexpr int32_t sph_sensor_unit = 136;
constexpr int32_t quantity_stress = 5;
constexpr double four_pi = 12.566370614359172;
// A following sensor moves only while it holds this many particles.
constexpr int32_t follow_minimum = 10;

std::string integer_field(int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%10lld", static_cast<long long>(value));
  return text;
}

std::string real_fields(const double* values, int count) {
  std::string row;
  for (int k = 0; k < count; ++k) row += exponent_field(values[k], 13, 5);
  return row;
}

double sphere_volume(double r) { return four_pi * r * r * r / 3.0; }

// The sums of one discrete-particle sensor's sphere.
struct SensorSample {
  double mass[5] = {}, momentum[5][3] = {}, kinetic[5] = {};
  double soil_cubes = 0.0, gas_cubes = 0.0;  // sums of r^3
  int64_t count = 0;
  double mean_velocity[3] = {};
};

int32_t kind_of(const ParticleSensorData& d, int32_t k) {
  int32_t last = 0;
  for (int32_t kind = 1; kind <= 4; ++kind) {
    last += d.count[kind];
    if (k <= last) return kind;
  }
  return 4;
}

// The sums of one block of particles (first..last) inside the sphere.
void sample_block(const ParticleSensorData& d, const double c[3], double r2, int32_t first, int32_t last,
                  SensorSample& s) {
  for (int32_t k = first; k <= last; ++k) {
    if (d.leak[k - 1] == 1) continue;
    const float* x = d.coord + 4 * int64_t{k - 1};
    const double dx = x[0] - c[0], dy = x[1] - c[1], dz = x[2] - c[2];
    if (!(dx * dx + dy * dy + dz * dz < r2)) continue;
    const int32_t kind = kind_of(d, k);
    const float* v = d.velo + 4 * int64_t{k - 1};
    const double m = d.mass[k - 1];
    s.mass[kind] += m;
    for (int a = 0; a < 3; ++a) s.momentum[kind][a] += m * v[a];
    s.kinetic[kind] += 0.5 * m * (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
    const double radius = x[3];
    (kind == 3 ? s.soil_cubes : s.gas_cubes) += radius * radius * radius;
    s.count += 1;
  }
}

SensorSample sample_sphere(const ParticleSensorData& d, const double c[3], double r) {
  // Sums per fixed block of particles on all cores, added in block order:
  // the same readings for any number of threads.
  constexpr int32_t block = 4096;
  const int32_t n = d.total();
  const int32_t blocks = (n + block - 1) / block;
  static std::vector<SensorSample> partial;
  if (partial.size() < static_cast<size_t>(blocks)) partial.resize(static_cast<size_t>(blocks));
  const int32_t team = team_size(n, 3);
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static)
  for (int32_t b = 0; b < blocks; ++b) {
    SensorSample& part = partial[static_cast<size_t>(b)];
    part = SensorSample{};
    sample_block(d, c, r * r, b * block + 1, std::min(n, (b + 1) * block), part);
  }
  SensorSample s;
  for (int32_t b = 0; b < blocks; ++b) {
    const SensorSample& part = partial[static_cast<size_t>(b)];
    for (int kind = 1; kind <= 4; ++kind) {
      s.mass[kind] += part.mass[kind];
      s.kinetic[kind] += part.kinetic[kind];
      for (int a = 0; a < 3; ++a) s.momentum[kind][a] += part.momentum[kind][a];
    }
    s.soil_cubes += part.soil_cubes;
    s.gas_cubes += part.gas_cubes;
    s.count += part.count;
  }
  const double total = s.mass[1] + s.mass[2] + s.mass[3] + s.mass[4];
  if (total != 0.0)
    for (int a = 0; a < 3; ++a)
      s.mean_velocity[a] = (s.momentum[1][a] + s.momentum[2][a] + s.momentum[3][a] + s.momentum[4][a]) / total;
  return s;
}

// The static gas pressure of a sample over the sampling volume v.
double gas_pressure(const ParticleSensorData& d, const SensorSample& s, double v) {
  const double free_volume = v - four_pi * s.soil_cubes / 3.0;
  double p = 0.0;
  // Soil that fills the sphere leaves no gas room: pressure 0 rather than a
  // division by zero or a sign flip.
  if (free_volume > 0.0) {
    const double* u = s.mean_velocity;
    const double thermal =
        s.kinetic[1] + s.kinetic[2] - 0.5 * (s.mass[1] + s.mass[2]) * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // The dense-gas factor at every pressure, as the cell pass of the result
    // fields takes it: applied only above one atmosphere, it made a jump of
    // some 9 % there, and the still air of the set-up (which stands at one
    // atmosphere with the factor) read 0 or the jump as its noise fell.
    const double eta = four_pi * s.gas_cubes / 3.0 / free_volume;
    p = (2.0 / 3.0) * thermal / free_volume * dense_gas_factor(eta);
  }
  return d.count[1] > 0 ? p - d.ambient : p;
}

void discrete_particle_sensor(const ParticleSensorData& d, const ParticleSensorRecords& s, int32_t j,
                              int32_t mode, double time, double step, std::vector<std::string>* rows) {
  int32_t* id = s.idata + sensor_idata_width * int64_t{j - 1};  // id[k - 1] is word k
  double* rd = s.rdata + sensor_rdata_width * int64_t{j - 1};
  const int32_t follow = id[sensor_iword::follow - 1];
  if (mode == 2 && follow != 1) return;
  double* c = rd + sensor_rword::point - 1;
  const double r = rd[sensor_rword::radius - 1];
  double v = sphere_volume(r);
  // Each box face within 0.1 r of the centre halves the sampling volume.
  for (int f = 0; f < 6; ++f)
    if (std::fabs(c[f % 3] - d.box[f]) < 0.1 * r) v *= 0.5;
  const SensorSample sample = sample_sphere(d, c, r);
  if (follow == 1 && sample.count >= follow_minimum)
    for (int a = 0; a < 3; ++a) c[a] += sample.mean_velocity[a] * step;
  if (mode == 2 || rows == nullptr) return;
  const double values[11] = {c[0], c[1], c[2],
                             sample.mean_velocity[0], sample.mean_velocity[1], sample.mean_velocity[2],
                             sample.mass[1] / v, sample.mass[2] / v, sample.mass[3] / v, sample.mass[4] / v,
                             gas_pressure(d, sample, v)};
  rows->push_back(exponent_field(time, 13, 6) + integer_field(id[sensor_iword::id - 1]) +
                  real_fields(values, 11) + integer_field(sample.count));
}

void sph_particle_sensor(const ParticleSensorData& d, const ParticleSensorRecords& s, int32_t j, double time,
                         std::vector<std::string>* rows) {
  int32_t* id = s.idata + sensor_idata_width * int64_t{j - 1};  // id[k - 1] is word k
  double* c = s.rdata + sensor_rdata_width * int64_t{j - 1} + sensor_rword::point - 1;
  const int32_t first = d.sph_first();
  if (time == 0.0) {
    // The nearest SPH-type particle, the first of equal distances.
    double best = 1e20;
    int32_t chosen = 0;
    for (int32_t q = 1; q <= d.count[4]; ++q) {
      const float* x = d.coord + 4 * int64_t{first + q - 2};
      const double dx = x[0] - c[0], dy = x[1] - c[1], dz = x[2] - c[2];
      const double d2 = dx * dx + dy * dy + dz * dz;
      if (d2 < best) {
        best = d2;
        chosen = q;
      }
    }
    id[sensor_iword::element - 1] = chosen;  // an SPH sensor keeps its particle there
    if (chosen != 0) {
      const float* x = d.coord + 4 * int64_t{first + chosen - 2};
      for (int a = 0; a < 3; ++a) c[a] = x[a];
    }
  }
  const int32_t q = id[sensor_iword::element - 1];
  if (q <= 0 || q > d.count[4]) return;
  const int32_t k = first + q - 1;  // global particle number
  if (d.leak[k - 1] == 1 || rows == nullptr) return;
  const float* x = d.coord + 4 * int64_t{k - 1};
  const float* v = d.velo + 4 * int64_t{k - 1};
  double stress[6];
  for (int a = 0; a < 6; ++a) stress[a] = d.stress[6 * int64_t{q - 1} + a];
  const double values[12] = {x[0], x[1], x[2], x[0] - c[0], x[1] - c[1], x[2] - c[2], v[0], v[1], v[2],
                             vonmises_norm(stress),
                             // The SPH-type update keeps its pressures by global particle number.
                             d.pres[k - 1], d.hist[q - 1]};
  rows->push_back(exponent_field(time, 13, 6) + integer_field(id[sensor_iword::id - 1]) +
                  real_fields(values, 12));
}

void append_rows(int32_t unit, const std::vector<std::string>& rows) {
  std::FILE* file = output_units[unit].file;
  if (file == nullptr) return;
  for (const std::string& row : rows) write_output_line(file, row);
}

}  // namespace

std::string particle_contact_row(double time, int32_t part, const double a[20]) {
  double values[16];
  for (int c = 0; c < 3; ++c) {
    values[c] = a[c] + a[3 + c] + a[6 + c] + a[9 + c];
    for (int kind = 0; kind < 4; ++kind) values[3 + 3 * kind + c] = a[3 * kind + c];
  }
  values[15] = a[13];
  return exponent_field(time, 13, 6) + integer_field(part) + real_fields(values, 16);
}

std::vector<std::string> particle_contact_rows(double time, const int32_t* plist, const double* ascii,
                                               int32_t parts) {
  std::vector<std::string> rows;
  double total[20] = {};
  for (int32_t i = 1; i <= parts; ++i) {
    if (plist[i - 1] == 0) continue;
    const double* a = ascii + 20 * int64_t{i - 1};
    rows.push_back(particle_contact_row(time, plist[i - 1], a));
    for (int k = 0; k < 12; ++k) total[k] += a[k];
    total[13] = std::max(total[13], a[13]);
  }
  rows.push_back(particle_contact_row(time, 0, total));
  return rows;
}

void discrete_particle_sensor_pass(const ParticleSensorData& d, const ParticleSensorRecords& s, int32_t mode,
                                   double time, double step, std::vector<std::string>* rows) {
  for (int32_t j = 1; j <= s.count; ++j)
    if (s.idata[20 * int64_t{j - 1} + 19] == sensor_kind_particle)
      discrete_particle_sensor(d, s, j, mode, time, step, rows);
}

void sph_particle_sensor_pass(const ParticleSensorData& d, const ParticleSensorRecords& s, double time,
                              std::vector<std::string>* rows) {
  for (int32_t j = 1; j <= s.count; ++j)
    if (s.idata[20 * int64_t{j - 1} + 19] == sensor_kind_sph) sph_particle_sensor(d, s, j, time, rows);
}

void particle_sensor_pass(const ParticleSensorData& d, const ParticleSensorRecords& s, int32_t mode, double time,
                          double step, std::vector<std::string>* particle_rows, std::vector<std::string>* sph_rows) {
  discrete_particle_sensor_pass(d, s, mode, time, step, particle_rows);
  if (mode == 1) sph_particle_sensor_pass(d, s, time, sph_rows);
}

namespace {

ParticleSensorData model_sensor_data() {
  const ParticleFieldArrays f = particle_field_segments();
  ParticleSensorData d;
  for (int32_t k = 1; k <= 4; ++k) d.count[k] = f.count[k];
  for (int k = 0; k < 6; ++k) d.box[k] = f.box[k];
  d.coord = f.coord;
  d.velo = f.velo;
  d.mass = f.mass;
  d.leak = f.leak;
  d.pres = f.pres;
  d.stress = sa + ip_pdomain_stress;
  d.hist = sa + ip_pdomain_hist;
  d.ambient = 101300.0 * current_unit_factors[quantity_stress];
  return d;
}

ParticleSensorRecords model_sensor_records() { return {n_sensors, ia + ip_sensor_idata, ra + ip_sensor_rdata}; }

// The SPH sensors' rows, written by the particle update after its SPH-type
// pass of the step whose history output asked for them.
void write_sph_sensor_rows() {
  if (n_sph_sensors <= 0 || n_sensors <= 0) return;
  std::vector<std::string> rows;
  sph_particle_sensor_pass(model_sensor_data(), model_sensor_records(), sim_time, &rows);
  append_rows(sph_sensor_unit, rows);
}

}  // namespace

void write_particle_sensor_rows(int32_t mode) {
  // Rows left over from a history output that no particle step followed.
  write_pending_sph_sensor_rows();
  if (n_particle_sensors + n_sph_sensors <= 0 || n_sensors <= 0) return;
  if (n_particle_sensors > 0) {
    std::vector<std::string> rows;
    discrete_particle_sensor_pass(model_sensor_data(), model_sensor_records(), mode, sim_time, time_step, &rows);
    append_rows(particle_sensor_unit, rows);
  }
  // The SPH sensors read the SPH-type pressures and stresses, which the
  // particle update of this step has yet to bring to the positions of
  // this step: it writes their rows after its SPH-type pass.
  if (mode == 1 && n_sph_sensors > 0) pending_sph_sensor_rows = write_sph_sensor_rows;
}

void write_particle_contact_rows() {
  append_rows(contact_unit, particle_contact_rows(sim_time, ia + ip_pdomain_plist, ra + ip_pdomain_ascii, n_parts));
}
