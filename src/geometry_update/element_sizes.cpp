#include "geometry_update/element_sizes.h"

#include <algorithm>
#include <cmath>

#include "database/element_families.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "elements/element_kernels.h"
#include "model/run_controls.h"
#include "platform/thread_teams.h"
#include "run/run_control.h"
#include "run/time_loop.h"
#include "run/timers.h"

namespace {

constexpr int32_t forming_analysis = 901;

}  // namespace

void element_family_sizes(const double* face_area, const double* volume, const int32_t* faces,
                          double* esize, const double* size_sf, int32_t family, int32_t points,
                          int32_t faces_per_element, int32_t count, double factor,
                          int32_t size_data) {
  const bool tetrahedron = family == 1 || family == 3 || family == 5;
  const bool prism = family >= 7;
  const int32_t team = team_size(count, 20);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t k = 0; k < count; ++k) {
    const double* s = size_sf + int64_t{k} * size_data;
    double f[6];
    if (tetrahedron) {
      const double all = std::sqrt(s[0] + 1.0) * s[1];
      for (int j = 0; j < 4; ++j) f[j] = all;
    } else if (prism) {
      for (int j = 0; j < 3; ++j) f[j] = std::sqrt(s[0] + 1.0) * s[2];
      for (int j = 3; j < 5; ++j) f[j] = std::sqrt(s[1] + 1.0) * s[2];
    } else {
      for (int j = 0; j < 6; ++j) f[j] = std::sqrt(s[j / 2] + 1.0) * s[3];
    }
    double v = 0.0;
    for (int32_t p = 0; p < points; ++p) v += volume[int64_t{k} * points + p];
    double a = 0.0;
    const int32_t* list = faces + int64_t{k} * faces_per_element;
    for (int32_t j = 0; j < faces_per_element; ++j) {
      const double w = prism && j < 3 ? 0.6 : 1.0;
      a = std::max(a, w * face_area[list[j] - 1] / f[j]);
    }
    esize[k] = factor * v / a;
  }
}

void update_element_sizes() {
  timer_start(timer_time_step);
  if (analysis_type == forming_analysis && sim_time != 0.0 && rhythm_step_count % 3 != 0) return;
  const double* face_area = ra + ip_face_area;
  for (const ElementSizeFamily& family : element_size_families) {
    const int32_t count = element_count[family.code];
    if (count == 0) continue;
    const FamilySegments& s = family_segments[family.code];
    element_family_sizes(face_area, ra + *s.volume, ia + *s.face, ra + *s.esize,
                         ra + *element_kernels::phase_segments[family.code].size_sf, family.code,
                         family.points, family.faces, count, family.factor, family.size_data);
  }
}
