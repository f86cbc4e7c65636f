// The GPU particle component (particles_component.h).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "gpu/component_journal.h"
#include "gpu/particle_setup.h"
#include "gpu/particles_component.h"
#include "gpu/thread_worker.h"
#include "state/run_control.h"

namespace {

// The hand-over record's fields by name.
enum InitValue { init_particles = 0, init_slots = 1, init_curves = 2 };
enum InitArrayA { init_box = 0, init_corner = 1, init_codes = 2 };
enum InitArrayB {
  init_subdomains = 0,
  init_sph_groups = 1,
  init_materials = 2,
  init_leak = 3,
  init_ratio = 4,
  init_soil = 5,
  init_sph = 6,
  init_curve_ints = 7,
  init_curve_values = 8
};

// The step record's arrays by name.
enum StepArray {
  // Positions in the step record's pointer array. The numbering has gaps, and the three classes'
  // kinetic energies sit at 12, 14 and 18, so they need a table, while the momenta are reached by
  // adding the class number to 24.
  step_leak = 0,
  step_coord = 1,
  step_velo = 2,
  step_force = 3,
  step_thermal = 4,
  step_sph = 5,
  step_eint = 10,
  step_flow_air = 11,
  step_kinetic_air = 12,
  step_flow_he = 13,
  step_kinetic_he = 14,
  step_soil_friction = 15,
  step_soil_damping = 16,
  step_soil_elastic = 17,
  step_kinetic_soil = 18,
  step_momentum_air = 24,
  step_collisions = 28
};

// The record's pointers carry no element type, so the caller must name the right one; nothing here
// checks it or tests for null.
template <typename T>
T* step_array(const ParticlesPPCollisionParam& r, StepArray k) {
  return static_cast<T*>(r.arrays[k]);
}

// Words of an SPH-type sub-domain record (100 integers, counted from 1) and
// of a curve record (10 integers).
enum SphRecordWord { sph_material = 1, sph_type = 2, sph_first = 3, sph_last = 4 };
enum CurveWord { curve_first_pair = 2, curve_last_pair = 3, curve_kind = 4 };
// Record widths are in words, for stepping from one record to the next; the word numbers above
// count from 1, so each access subtracts 1.
constexpr int32_t sph_record_width = 100, curve_record_width = 10, curve_tabulated = 1;
constexpr int32_t parameter_width = 100, metal_curve_parameter = 7;

// Does not return, so the code after a failed curve check may rely on a valid curve. The message
// is flushed before the program ends.
[[noreturn]] void refuse_metal_curve(int32_t material) {
  std::fprintf(stderr,
               " Error: the hardening curve of SPH-type metal material %d is not a tabulated "
               "curve; the particle step on the GPU (*GPU) cannot take it\n",
               material);
  std::fflush(stderr);
  exit_program(1);
}

// The SPH-type groups of the hand-over: ranges, types, parameters (narrowed
// to float) and, for a metal, its hardening curve copied out of the curve
// table (a curve number that is no tabulated curve stops the run).
void sph_groups(const ParticlesInitParam& record, int32_t groups, ParticleStepSetup& s) {
  // Reads the hand-over's untyped arrays and fills s.sph. It needs s.box and s.codes already set,
  // which step_setup does before calling it.
  const int32_t* isph = static_cast<const int32_t*>(record.arrays_b[init_sph_groups]);
  const double* parameters = static_cast<const double*>(record.arrays_b[init_materials]);
  const int32_t* curve_ints = static_cast<const int32_t*>(record.arrays_b[init_curve_ints]);
  const double* curve_values = static_cast<const double*>(record.arrays_b[init_curve_values]);
  const int32_t curves = record.values[init_curves];
  s.sph.groups = groups;
  s.sph.kernel_ratio = record.value;
  for (int32_t f = 0; f < 6; ++f) {
    s.sph.box[f] = s.box[f];
    // Only face code 1 becomes a mirror flag; any other code gives 0.
    s.sph.mirror[f] = s.codes[f] == 1 ? 1 : 0;
  }
  for (int32_t d = 0; d < groups; ++d) {
    const int32_t* r = isph + int64_t{sph_record_width} * d;
    const int32_t material = r[sph_material - 1];
    s.sph.type[d] = r[sph_type - 1];
    // First and last particle change from one-based to zero-based and both stay inclusive: 1 and
    // 500 become 0 and 499.
    s.sph.first[d] = r[sph_first - 1] - 1;
    s.sph.last[d] = r[sph_last - 1] - 1;
    // Materials are one-based rows of 100 parameters, so material 3 starts at offset 200.
    const double* p = parameters + int64_t{parameter_width} * (material - 1);
    for (int32_t k = 0; k < particles::sph_group_parameters; ++k)
      s.sph.parameter[d][k] = static_cast<float>(p[k]);
    // All groups share one pair of curve arrays. The start is taken before this group appends its
    // points: after a first metal with 5 points, the next group starts at 5. Groups that are not
    // metal keep a count of 0.
    s.sph.curve_first[d] = static_cast<int32_t>(s.sph_curve_x.size());
    s.sph.curve_points[d] = 0;
    if (s.sph.type[d] != particles::sph_type_metal) continue;
    // The curve number is held as a real and rounded to the nearest integer. Range and null
    // pointers are tested before the curve table is read, since the number is used as an index
    // below.
    const long curve = std::lround(p[metal_curve_parameter - 1]);
    if (curve < 1 || curve > curves || curve_ints == nullptr || curve_values == nullptr)
      refuse_metal_curve(material);
    const int32_t* c = curve_ints + int64_t{curve_record_width} * (curve - 1);
    const int32_t first = c[curve_first_pair - 1], last = c[curve_last_pair - 1];
    if (c[curve_kind - 1] != curve_tabulated || first < 1 || last < first) refuse_metal_curve(material);
    // Abscissa and ordinate alternate in the value table and pairs count from 1, so pair 4 is read
    // from entries 6 and 7.
    for (int32_t pair = first; pair <= last; ++pair) {
      s.sph_curve_x.push_back(static_cast<float>(curve_values[2 * int64_t{pair - 1}]));
      s.sph_curve_y.push_back(static_cast<float>(curve_values[2 * int64_t{pair - 1} + 1]));
    }
    // Both ends count: pairs 4 to 8 give 5 points.
    s.sph.curve_points[d] = last - first + 1;
  }
}

}  // namespace

Particles::Particles(const ParticlesInitParam& record, int32_t, int32_t, const std::string&)
    : record_(record) {}

Particles::~Particles() {
  journal("particles deleted");
}

// Builds the setup from the hand-over record, for both the counting and the real allocation. The
// energy ratio, soil and SPH constants are passed as pointers into the host's arrays, not copied,
// so those must stay alive while the setup reads them.
ParticleStepSetup Particles::step_setup() {
  const ParticleClassCounts counts = particle_class_counts(
      static_cast<const int32_t*>(record_.arrays_b[init_subdomains]), record_.count);
  // The groups are checked before sph_groups writes their entries.
  check_device_sph_groups(counts);
  ParticleStepSetup s;
  for (int32_t k = 0; k < 4; ++k) s.count[k] = counts.count[k];
  s.slots = static_cast<uint64_t>(record_.values[init_slots] > 0 ? record_.values[init_slots] : 0);
  // Class 3 comes last, so its start plus its count is the total. With no particles the setup
  // returns early and the box, code and constant arrays are never touched.
  const uint64_t n = counts.start[3] + counts.count[3];
  if (n == 0) return s;
  std::memcpy(s.box, record_.arrays_a[init_box], sizeof s.box);
  std::memcpy(s.codes, record_.arrays_a[init_codes], sizeof s.codes);
  s.energy_ratio = static_cast<const float*>(record_.arrays_b[init_ratio]);
  s.soil = static_cast<const float*>(record_.arrays_b[init_soil]);
  if (counts.count[3] > 0) {
    s.sph_constants = static_cast<const float*>(record_.arrays_b[init_sph]);
    sph_groups(record_, counts.sph_groups, s);
  }
  return s;
}

// When counting, a temporary step object is built with the flag set and destroyed on return,
// leaving device_ as it was; otherwise device_ is replaced by a new one.
void Particles::allocate(bool counting) {
  if (counting) {
    ParticleDeviceStep plan(step_setup(), true);
    return;
  }
  device_ = std::make_unique<ParticleDeviceStep>(step_setup());
}

cudaError_t Particles::setup_job() {
  allocate(false);
  journal("particles set-up");
  return cudaSuccess;
}

cudaError_t Particles::plan_job(DevicePlan plan) {
  plan_ = plan;
  journal("particles plan: device " + std::to_string(plan.device_id));
  return cudaSuccess;
}

cudaError_t Particles::second_setup_job() {
  journal("particles second set-up");
  return cudaSuccess;
}

// Needs device_ from setup_job. Turns the host's slot states into flags, runs the device step,
// then writes states, sums and energies back into the record's arrays.
cudaError_t Particles::step_job(ParticlesPPCollisionParam r) {
  journal("particles step");
  const ParticleStepSetup& s = device_->setup();
  const uint64_t n = s.count[0] + s.count[1] + s.count[2] + s.count[3];
  if (n == 0) return cudaSuccess;
  int32_t* leak = step_array<int32_t>(r, step_leak);
  inactive_.resize(n);
  moving_.resize(n);
  const float* velo = step_array<float>(r, step_velo);
  // The slot states carry the host's activity: the device accelerates (and
  // holds at a face's spring) only what the host would, an active particle
  // in the step with mass.
  for (uint64_t i = 0; i < n; ++i) {
    // A slot that has left is flagged inactive. Moving also needs a positive fourth velocity
    // component, the mass: an active slot with mass 0 is neither inactive nor moving.
    inactive_[i] = leak[i] == slot_left ? 1u : 0u;
    moving_[i] = leak[i] == slot_active && velo[4 * i + 3] > 0.0f ? 1u : 0u;
  }
  const ParticleStepHost host{inactive_.data(),
                              moving_.data(),
                              step_array<float>(r, step_coord),
                              step_array<float>(r, step_velo),
                              step_array<float>(r, step_force),
                              step_array<float>(r, step_eint),
                              step_array<float>(r, step_thermal),
                              step_array<SphStepSegments>(r, step_sph)};
  ParticleStepSums sums;
  double* soil_friction = step_array<double>(r, step_soil_friction);
  double* soil_damping = step_array<double>(r, step_soil_damping);
  // The two soil energies enter with the host's current values and are stored back after the step,
  // whereas the collision count is added to the host's.
  sums.soil_friction = *soil_friction;
  sums.soil_damping = *soil_damping;
  const bool energy_output = r.value != 0;
  device_->step(host, r.previous_time_step, r.time_step, energy_output, sums);
  // Slots flagged 1 after the step are marked as left; the others keep their state, so a slot that
  // has left is not revived here.
  for (uint64_t i = 0; i < n; ++i)
    if (inactive_[i] == 1) leak[i] = slot_left;
  *soil_friction = sums.soil_friction;
  *soil_damping = sums.soil_damping;
  *step_array<int32_t>(r, step_collisions) += static_cast<int32_t>(sums.collisions);
  if (r.grain_step_limit != nullptr) *r.grain_step_limit = sums.step_limit;
  if (energy_output) {
    // Indexed by class, 0 to 2. Classes without particles are skipped, leaving the host's values
    // unchanged.
    const StepArray kinetic[3] = {step_kinetic_air, step_kinetic_he, step_kinetic_soil};
    for (int32_t k = 0; k < 3; ++k)
      if (s.count[k] > 0) *step_array<double>(r, kinetic[k]) = sums.kinetic[k];
    if (s.count[0] > 0) *step_array<double>(r, step_flow_air) = sums.flow_energy[0];
    if (s.count[1] > 0) *step_array<double>(r, step_flow_he) = sums.flow_energy[1];
    if (s.count[2] > 0) *step_array<double>(r, step_soil_elastic) = sums.soil_elastic;
    // Three components per class, at array 24 + k: class 2 writes to array 26.
    for (int32_t k = 0; k < 3; ++k)
      if (s.count[k] > 0)
        for (int32_t a = 0; a < 3; ++a)
          step_array<double>(r, static_cast<StepArray>(step_momentum_air + k))[a] =
              sums.momentum[k][a];
  }
  // Tested after the write-back, so the host arrays already hold this step's results when the stop
  // is requested.
  if (sums.list_overflows > 0) {
    std::fprintf(stderr,
                 " Error: the contact lists of %llu particles of the particle step on the GPU "
                 "(*GPU) are full "
                 "(%llu slots a particle); neighbours would be lost\n",
                 static_cast<unsigned long long>(sums.list_overflows),
                 static_cast<unsigned long long>(s.slots));
    std::fflush(stderr);
    stop_on_device_worker(1, true);
  }
  return cudaSuccess;
}

// Destroys the device step; setup_job must run again before another step_job, which dereferences
// device_.
cudaError_t Particles::release_job() {
  device_.reset();
  journal("particles release");
  return cudaSuccess;
}
