// Time-history rows of the discrete particles: the impulses the particles
// have delivered to each contact part ("particle_contact.out") and the
// output sensors that sit in the particle domain ("particle_sensor.out" for
// discrete-particle sensors, "sph_sensor.out" for sensors that follow one
// SPH-type particle). Following discrete-particle sensors move with the
// particle flow in every step, not only at output times.
//
// The rows are built by the functions on plain arrays below (the tests call
// them on arrays of their own); write_particle_sensor_rows and
// write_particle_contact_rows run them on the model's segments and append
// the rows to the open files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One "particle_contact.out" row: time, part, the total impulse, the
// impulses from air, high explosive, soil and SPH-type particles, the
// largest penetration (a = the part's 20 contact sums, a[0] = value 1).
std::string particle_contact_row(double time, int32_t part, const double a[20]);

// The rows of the listed parts (plist(i) not 0, in part order) and the
// total row (part 0) after them; ascii holds 20 sums per part.
std::vector<std::string> particle_contact_rows(double time, const int32_t* plist, const double* ascii,
                                               int32_t parts);

// The particle data the sensors read; pointers address particle 1 (global
// number) or SPH-type particle 1 (stress, hist).
struct ParticleSensorData {
  int32_t count[5] = {};          // index 1..4: air, high explosive, soil, SPH-type
  double box[6] = {};             // the domain box
  const float* coord = nullptr;   // x, y, z, radius per particle
  const float* velo = nullptr;    // vx, vy, vz, (unused) per particle
  const float* mass = nullptr;
  const int32_t* leak = nullptr;
  const float* pres = nullptr;    // by global particle number
  const float* stress = nullptr;  // 6 per SPH-type particle
  const float* hist = nullptr;    // first history column, per SPH-type particle
  double ambient = 101300.0;      // one atmosphere in model units

  int32_t total() const { return count[1] + count[2] + count[3] + count[4]; }
  int32_t sph_first() const { return count[1] + count[2] + count[3] + 1; }
};

// The sensor records: count sensors of 20 integers and 50 doubles each,
// pointers at word 1 of sensor 1.
struct ParticleSensorRecords {
  int32_t count = 0;
  int32_t* idata = nullptr;
  double* rdata = nullptr;
};

// The discrete-particle sensors of a pass (rows only in mode 1), and the
// SPH-particle sensors of a mode-1 pass (picking their particles when time
// is exactly 0).
void discrete_particle_sensor_pass(const ParticleSensorData& d, const ParticleSensorRecords& s, int32_t mode,
                                   double time, double step, std::vector<std::string>* rows);
void sph_particle_sensor_pass(const ParticleSensorData& d, const ParticleSensorRecords& s, double time,
                              std::vector<std::string>* rows);

// One pass over the sensors. Mode 1 (history output time): every
// discrete-particle sensor is evaluated and its row added to
// particle_rows, then every SPH-particle sensor's row to sph_rows (an SPH
// sensor picks its particle when time is exactly 0). Mode 2: only the
// following discrete-particle sensors are evaluated, to move them; no row.
void particle_sensor_pass(const ParticleSensorData& d, const ParticleSensorRecords& s, int32_t mode, double time,
                          double step, std::vector<std::string>* particle_rows, std::vector<std::string>* sph_rows);

// The history output's calls, on the model's segments. The SPH sensors'
// rows of a mode-1 call are left to the particle update of the same step,
// which writes them after its SPH-type pass (pending_sph_sensor_rows), so
// that they hold the pressures and stresses of the positions they show.
void write_particle_sensor_rows(int32_t mode);
void write_particle_contact_rows();
