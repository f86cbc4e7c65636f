// The common material kernels (material_global.h).
#include "gpu/kernels/material_global.h"

#include "gpu/kernels/element_point_sum.h"
#include "gpu/kernels/kernel_launch.h"
#include "state/material_type_codes.h"

namespace {

__device__ inline uint64_t point_index() { return static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x; }

enum class Bound { largest, smallest };

template <Bound B>
__device__ inline double combine(double a, double b) {
  if constexpr (B == Bound::largest) return fmax(a, b);
  else return fmin(a, b);
}

// Combines the element's NIP values of v (v at the element's first slot,
// l the point's number) into v[0] with the element point sum's tree; every
// thread of the block calls it (it holds the barriers).
template <uint32_t NIP, typename T, typename Op>
__device__ inline void element_reduce(T* v, uint32_t l, bool live, Op op) {
  if constexpr (NIP > 1) {
    for (uint32_t s = 0; s < element_sum::tree_step_count<NIP>(); ++s) {
      const element_sum::Step step = element_sum::tree_step<NIP>(s);
      if (live && l < step.bound) {
        T value = v[l];
        for (uint32_t k = 0; k < 3 && step.offsets[k] != 0; ++k) value = op(value, v[l + step.offsets[k]]);
        v[l] = value;
      }
      __syncthreads();
    }
  } else {
    (void)v;
    (void)l;
    (void)live;
    (void)op;
  }
}

template <uint32_t T, uint32_t NIP, Bound B>
__global__ void kernel_mat_stiff_bound(const double* values, double* stiffness, int32_t slot, uint64_t nip,
                                       uint64_t n) {
  __shared__ double bound_sh[T];
  const uint64_t i = point_index();
  const uint32_t t = threadIdx.x;
  const uint32_t l = static_cast<uint32_t>(t % nip);
  const bool live = i < n;
  bound_sh[t] = live ? values[i] : 0.0;
  __syncthreads();
  element_reduce<NIP>(bound_sh + (t - l), l, live, [](double a, double b) { return combine<B>(a, b); });
  if (live && l == 0) stiffness[6 * (i / nip) + static_cast<uint64_t>(slot)] = bound_sh[t];
}

template <uint32_t T, uint32_t NIP>
__global__ void kernel_mat_stiff_max_elastic(const double* shear, const double* bulk, const double* weight,
                                             double* stiffness, uint64_t nip, uint64_t n) {
  __shared__ double shear_sh[T];
  __shared__ double bulk_sh[T];
  const uint64_t i = point_index();
  const uint32_t t = threadIdx.x;
  const uint32_t l = static_cast<uint32_t>(t % nip);
  const bool live = i < n;
  shear_sh[t] = live ? shear[i] : 0.0;
  bulk_sh[t] = live ? bulk[i] : 0.0;
  const double own_weight = live ? weight[i] : 0.0;
  __syncthreads();
  const auto larger = [](double a, double b) { return fmax(a, b); };
  element_reduce<NIP>(shear_sh + (t - l), l, live, larger);
  element_reduce<NIP>(bulk_sh + (t - l), l, live, larger);
  if (!live || l != 0) return;
  double* record = stiffness + 6 * (i / nip);
  record[0] = shear_sh[t];
  record[3] = own_weight;
  record[1] = bulk_sh[t];
}

template <uint32_t T, uint32_t NIP>
__global__ void kernel_mat_check_failure(const int32_t* ip_fail, int32_t* elem_fail, uint64_t nip, uint64_t n) {
  __shared__ int32_t fail_sh[T];
  const uint64_t i = point_index();
  const uint32_t t = threadIdx.x;
  const uint32_t l = static_cast<uint32_t>(t % nip);
  const bool live = i < n && elem_fail[i / nip] <= 0;
  fail_sh[t] = live ? ip_fail[i] : 0;
  __syncthreads();
  element_reduce<NIP>(fail_sh + (t - l), l, live, [](int32_t a, int32_t b) { return a + b; });
  constexpr int32_t needed = NIP / 4 > 1 ? static_cast<int32_t>(NIP / 4) : 1;
  if (live && l == 0) elem_fail[i / nip] = fail_sh[t] > needed - 1 ? unit_failure_code : 0;
}

#define KESTOVA_MATERIAL_FAMILY_KERNELS(T, NIP)                                          \
  KESTOVA_BARRIER_KERNEL(kernel_mat_stiff_bound<T, NIP, Bound::largest>);               \
  KESTOVA_BARRIER_KERNEL(kernel_mat_stiff_bound<T, NIP, Bound::smallest>);              \
  KESTOVA_BARRIER_KERNEL(kernel_mat_stiff_max_elastic<T, NIP>);                         \
  KESTOVA_BARRIER_KERNEL(kernel_mat_check_failure<T, NIP>)

}  // namespace

KESTOVA_MATERIAL_FAMILY_KERNELS(192u, 1u);
KESTOVA_MATERIAL_FAMILY_KERNELS(192u, 8u);
KESTOVA_MATERIAL_FAMILY_KERNELS(160u, 4u);
KESTOVA_MATERIAL_FAMILY_KERNELS(189u, 27u);
KESTOVA_MATERIAL_FAMILY_KERNELS(320u, 10u);
KESTOVA_MATERIAL_FAMILY_KERNELS(192u, 64u);
KESTOVA_MATERIAL_FAMILY_KERNELS(348u, 6u);
KESTOVA_MATERIAL_FAMILY_KERNELS(288u, 9u);
KESTOVA_MATERIAL_FAMILY_KERNELS(224u, 28u);

namespace {

// Calls f with the family's <T, NIP>; false for a code outside 1..9.
template <typename F>
bool with_family(uint64_t family, F&& f) {
  switch (family) {
    case 1: f.template operator()<192u, 1u>(); return true;
    case 2: f.template operator()<192u, 8u>(); return true;
    case 3: f.template operator()<160u, 4u>(); return true;
    case 4: f.template operator()<189u, 27u>(); return true;
    case 5: f.template operator()<320u, 10u>(); return true;
    case 6: f.template operator()<192u, 64u>(); return true;
    case 7: f.template operator()<348u, 6u>(); return true;
    case 8: f.template operator()<288u, 9u>(); return true;
    case 9: f.template operator()<224u, 28u>(); return true;
    default: return false;
  }
}

template <Bound B>
void launch_bound(const char* label, int32_t line, const double* values, double* stiffness, int32_t slot,
                  uint64_t nip, uint64_t n, uint64_t family, cudaStream_t stream) {
  const bool launched = with_family(family, [&]<uint32_t T, uint32_t NIP>() {
    launch_checked<kernel_mat_stiff_bound<T, NIP, B>>(label, __FILE__, line, blocks_for(n, T), T, stream, values,
                                                      stiffness, slot, nip, n);
  });
  if (!launched) check_kernel_launch(label, __FILE__, line);
}

}  // namespace

MaterialFamilyShape material_family_shape(uint64_t family) {
  MaterialFamilyShape shape;
  with_family(family, [&]<uint32_t T, uint32_t NIP>() { shape = {NIP, T}; });
  return shape;
}

void launch_mat_stiff_max(const double* ip_values, double* elem_stiffness, int32_t slot, uint64_t nip, uint64_t n,
                          uint64_t family, cudaStream_t stream) {
  launch_bound<Bound::largest>("kernel_mat_stiff_max", __LINE__, ip_values, elem_stiffness, slot, nip, n, family,
                               stream);
}

void launch_mat_stiff_min(const double* ip_values, double* elem_stiffness, int32_t slot, uint64_t nip, uint64_t n,
                          uint64_t family, cudaStream_t stream) {
  launch_bound<Bound::smallest>("kernel_mat_stiff_min", __LINE__, ip_values, elem_stiffness, slot, nip, n, family,
                                stream);
}

void launch_mat_stiff_max_elastic(const double* ip_shear, const double* ip_bulk, const double* ip_weight,
                                  double* elem_stiffness, uint64_t nip, uint64_t n, uint64_t family) {
  const bool launched = with_family(family, [&]<uint32_t T, uint32_t NIP>() {
    launch_checked<kernel_mat_stiff_max_elastic<T, NIP>>("kernel_mat_stiff_max_elastic", __FILE__, __LINE__,
                                                         blocks_for(n, T), T, nullptr, ip_shear, ip_bulk,
                                                         ip_weight, elem_stiffness, nip, n);
  });
  if (!launched) check_kernel_launch("kernel_mat_stiff_max_elastic", __FILE__, __LINE__);
}

void launch_mat_check_failure(const int32_t* ip_fail, int32_t* elem_fail, uint64_t nip, uint64_t n,
                              uint64_t family) {
  const bool launched = with_family(family, [&]<uint32_t T, uint32_t NIP>() {
    launch_checked<kernel_mat_check_failure<T, NIP>>("kernel_mat_check_failure", __FILE__, __LINE__,
                                                     blocks_for(n, T), T, nullptr, ip_fail, elem_fail, nip, n);
  });
  if (!launched) check_kernel_launch("kernel_mat_check_failure", __FILE__, __LINE__);
}

// ---- extraction and thermal exchange --------------------------------------

MaterialHistorySlots material_history_slots(uint64_t material_type) {
  // length, effective plastic strain, damage, temperature: the host's
  // history layout (positions less 1). The plastic strain of 7, 20, 21, 22,
  // 27 and 44, which the host names nowhere, is extracted where their
  // models keep it.
  switch (material_type) {
    case 1: return {10, -1, 7, 6};
    case 2: return {7, 0, 3, 2};
    case 3: return {26, 0, 2, 1};
    case 4: return {1, -1, -1, 0};
    case 7: return {5, 0, 4, -1};
    case 20: return {6, 0, 3, -1};
    case 21: return {5, 0, 1, -1};
    case 22: return {10, 7, 8, -1};
    case 24: return {14, 0, 4, 3};
    case 26: return {11, -1, 0, -1};
    case 27: return {5, 0, 4, -1};
    case 29: return {22, 16, 17, -1};
    case 31: return {6, -1, 5, -1};
    case 32: return {20, 0, 1, 3};
    case 33: return {21, 0, 2, 20};
    case 34: return {19, 9, 7, -1};
    case 40: return {12, 4, 1, -1};
    case 41: return {5, 0, 3, 2};
    case 43: return {17, -1, 11, -1};
    case 44: return {38, 0, 2, -1};
    case 45: return {17, -1, 9, -1};
    case 47: return {15, -1, 0, -1};
    case 48: return {22, 0, -1, 4};
    case 50: return {21, 0, 4, 1};
    case 51: return {19, 9, 7, -1};
    default: return {};
  }
}

namespace {

__global__ void kernel_mat_extract_float(float* out, const double* history, int32_t length, int32_t slot,
                                         uint64_t n) {
  const uint64_t i = point_index();
  if (i >= n) return;
  out[i] = static_cast<float>(history[i * static_cast<uint64_t>(length) + static_cast<uint64_t>(slot)]);
}

__global__ void kernel_mat_extract_thermal(double* temperature, const double* history, int32_t length,
                                           int32_t slot, uint64_t n) {
  const uint64_t i = point_index();
  if (i >= n) return;
  temperature[i] = history[i * static_cast<uint64_t>(length) + static_cast<uint64_t>(slot)];
}

__global__ void kernel_mat_modify_thermal(const double* temperature, double* history, int32_t length, int32_t slot,
                                          uint64_t n) {
  const uint64_t i = point_index();
  if (i >= n) return;
  history[i * static_cast<uint64_t>(length) + static_cast<uint64_t>(slot)] = temperature[i];
}

constexpr uint32_t extraction_block = 256;

}  // namespace

void launch_mat_extract_eps(float* ip_eps, const double* history, uint64_t n, uint64_t material_type,
                            cudaStream_t stream) {
  const MaterialHistorySlots s = material_history_slots(material_type);
  if (s.plastic_strain >= 0 && n > 0)
    launch_checked<kernel_mat_extract_float>("kernel_mat_extract_eps", __FILE__, __LINE__,
                                             blocks_for(n, extraction_block), extraction_block, stream, ip_eps,
                                             history, s.length, s.plastic_strain, n);
}

void launch_mat_extract_damage(float* ip_damage, const double* history, uint64_t n, uint64_t material_type,
                               cudaStream_t stream) {
  const MaterialHistorySlots s = material_history_slots(material_type);
  if (s.damage >= 0 && n > 0)
    launch_checked<kernel_mat_extract_float>("kernel_mat_extract_damage", __FILE__, __LINE__,
                                             blocks_for(n, extraction_block), extraction_block, stream, ip_damage,
                                             history, s.length, s.damage, n);
}

void launch_mat_extract_thermal(double* temperature, const double* history, uint64_t n, uint64_t material_type,
                                cudaStream_t stream) {
  const MaterialHistorySlots s = material_history_slots(material_type);
  // Type 4's history is its temperature alone: nothing to read back.
  if (s.temperature >= 0 && material_type != material_type_rigid && n > 0)
    launch_checked<kernel_mat_extract_thermal>("kernel_mat_extract_thermal", __FILE__, __LINE__,
                                               blocks_for(n, extraction_block), extraction_block, stream,
                                               temperature, history, s.length, s.temperature, n);
}

void launch_mat_modify_thermal(const double* temperature, double* history, uint64_t n, uint64_t material_type,
                               cudaStream_t stream) {
  const MaterialHistorySlots s = material_history_slots(material_type);
  if (s.temperature >= 0 && n > 0)
    launch_checked<kernel_mat_modify_thermal>("kernel_mat_modify_thermal", __FILE__, __LINE__,
                                              blocks_for(n, extraction_block), extraction_block, stream,
                                              temperature, history, s.length, s.temperature, n);
}

// ---- elastic trial stress --------------------------------------------------

namespace {

// The trial update of one point: R the rate, V the volumetric increment into
// strain_rate, B the bulk part on the normals.
template <bool R, bool V, bool B>
__device__ inline void elastic_point(const double* d, double* s, double* strain_rate, double g, double k,
                                     double dt) {
  const double tr = d[0] + d[1] + d[2];
  const double m = tr / 3.0;
  const double e0 = d[0] - m, e1 = d[1] - m, e2 = d[2] - m;
  const double g0 = 0.5 * d[3], g1 = 0.5 * d[4], g2 = 0.5 * d[5];
  if constexpr (R)
    *strain_rate = sqrt(2.0 / 3.0 * (e0 * e0 + e1 * e1 + e2 * e2 + 2.0 * (g0 * g0 + g1 * g1 + g2 * g2))) / dt;
  if constexpr (V) *strain_rate = tr;
  const double c = B ? k * tr : 0.0;
  s[0] += 2.0 * g * e0 + c;
  s[1] += 2.0 * g * e1 + c;
  s[2] += 2.0 * g * e2 + c;
  s[3] += 2.0 * g * g0;
  s[4] += 2.0 * g * g1;
  s[5] += 2.0 * g * g2;
}

template <bool R, bool V, bool B>
__global__ void kernel_mat_elastic_update(const int32_t* fail, const double* deps, double* stress,
                                          double* strain_rate, double g, double k, double dt, uint64_t nip,
                                          uint64_t n) {
  const uint64_t i = point_index();
  if (i >= n || fail[i / nip] > 0) return;
  elastic_point<R, V, B>(deps + 6 * i, stress + 6 * i, strain_rate + i, g, k, dt);
}

__global__ void kernel_mat_elastic_update_foam(const int32_t* fail, const double* deps, double* stress, double g,
                                               double k, uint64_t nip, uint64_t n) {
  const uint64_t i = point_index();
  if (i >= n || fail[i / nip] > 0) return;
  elastic_point<false, false, true>(deps + 6 * i, stress + 6 * i, nullptr, g, k, 0.0);
}

__global__ void kernel_mat_elastic_update_jc_field(const int32_t* fail, const double* deps, double* stress,
                                                   double* strain_rate, const double* history, double dt,
                                                   uint64_t nip, uint64_t n) {
  const uint64_t i = point_index();
  if (i >= n || fail[i / nip] > 0) return;
  const double* h = history + 22 * i;
  elastic_point<true, false, true>(deps + 6 * i, stress + 6 * i, strain_rate + i, h[1], h[2], dt);
}

}  // namespace

void launch_mat_elastic_update(const int32_t* elem_fail, const double* deps, double* stress, double* strain_rate,
                               double g, double k, double dt, bool rate, uint64_t nip, uint64_t n,
                               cudaStream_t stream) {
  if (rate)
    launch_checked<kernel_mat_elastic_update<true, false, true>>("kernel_mat_elastic_update", __FILE__, __LINE__,
                                                                 blocks_for(n, 256), 256, stream, elem_fail, deps,
                                                                 stress, strain_rate, g, k, dt, nip, n);
  else
    launch_checked<kernel_mat_elastic_update<false, false, true>>("kernel_mat_elastic_update", __FILE__, __LINE__,
                                                                  blocks_for(n, 256), 256, stream, elem_fail, deps,
                                                                  stress, strain_rate, g, k, dt, nip, n);
}

void launch_mat_elastic_update_deviatoric(const int32_t* elem_fail, const double* deps, double* stress,
                                          double* strain_rate, double g, uint64_t nip, uint64_t n,
                                          cudaStream_t stream) {
  launch_checked<kernel_mat_elastic_update<false, true, false>>("kernel_mat_elastic_update", __FILE__, __LINE__,
                                                                blocks_for(n, 192), 192, stream, elem_fail, deps,
                                                                stress, strain_rate, g, 0.0, 0.0, nip, n);
}

void launch_mat_elastic_update_deviatoric_rate(const int32_t* elem_fail, const double* deps, double* stress,
                                               double* strain_rate, double g, double dt, uint64_t nip, uint64_t n,
                                               cudaStream_t stream) {
  launch_checked<kernel_mat_elastic_update<true, false, false>>("kernel_mat_elastic_update", __FILE__, __LINE__,
                                                                blocks_for(n, 256), 256, stream, elem_fail, deps,
                                                                stress, strain_rate, g, 0.0, dt, nip, n);
}

void launch_mat_elastic_update_foam(const int32_t* elem_fail, const double* deps, double* stress, double g,
                                    double k, uint64_t nip, uint64_t n, cudaStream_t stream) {
  launch_checked<kernel_mat_elastic_update_foam>("kernel_mat_elastic_update_foam", __FILE__, __LINE__,
                                                 blocks_for(n, 192), 192, stream, elem_fail, deps, stress, g, k, nip,
                                                 n);
}

void launch_mat_elastic_update_jc_field(const int32_t* elem_fail, const double* deps, double* stress,
                                        double* strain_rate, const double* history, double dt, uint64_t nip,
                                        uint64_t n, cudaStream_t stream) {
  launch_checked<kernel_mat_elastic_update_jc_field>("kernel_mat_elastic_update_jc_field", __FILE__, __LINE__,
                                                     blocks_for(n, 192), 192, stream, elem_fail, deps, stress,
                                                     strain_rate, history, dt, nip, n);
}
