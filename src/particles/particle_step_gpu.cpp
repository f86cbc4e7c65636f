#include "particles/particle_step_gpu.h"

#include <cmath>

#include "database/work_arrays.h"
#include "numerics/curves/curve_table.h"
#include "particles/particle_domain.h"
#include "particles/particle_domain_record.h"
#include "state/particle_counts.h"
#include "state/run_control.h"

void particle_domain_to_gpu(ParticleHandOverEntry entry) {
  const float* rdata = sa + ip_pdomain_rdata - 1;
  const int32_t* idata = ia + ip_pdomain_idata - 1;
  float box[6], corner[3];
  int32_t codes[6];
  for (int32_t k = 0; k < 3; ++k) {
    box[k] = rdata[domain_rword::box_lo + k];
    box[3 + k] = rdata[domain_rword::box_hi + k];
    corner[k] = rdata[domain_rword::flow_hi + k];
  }
  for (int32_t k = 0; k < 6; ++k) codes[k] = idata[domain_iword::face_codes + k];
  void* const blocks[3] = {box, corner, codes};
  void* const segments[9] = {
      ia + ip_pdomain_ipart,    ia + ip_pdomain_isph, ra + ip_mat_parm,
      ia + ip_pdomain_leak,     sa + ip_pdomain_xi,   sa + ip_pdomain_cmat_soil,
      sa + ip_pdomain_cmat_sph, ia + ip_lc_idat,      ra + ip_lc_val};
  entry(n_domain_particles, particle_list_length, n_curve_records, sph_kernel_ratio, blocks,
        particle_subdomain_count, segments);
}

void check_particles_for_gpu() {
  const int32_t* idata = ia + ip_pdomain_idata - 1;
  if (idata[domain_iword::soil_count] > 0) stop_not_available("soil in the particle step on the GPU (*GPU)");
  const int32_t he_first = idata[domain_iword::air_count] + 1;
  const int32_t he_last = idata[domain_iword::air_count] + idata[domain_iword::he_count];
  for (int32_t i = he_first; i <= he_last; ++i)
    if (sa[ip_pdomain_cinit + 5 * int64_t{i - 1}] != 0.0f)
      stop_not_available("hot-gas ignition of high-explosive particles in the particle step on the GPU (*GPU)");
}

double gas_temperature(double thermal, double velocity_factor) {
  return velocity_factor * velocity_factor * thermal * 0.029 / 24.9435;
}

int32_t burn_high_explosive(const ParticleArrays& a, const float* thermal, double velocity_factor,
                            double time, double time_step,
                            const std::function<double(int32_t, double, double)>& burn_time) {
  int32_t burned = 0;
  for (int32_t i = a.first(2); i <= a.last(2); ++i) {
    float* burn = a.cinit + 5 * int64_t{i - 1};
    const int32_t curve = static_cast<int32_t>(std::lround(burn[1]));
    const double f = burn[2];
    if (a.fdet[i - 1] != 0 || curve == 0 || !(f > 0.0)) continue;
    const double temperature = gas_temperature(thermal[i - 1], velocity_factor);
    if (!(burn[0] < temperature || time >= a.tdet[i - 1])) continue;
    const double tau = burn_time(curve, temperature, burn[3]);
    // The step's share; what is left burns at once when the share is not
    // smaller by more than the rounding of the stored fraction (so that a
    // burn time of n steps takes n updates), and when the burn time is not
    // positive.
    const double share = tau > 0.0 ? time_step / tau : f;
    const float left = share < f * (1.0 - 1e-6) ? static_cast<float>(f - share) : 0.0f;
    // The fraction burned is what the stored fraction lost, so that the
    // releases of a particle add up to exactly its whole release.
    const double delta = f - left;
    float* e = a.edet + 5 * int64_t{i - 1};
    float* v = a.v(i);
    const double m = a.mass[i - 1];
    double before = 0.0, after = 0.0, released = 0.0;
    for (int c = 0; c < 3; ++c) {
      before += double{v[c]} * v[c];
      released += double{e[c]} * e[c];
      v[c] = static_cast<float>(v[c] + delta * e[c]);
      after += double{v[c]} * v[c];
    }
    a.eint[i - 1] = static_cast<float>(a.eint[i - 1] + delta * (e[3] + 0.5 * m * released) -
                                       0.5 * m * (after - before));
    const float radius = static_cast<float>(burn[3] * double{left} + burn[4] * (1.0 - left));
    a.rad[i - 1] = radius;
    a.x(i)[3] = radius;
    if (left == 0.0f) {
      a.tdet[i - 1] = static_cast<float>(time);
      for (int c = 0; c < 5; ++c) e[c] = 0.0f;
      a.active[i - 1] = 1;
    }
    burn[2] = left;
    burned = 1;
  }
  return burned;
}
