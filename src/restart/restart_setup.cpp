#include "restart/restart_setup.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "elements/ip_tables.h"
#include "model/geometry/geometry_setup.h"
#include "model/gpu_solver_creation.h"
#include "model/run_controls.h"
#include "model/sets/set_lists.h"
#include "output/hardening_fit.h"
#include "output/user_curve_files.h"
#include "particles/particle_erosion.h"
#include "state/set_counts.h"
#include "state/physics_counts.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_setup.h"
#include "state/setup_counts.h"
#include "report/command_codes.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "restart/state_part_list.h"
#include "state/run_control.h"
#include "nodes/springback_relaxation.h"
#include "sms/sms_linear.h"
#include "sph/sph_restart.h"

namespace {


void restart_time_controls() {
  if (entries_of(command_time) == 0) return;
  end_time = entry_real(command_time, 1, 1);
  const double scale = entry_real(command_time, 1, 2);
  time_step_scale = scale == 0.0 ? 0.9 : scale;
  min_time_step = entry_real(command_time, 1, 3);
}

void restart_output_controls() {
  if (entries_of(command_output) == 0) return;
  restart_part_mode = entry_int(command_output, 1, 3);
  restart_part_id = entry_int(command_output, 1, 4);
  const double result = entry_real(command_output, 1, 1);
  const double history = entry_real(command_output, 1, 2);
  const double dump = entry_real(command_output, 1, 3);
  result_output_interval = result == 0.0 ? end_time / 100.0 : result;
  history_output_interval = history == 0.0 ? end_time / 1000.0 : history;
  dump_interval = dump == 0.0 ? 1e20 : dump;
}

// The switches of the restart deck's first *GPU, or without one those of
// the dumped run, settled as in a fresh run, and the GPU solver when any is
// on: a run dumped with its elements on the devices goes on there (without
// a solver its element phases would have nothing to run on).
void restart_gpu_switches() {
  const int32_t n = entries_of(command_gpu);
  if (n > 0) {
    for (int32_t k = 1; k <= 8; ++k) gpu_switches[k] = entry_int(command_gpu, 1, k);
    if (n > 1) {
      std::printf("Warning: more than one *GPU command\n");
      std::fflush(stdout);
    }
  }
  settle_gpu_switches();
  create_gpu_solver();
}

// Part sets: the sets the dump brought back keep their lists (a set defined
// by a geometry keeps the parts it held when the model was set up); sets
// the restart deck adds get theirs after them.
void restart_part_sets() {
  const int32_t restored = n_part_sets;
  const int32_t total = entries_of(command_set_part);
  if (total <= restored) return;
  const int32_t added = total - restored;
  create_segment("ip_part_set_title", "c", 80 * int64_t{added});
  create_segment("ip_part_set_id", "i", added);
  create_segment("ip_part_set_ptr", "i", restored == 0 ? added + 1 : added);
  install_part_set_geometry();
  n_part_sets = total;
  int32_t length = 0;
  run_two_pass([&](int32_t pass) { build_part_set_lists(length, pass, 1, restored); },
               [&] { create_segment("ip_part_set_list", "i", length); });
}

}  // namespace

void restart_run_setup() {
  fill_ip_tables();
  // The time functions were tabulated up to the dumped run's end time.
  const double tabulated_end_time = end_time;
  restart_time_controls();
  retabulate_time_functions(tabulated_end_time);
  restart_output_controls();
  restart_part_sets();
  build_restart_part_list();
  restart_gpu_switches();
  // The ledger's linear mass scaling sums, from the restored entries, for
  // the rows written before the first step has blended.
  book_sms_linear_energies();
  // The SPH module of the dumped run is built again from the restored store.
  sph_create_fluid();
  restart_springback();
  // Elements that fail after the restart still erode into particles: the
  // hook is installed by the set-up, which a restart does not run.
  install_perode_hook();
  // The user curve files go on after their last row.
  n_user_curve_files = user_output_count;
  if (n_user_curve_files > 0) reopen_user_curve_files();
  // The specimen test's fit files are opened by the set-up, which a restart
  // does not run: they go on after their last row.
  if (n_specimens > 0 && output_enabled == 1) reopen_specimen_fit_files();
}
