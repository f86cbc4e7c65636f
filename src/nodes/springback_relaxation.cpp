#include "nodes/springback_relaxation.h"

#include <algorithm>
#include <cmath>

#include "database/command_codes.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "model/setup_support.h"
#include "report/input_errors.h"
#include "state/run_control.h"
#include "state/step_state.h"

namespace {

constexpr int32_t command_reals = 8;
constexpr int32_t data_values = 20;

// Positions in ip_sback_data (0-based).
constexpr int tolerance = 0, interval = 1, damping = 2, since_sample = 3, last_kinetic = 4, started = 5;

// Largest length of (displacement - reference displacement) over the nodes.
double largest_movement() {
  const double* disp = ra + ip_node_disp;
  const double* ref = ra + ip_sback_coord;
  double largest = 0.0;
  for (int64_t i = 0; i < 3 * static_cast<int64_t>(n_nodes); i += 3) {
    const double dx = disp[i] - ref[i], dy = disp[i + 1] - ref[i + 1], dz = disp[i + 2] - ref[i + 2];
    largest = std::max(largest, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  return largest;
}

// Records sample k and tells whether the movement has settled: from the
// eleventh sample on, the spread of the last six samples relative to the
// largest sample ever taken is below the tolerance. All-zero movement
// never settles.
bool movement_settled(double m, double tol) {
  SpringbackState& s = springback_state;
  const int32_t k = ++s.sample_count;
  s.movement_recent[(k - 1) % SpringbackState::recent] = m;
  s.movement_max = std::max(s.movement_max, m);
  if (k <= 10 || s.movement_max == 0.0) return false;
  const auto [low, high] = std::minmax_element(s.movement_recent, s.movement_recent + SpringbackState::recent);
  return tol > (*high - *low) / s.movement_max;
}

}  // namespace

void setup_springback() {
  springback_active = 0;
  const int32_t entries = entries_of(command_springback);
  if (entries > 1) input_error(command_springback, 2, 1, 0, message_multiple_commands, 1);
  if (entries != 1) return;
  springback_active = 1;
  create_segment("ip_sback_data", "r", data_values);
  create_segment("ip_sback_coord", "r", 3 * static_cast<int64_t>(n_nodes));
  for (int32_t i = 1; i <= command_reals; ++i) ra[ip_sback_data + i - 1] = entry_real(command_springback, 1, i);
  springback_state = SpringbackState{};
}

void restart_springback() {
  const int32_t entries = entries_of(command_springback);
  const bool dumped_on = springback_active == 1 && db_segment_room("ip_sback_data", db_kind_r) >= data_values &&
                         db_segment_room("ip_sback_coord", db_kind_r) >= 3 * static_cast<int64_t>(n_nodes);
  if (entries == 1 && dumped_on) {
    ra[ip_sback_data + tolerance] = entry_real(command_springback, 1, tolerance + 1);
    ra[ip_sback_data + interval] = entry_real(command_springback, 1, interval + 1);
    return;
  }
  setup_springback();
}

bool springback_relaxation_running() { return springback_active == 1 && sim_time >= end_time; }

double springback_damping_factor(int32_t j) { return std::exp(-M_PI * j / 10000.0); }

int32_t springback_strongest_frequency(const double* e, int32_t n, double* spectrum) {
  if (n < 2) return 0;
  double mean = 0.0;
  for (int32_t i = 0; i < n; ++i) mean += e[i];
  mean /= n;
  const double span = static_cast<float>(n - 1);
  int32_t best = 0;
  double best_amplitude = 0.0;
  for (int32_t j = 1; j <= std::min(n, SpringbackState::window); ++j) {
    const double w = static_cast<float>(j) * 0.3141592653589793 / span;
    double c = 0.0, s = 0.0;
    for (int32_t i = 0; i < n; ++i) {
      c += std::cos(i * w) * (e[i] - mean);
      s += std::sin(i * w) * (e[i] - mean);
    }
    const double a = std::sqrt(c * c + s * s) / n;
    spectrum[j - 1] = a;
    if (std::fabs(a) > best_amplitude) {
      best_amplitude = std::fabs(a);
      best = j;
    }
  }
  return best;
}

void springback_relaxation_step() {
  if (!springback_relaxation_running()) return;
  double* data = ra + ip_sback_data;
  SpringbackState& s = springback_state;
  const int64_t values = 3 * static_cast<int64_t>(n_nodes);
  if (data[started] == 0.0) {
    std::fill(ra + ip_node_velo, ra + ip_node_velo + values, 0.0);
    std::copy(ra + ip_node_disp, ra + ip_node_disp + values, ra + ip_sback_coord);
    s = SpringbackState{};
    data[started] = 1.0;
  }
  data[since_sample] += previous_time_step;
  if (data[since_sample] < data[interval]) return;

  if (movement_settled(largest_movement(), data[tolerance])) springback_active = 0;

  // The damping factor from the last window of internal energies. The
  // closed form needs no sample interval, so an interval of 0 (a sample
  // every step) is as good as any.
  double c = data[damping];
  s.energy_history[s.energy_count] = internal_energy_total;
  if (++s.energy_count == SpringbackState::window) {
    c = springback_damping_factor(springback_strongest_frequency(s.energy_history, s.energy_count, s.spectrum));
    s.energy_count = 0;
  }

  // Kinetic energy fell since the last sample: scale the velocities by
  // about c through the coming velocity update.
  if (data[last_kinetic] > kinetic_energy_totals[0]) {
    const double factor = (c - 1.0) / previous_time_step;
    const double* velo = ra + ip_node_velo;
    double* acc = ra + ip_node_acc;
    for (int64_t i = 0; i < values; ++i) acc[i] += velo[i] * factor;
    kinetic_energy_totals[0] *= c * c;
    kinetic_energy_totals[1] *= c * c;
  }
  data[last_kinetic] = kinetic_energy_totals[0];
  data[since_sample] = 0.0;
  data[damping] = c;
}
