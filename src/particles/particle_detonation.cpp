#include "particles/particle_detonation.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "database/message_codes.h"
#include "database/work_arrays.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "numerics/transform_entries.h"
#include "particles/particle_domain.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"

namespace {

constexpr int32_t label_width = 30;

// The bucket grid of the slots that are not empty. Positions are clamped
// into the grid: after the counts shrank to at most one bucket a slot, the
// last slot of an axis would fall one bucket beyond it.
struct Buckets {
  double lo[3] = {};
  double size = 1.0;
  int32_t n[3] = {1, 1, 1};
  std::vector<int32_t> start, list, of;
  int32_t cell(int a, double x) const { return std::clamp(static_cast<int32_t>((x - lo[a]) / size), 0, n[a] - 1); }
  int32_t index(int32_t i, int32_t j, int32_t k) const { return i + n[0] * (j + n[1] * k); }
};

Buckets make_buckets(const DetonationSlots& s, double hop) {
  Buckets b;
  double hi[3] = {-1e30, -1e30, -1e30};
  for (double& l : b.lo) l = 1e30;
  for (int32_t q = 0; q < s.count; ++q) {
    if (s.state[q] == 1) continue;
    for (int a = 0; a < 3; ++a) {
      b.lo[a] = std::min(b.lo[a], double{s.coord[4 * q + a]});
      hi[a] = std::max(hi[a], double{s.coord[4 * q + a]});
    }
  }
  const double widen = 0.001 * std::max({hi[0] - b.lo[0], hi[1] - b.lo[1], hi[2] - b.lo[2]});
  for (int a = 0; a < 3; ++a) {
    b.lo[a] -= widen;
    hi[a] += widen;
  }
  const double volume = (hi[0] - b.lo[0]) * (hi[1] - b.lo[1]) * (hi[2] - b.lo[2]);
  b.size = std::max(std::cbrt(volume / s.count), hop);
  if (!(b.size > 0.0)) b.size = 1.0;
  for (int a = 0; a < 3; ++a) b.n[a] = static_cast<int32_t>((hi[a] - b.lo[a]) / b.size) + 1;
  while (int64_t{b.n[0]} * b.n[1] * b.n[2] > s.count && b.n[0] * b.n[1] * b.n[2] > 1) {
    const int32_t top = std::max({b.n[0], b.n[1], b.n[2]});
    for (int32_t& c : b.n)
      if (c == top) c = std::max(1, c - 1);
  }
  const int32_t buckets = b.n[0] * b.n[1] * b.n[2];
  b.of.assign(static_cast<size_t>(s.count), -1);
  b.start.assign(static_cast<size_t>(buckets) + 1, 0);
  for (int32_t q = 0; q < s.count; ++q) {
    if (s.state[q] == 1) continue;
    const float* x = s.coord + 4 * q;
    b.of[q] = b.index(b.cell(0, x[0]), b.cell(1, x[1]), b.cell(2, x[2]));
    ++b.start[static_cast<size_t>(b.of[q]) + 1];
  }
  for (int32_t c = 0; c < buckets; ++c) b.start[c + 1] += b.start[c];
  b.list.assign(static_cast<size_t>(b.start[buckets]), 0);
  std::vector<int32_t> fill(b.start.begin(), b.start.end() - 1);
  for (int32_t q = 0; q < s.count; ++q)
    if (b.of[q] >= 0) b.list[static_cast<size_t>(fill[b.of[q]]++)] = q;
  return b;
}

double distance(const float* a, const double* b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

double detonation_front(const DetonationSlots& s, std::span<const DetonationPoint> points, float* time,
                        int32_t* trigger) {
  const double hop = 7.0 * s.first_radius;
  const Buckets b = make_buckets(s, hop);
  // Per point: the earliest arrival found so far (double, so that long
  // chains do not gather single-precision rounding), the shortest chain
  // length into the slot, and whether the slot is settled (its arrival
  // final) or lit straight from the point (its arrival fixed).
  std::vector<double> arrival(static_cast<size_t>(s.count));
  std::vector<double> path(static_cast<size_t>(s.count));
  std::vector<unsigned char> settled(static_cast<size_t>(s.count));
  std::vector<unsigned char> direct(static_cast<size_t>(s.count));
  // Slots in order of arrival, ties by slot number: the order, and so the
  // result, does not depend on anything but the slots and the point.
  using Entry = std::pair<double, int32_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> front;
  for (int32_t q = 0; q < s.count; ++q) time[q] = 1e20f;
  for (const DetonationPoint& pt : points) {
    std::fill(arrival.begin(), arrival.end(), 1e30);
    std::fill(path.begin(), path.end(), 1e10);
    std::fill(settled.begin(), settled.end(), 0);
    std::fill(direct.begin(), direct.end(), 0);
    // Direct ignition: the slots within one hop of the point (or within
    // its range in mode 1); when none is that close, the nearest ones.
    double f = 1.0;
    for (int32_t sweep = 0; sweep < 2; ++sweep) {
      double nearest = 1e20;
      int32_t lit = 0;
      for (int32_t q = 0; q < s.count; ++q) {
        if (s.state[q] == 1) continue;
        const double d = distance(s.coord + 4 * q, pt.x);
        nearest = std::min(nearest, d);
        if (!(d <= f * hop || (pt.mode == 1 && d <= pt.range))) continue;
        path[q] = d;
        arrival[q] = pt.time + d / std::max(1e-6, s.velocity(q, d));
        direct[q] = 1;
        front.emplace(arrival[q], q);
        ++lit;
      }
      if (lit > 0 || !(hop > 0.0)) break;
      f = 1.00001 * nearest / hop;
    }
    // The front: the slot with the earliest arrival not yet settled is
    // final (no later slot can reach it sooner), and offers every
    // neighbour within a hop its arrival plus the hop at the neighbour's
    // velocity. Each slot so gets the time of its fastest chain of hops,
    // however the chains bend round the charge's edges. The velocity of a
    // curve is read at the shortest chain length into the slot.
    while (!front.empty()) {
      const auto [t, o] = front.top();
      front.pop();
      if (settled[o] != 0 || t > arrival[o]) continue;
      settled[o] = 1;
      const float* xo = s.coord + 4 * o;
      const int32_t ci = b.cell(0, xo[0]), cj = b.cell(1, xo[1]), ck = b.cell(2, xo[2]);
      for (int32_t k = std::max(0, ck - 1); k <= std::min(b.n[2] - 1, ck + 1); ++k)
        for (int32_t j = std::max(0, cj - 1); j <= std::min(b.n[1] - 1, cj + 1); ++j)
          for (int32_t i = std::max(0, ci - 1); i <= std::min(b.n[0] - 1, ci + 1); ++i) {
            const int32_t c = b.index(i, j, k);
            for (int32_t at = b.start[c]; at < b.start[c + 1]; ++at) {
              const int32_t q = b.list[static_cast<size_t>(at)];
              if (settled[q] != 0 || direct[q] != 0) continue;
              const float* xq = s.coord + 4 * q;
              const double dx = double{xq[0]} - xo[0], dy = double{xq[1]} - xo[1], dz = double{xq[2]} - xo[2];
              const double d2 = dx * dx + dy * dy + dz * dz;
              if (!(d2 < hop * hop) || distance(xq, pt.x) > pt.range) continue;
              const double d = std::sqrt(d2);
              path[q] = std::min(path[q], path[o] + d);
              const double reach = t + d / std::max(1e-6, s.velocity(q, path[q]));
              if (reach < arrival[q]) {
                arrival[q] = reach;
                front.emplace(reach, q);
              }
            }
          }
    }
    for (int32_t q = 0; q < s.count; ++q) {
      if (settled[q] == 0) continue;
      trigger[q] = pt.trigger;
      time[q] = std::min(time[q], static_cast<float>(arrival[q]));
    }
  }
  double tmax = 0.0;
  for (int32_t q = 0; q < s.count; ++q)
    if (s.state[q] != 1) tmax = std::max(tmax, double{time[q]});
  return tmax;
}

void detonate_particles(int32_t first, int32_t last, double& detonation_end, double& release_end) {
  const int32_t count = entries_of(command_particle_detonation);
  const int32_t n = last - first + 1;
  if (n <= 0 || count == 0) return;
  const int32_t* state = ia + ip_pdomain_leak + first - 1;
  if (std::none_of(state, state + n, [](int32_t s) { return s == 0; })) return;
  report_int("[ PARTICLE DETONATION ]", 0, 23, 0);
  report_blank_line();
  std::vector<DetonationPoint> points(static_cast<size_t>(count));
  double tmin = 1e10;
  for (int32_t v = 1; v <= count; ++v) {
    DetonationPoint& pt = points[static_cast<size_t>(v - 1)];
    for (int a = 0; a < 3; ++a) pt.x[a] = entry_real(command_particle_detonation, v, 1 + a);
    pt.time = entry_real(command_particle_detonation, v, 4);
    pt.range = entry_real(command_particle_detonation, v, 5);
    pt.mode = entry_int(command_particle_detonation, v, 3);
    const int32_t function_id = entry_curve(command_particle_detonation, v, 4);
    if (function_id != 0) {
      pt.time = 0.0;
      pt.trigger = curve_u2i(function_id, 0);
      if (pt.trigger == 0)
        input_error_value(command_particle_detonation, v, 2, 4, message_invalid_function, 1, function_id);
    }
    tmin = std::min(tmin, pt.time);
    if (pt.range == 0.0) pt.range = 1e10;
    const int32_t transform = entry_int(command_particle_detonation, v, 2);
    if (transform != 0) {
      transform_apply_point(pt.x, transform);
      transform_scale_length(pt.range, transform);
    }
    report_int(pad_right("  Point ID", label_width), entry_int(command_particle_detonation, v, 1), label_width, 1);
    report_real(pad_right("  xd", label_width), pt.x[0], label_width);
    report_real(pad_right("  yd", label_width), pt.x[1], label_width);
    report_real(pad_right("  zd", label_width), pt.x[2], label_width);
    report_real(pad_right("  td", label_width), pt.time, label_width);
    report_real(pad_right("  R", label_width), pt.range, label_width);
    report_blank_line();
  }
  DetonationSlots slots;
  slots.count = n;
  slots.coord = sa + ip_pdomain_coord + 4 * static_cast<int64_t>(first - 1);
  slots.state = state;
  slots.first_radius = sa[ip_pdomain_rad + first - 1];
  const float* vdet = sa + ip_pdomain_vdet + first - 1;
  slots.velocity = [vdet](int32_t q, double path) { return detonation_velocity(vdet[q], path); };
  const double tmax =
      detonation_front(slots, points, sa + ip_pdomain_tdet + first - 1, ia + ip_pdomain_fdet + first - 1);
  const double spread = tmax - tmin;
  detonation_end = tmax + spread;
  release_end = detonation_end + 2.0 * spread;
}

double detonation_velocity(float vdet, double path) {
  if (vdet >= 0.0f) return double{vdet};
  // Read without storing into the curve's record: the record keeps the
  // curve's value at the step's time for the loads that read it there, and
  // the front's look-ups at path lengths must not replace it.
  return load_curve_value(static_cast<int32_t>(std::lround(-vdet)), path);
}

void propagate_curve_detonation(const DetonationSlots& s, int32_t k, double sim_time, float* time,
                                int32_t* trigger) {
  const double hop = 7.0 * s.first_radius;
  const auto candidate = [&](int32_t q) { return s.state[q] == 0 && trigger[q] == k; };
  const auto finish = [&](const std::vector<signed char>* reached) {
    for (int32_t q = 0; q < s.count; ++q) {
      if (trigger[q] != k) continue;
      if (reached != nullptr && s.state[q] == 0 && (*reached)[static_cast<size_t>(q)] != 1) time[q] = 1e20f;
      trigger[q] = 0;
    }
  };
  // The origin: the candidate with the earliest stored time.
  int32_t origin = -1;
  for (int32_t q = 0; q < s.count; ++q)
    if (candidate(q) && (origin < 0 || time[q] < time[origin])) origin = q;
  if (origin < 0) {
    // No slot of the function is in use any more: nothing can be reached.
    finish(nullptr);
    return;
  }
  // Cells over the slots in use.
  double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
  for (int32_t q = 0; q < s.count; ++q) {
    if (s.state[q] != 0) continue;
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], double{s.coord[4 * q + a]});
      hi[a] = std::max(hi[a], double{s.coord[4 * q + a]});
    }
  }
  const double margin = 0.001 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  double extent[3];
  for (int a = 0; a < 3; ++a) {
    lo[a] -= margin;
    extent[a] = hi[a] + margin - lo[a];
  }
  const double n = static_cast<float>(s.count);
  double h = std::max(std::cbrt(extent[0] * extent[1] * extent[2] / n), hop);
  if (!(h > 0.0)) h = 1.0;
  int32_t c[3];
  for (int a = 0; a < 3; ++a) c[a] = static_cast<int32_t>(extent[a] / h) + 1;
  while (double{static_cast<double>(c[0]) * c[1] * c[2]} > n && c[0] * c[1] * c[2] > 1) {
    const int32_t top = std::max({c[0], c[1], c[2]});
    for (int32_t& v : c)
      if (v == top) v = std::max(1, v - 1);
  }
  double size[3];
  for (int a = 0; a < 3; ++a) size[a] = extent[a] > 0.0 ? extent[a] / c[a] : 1.0;
  const auto cell = [&](int a, double x) {
    return std::clamp(static_cast<int32_t>((x - lo[a]) / size[a]), 0, c[a] - 1);
  };
  const int32_t cells = c[0] * c[1] * c[2];
  std::vector<int32_t> start(static_cast<size_t>(cells) + 1, 0), of(static_cast<size_t>(s.count), -1);
  for (int32_t q = 0; q < s.count; ++q) {
    if (s.state[q] != 0) continue;
    const float* x = s.coord + 4 * q;
    of[q] = cell(0, x[0]) + c[0] * (cell(1, x[1]) + c[1] * cell(2, x[2]));
    ++start[static_cast<size_t>(of[q]) + 1];
  }
  for (int32_t m = 0; m < cells; ++m) start[m + 1] += start[m];
  std::vector<int32_t> list(static_cast<size_t>(start[cells]));
  {
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (int32_t q = 0; q < s.count; ++q)
      if (of[q] >= 0) list[static_cast<size_t>(fill[of[q]]++)] = q;
  }
  const double o[3] = {s.coord[4 * origin], s.coord[4 * origin + 1], s.coord[4 * origin + 2]};
  for (int32_t q = 0; q < s.count; ++q)
    if (candidate(q)) time[q] = 1e20f;
  std::vector<signed char> reached(static_cast<size_t>(s.count), 0);
  std::vector<double> path(static_cast<size_t>(s.count), 1e10);
  // First pass: the origin and whatever lies within a hop of it.
  double a = 1.0;
  for (int32_t round = 0; round < 2; ++round) {
    double nearest = 1e20;
    bool any = false;
    for (int32_t q = 0; q < s.count; ++q) {
      if (!candidate(q)) continue;
      const double d = distance(s.coord + 4 * q, o);
      nearest = std::min(nearest, d);
      if (d > hop * a) continue;
      path[q] = std::min(path[q], d);
      reached[q] = 1;
      time[q] = static_cast<float>(d / std::max(1e-6, s.velocity(q, path[q])) + sim_time);
      any = true;
    }
    if (any || !(hop > 0.0)) break;
    a = 1.00001 * nearest / hop;
  }
  // Front passes until one reaches nothing new.
  for (bool grew = true; grew;) {
    grew = false;
    for (int32_t w = 0; w < s.count; ++w) {
      if (!candidate(w) || reached[w] == 1) continue;
      const float* xw = s.coord + 4 * w;
      const int32_t ci[3] = {cell(0, xw[0]), cell(1, xw[1]), cell(2, xw[2])};
      double nearest = 1e20, earliest = 1e20;
      for (int32_t kz = std::max(0, ci[2] - 1); kz <= std::min(c[2] - 1, ci[2] + 1); ++kz)
        for (int32_t jy = std::max(0, ci[1] - 1); jy <= std::min(c[1] - 1, ci[1] + 1); ++jy)
          for (int32_t ix = std::max(0, ci[0] - 1); ix <= std::min(c[0] - 1, ci[0] + 1); ++ix) {
            const int32_t m = ix + c[0] * (jy + c[1] * kz);
            for (int32_t at = start[m]; at < start[m + 1]; ++at) {
              const int32_t z = list[static_cast<size_t>(at)];
              if (reached[z] != 1) continue;
              const double xz[3] = {s.coord[4 * z], s.coord[4 * z + 1], s.coord[4 * z + 2]};
              const double d = distance(xw, xz);
              if (!(d < hop)) continue;
              path[w] = std::min(path[w], path[z] + d);
              nearest = std::min(nearest, d);
              earliest = std::min(earliest, double{time[z]} + d / std::max(1e-6, s.velocity(w, path[w])));
            }
          }
      if (nearest < 0.5 * hop) {
        reached[w] = -1;
        time[w] = static_cast<float>(earliest);
      }
    }
    for (int32_t q = 0; q < s.count; ++q)
      if (reached[q] == -1) {
        reached[q] = 1;
        grew = true;
      }
  }
  finish(&reached);
}
