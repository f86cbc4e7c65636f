// The time loop driven through its observer: the order of the calls of a
// step with their gates, the time advance, the output clocks, the command
// file and the stops.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "run/program_stop.h"
#include "../input/temp_folder.h"
#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "elements/force_gather.h"
#include "model/run_controls.h"
#include "state/setup_counts.h"
#include "report/output_file_names.h"
#include "output/result_output.h"
#include "state/particle_counts.h"
#include "report/input_errors.h"
#include "run/contact_threads.h"
#include "run/command_file.h"
#include "state/run_control.h"
#include "run/time_loop.h"
#include "state/timers.h"

namespace {

using program_stop::Stop;

// What the observer saw: every call, split into steps at "timer_start(12)".
struct LoopRecord {
  std::vector<std::vector<std::string>> steps{{}};
  std::function<void(std::string_view, int)> act;  // (call, 1-based step)
};
LoopRecord* record = nullptr;

void observe(std::string_view call) {
  if (call == "timer_start(12)") record->steps.emplace_back();
  const int step = static_cast<int>(record->steps.size()) - 1;
  record->steps.back().emplace_back(call);
  // The model has no elements: the step control takes the maximum step, a
  // quarter (set in SetUp).
  if (record->act) record->act(call, step);
}

class TimeLoop : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    timers_init();
    end_time = 1.0;
    max_time_step = 0.25;
    result_output_interval = history_output_interval = 0.5;
    result_output_curve = history_output_curve = termination_curve = 0;
    dump_interval = 1e20;
    for (int32_t& flag : check_mode_flags) flag = 0;
    springback_active = surface_rebuild_state = erosion_pending = 0;
    legacy_contact_count = contact_count = contact_on_gpu = gpu_element_processing = 0;
    particles_active = n_nodes = 0;
    output_enabled = 0;
    output_file_names.folder = "out/";
    std::filesystem::create_directories("out");
    record = &loop;
    step_phase_observer = observe;
    exit_program_hook = [](int32_t code) { throw Stop{code}; };
  }
  void TearDown() override {
    step_phase_observer = nullptr;
    exit_program_hook = nullptr;
    max_time_step = 1e10;
    output_file_names.folder.clear();
    internal_energy_total = 0.0;
    input_error_state = 0;  // raised by the run-time error of the NaN energy
    record = nullptr;
    TempFolderTest::TearDown();
  }
  // Runs the loop; the exit code when it ended the process, -1 when it
  // returned.
  int run() {
    try {
      run_time_loop();
    } catch (const Stop& stop) {
      return stop.code;
    }
    return -1;
  }
  static bool contains(const std::vector<std::string>& calls, const std::string& name) {
    return std::find(calls.begin(), calls.end(), name) != calls.end();
  }
  // A model of one node without elements, with one legacy contact interface
  // that sets no step limit: the nodal phases, the step control and the
  // surface rebuild find their segments.
  static void give_one_node_model() {
    db_reset();
    n_nodes = 1;
    for (const char* name : {"ip_node_force", "ip_node_eforce", "ip_node_cforce", "ip_node_acc",
                             "ip_node_velo", "ip_node_coord", "ip_node_disp", "ip_node_old_coord",
                             "ip_node_norm"})
      db_resize_by(name, 1, 3, "r");
    for (const char* name : {"ip_node_mass", "ip_node_addmass", "ip_node_addstat", "ip_node_vabs",
                             "ip_node_area"})
      db_resize_by(name, 1, 1, "r");
    db_resize_by("ip_node_rad", 1, 3, "r");
    for (const char* name : {"ip_node_free", "ip_node_geofree", "ip_node_bc", "ip_node_rigid"})
      db_resize_by(name, 1, 1, "i");
    db_resize_by("ip_scratch_2", 1, 6, "r");
    db_resize_by("ip_cont_rdata", 1, 50, "r");
    ra[ip_cont_rdata + 6] = 1e20;
  }
  LoopRecord loop;
};

// The calls of one plain step (no GPU, no particles, no surface rebuild, no
// contact), in order.
const std::vector<std::string> plain_step = {
    "timer_start(12)", "update_coordinate_systems(1)", "poll_command_file", "flush_output_units",
    "curves_evaluate_all", "update_rebar_contact", "contact_step_cpu", "clear_legacy_contact_flags",
    "start_worker_threads", "element_kinematics_cpu", "strains_and_rotations",
    "activation_mask_elements(1)", "apply_thermal_loads", "activation_mask_elements(2)",
    "write_specimen_test", "stress_update_cpu", "trim_mesh_step", "internal_forces",
    "activation_mask_elements(1)", "apply_external_loads", "merge_step(2)", "rigid_body_joints_step",
    "spr_connectors_step", "wait_worker_threads", "book_contact_energies", "efc_node_grid", "update_contact_heat",
    "report_initial_penetrations", "activation_mask_elements(2)", "history_output_step",
    "update_face_geometry", "update_element_sizes", "compute_time_step",
    "activation_mask_elements(1)", "gpu_wait_and_add_forces", "powder_burn_step(1)", "sph_step",
    "springs_step", "glue_lines_step", "glue_surfaces_step", "spot_welds_step",
    "compute_rebar_forces", "prescribed_motion_step(1)", "activation_mask_elements(2)",
    "update_added_mass(1)", "update_nodal_accelerations", "hold_rigid_body_velocities_before_motion",
    "rigid_body_step(0)",
    "update_added_mass(2)", "powder_burn_step(2)", "prescribed_motion_step(2)",
    "springback_relaxation_step", "hold_velocities_before_update", "update_nodal_velocities",
    "split_follow_tied_leaders", "book_contact_damping_after_update", "update_coordinate_systems(2)",
    "merge_step(1)", "finish_part_output", "periodic_geometry_update", "reset_function_marks", "advance_time",
    "fragment_output_step", "geometry_reset_step", "element_activation_step",
    "activation_mask_elements(1)", "result_output_step(0)", "state_output_step",
    "activation_mask_elements(2)", "timer_stop(12)"};

}  // namespace

TEST_F(TimeLoop, CallOrderOfTheSetUpAndOfEveryStep) {
  bool history_due_first = false, result_state_last = false;
  loop.act = [&](std::string_view call, int step) {
    if (call == "history_output_step" && step == 1) history_due_first = history_elapsed >= history_interval;
    if (call == "result_output_step(0)") result_state_last = terminate_request == 1;
  };
  EXPECT_EQ(run(), -1) << "the loop returns at the end time";
  EXPECT_EQ(loop.steps[0],
            (std::vector<std::string>{"element_activation_step", "rigid_body_step(1)", "springs_initial_energy",
                                      "activation_mask_elements(1)", "result_output_step(1)",
                                      "activation_mask_elements(2)", "install_console_handler"}))
      << "set-up before the first step, with the initial result state";
  ASSERT_EQ(loop.steps.size(), 5u) << "four steps of 0.25 to the end time 1";
  // The first step prints "Time, dt:" (both clocks start due), the third
  // too (one result interval later).
  std::vector<std::string> first = plain_step;
  first.insert(std::find(first.begin(), first.end(), "reset_function_marks"), "print_time_dt_line");
  EXPECT_EQ(loop.steps[1], first);
  EXPECT_EQ(loop.steps[2], plain_step);
  EXPECT_EQ(loop.steps[3], first);
  std::vector<std::string> last = plain_step;
  last.insert(std::find(last.begin(), last.end(), "timer_stop(12)") + 1, "print_timing_information");
  last.insert(last.end(), {"sph_destroy", "gpu_solver_destroy", "timers_free"});
  EXPECT_EQ(loop.steps[4], last) << "the last step, then the termination sequence";
  EXPECT_TRUE(history_due_first) << "the first step writes a history row";
  EXPECT_TRUE(result_state_last) << "the last step writes a result state";
  EXPECT_EQ(step_count, 4);
  EXPECT_EQ(sim_time, 1.0);
}

TEST_F(TimeLoop, GatedCallsTakeTheirPlaces) {
  // Contact on the GPU (the elements stay on the host), one node, particles,
  // one legacy contact interface and a surface rebuild raised by an erosion
  // in the first step. A benchmark run without an output folder writes no
  // result states: the one node has no model behind it.
  contact_on_gpu = 1;
  give_one_node_model();
  benchmark_mode = 1;
  output_file_names.folder.clear();
  particles_active = 1;
  legacy_contact_count = 1;
  // The interface has no set-up behind it: its thread does nothing, and its
  // node and face lists are empty.
  legacy_contact_thread = [](int32_t) {};
  for (const char* pointers : {"ip_cont_ptr_sn", "ip_cont_ptr_mn", "ip_cont_ptr_mf"}) db_resize_by(pointers, 1, 2, "i");
  ia[ip_cont_ptr_sn] = ia[ip_cont_ptr_sn + 1] = 1;
  ia[ip_cont_ptr_mn] = ia[ip_cont_ptr_mn + 1] = 1;
  ia[ip_cont_ptr_mf] = ia[ip_cont_ptr_mf + 1] = 1;
  loop.act = [&](std::string_view call, int step) {
    if (call == "stress_update_cpu" && step == 1) {
      surface_rebuild_state = 1;
      erosion_pending = 1;
    }
  };
  EXPECT_EQ(run(), -1);
  contact_on_gpu = n_nodes = particles_active = legacy_contact_count = benchmark_mode = 0;
  legacy_contact_thread = nullptr;
  invalidate_force_gather_lists();
  db_reset();
  const std::vector<std::string>& s1 = loop.steps[1];
  std::vector<std::string> expected = plain_step;
  auto at = [&](const char* name) { return std::find(expected.begin(), expected.end(), name); };
  expected.insert(at("update_rebar_contact"), "gpu_send_nodal_vector");
  *at("contact_step_cpu") = "contact_step_gpu";
  expected.insert(at("sph_step"), {"rebuild_exterior_surface", "discrete_particle_step"});
  expected.insert(at("update_added_mass(1)") , {"rebuild_exterior_surface", "set_geofree_flags",
                                                "check_contact_face_orientation"});
  expected.insert(at("reset_function_marks"), "print_time_dt_line");
  EXPECT_EQ(s1, expected);
  EXPECT_EQ(contact_update_request, 1) << "the erosion asks for a contact update";
  EXPECT_FALSE(contains(loop.steps[2], "rebuild_exterior_surface")) << "state -1 in the second step";
  EXPECT_EQ(surface_rebuild_state, 0) << "and 0 after it";
  contact_update_request = 0;
}

// Element processing on the GPU asked for without a GPU solver (the set-up
// clears the switch when there is no device): the first element phase says
// so instead of running nothing.
TEST_F(TimeLoop, ElementProcessingOnTheGpuWithoutASolverStops) {
  gpu_element_processing = 1;
  testing::internal::CaptureStdout();
  const int code = run();
  const std::string screen = testing::internal::GetCapturedStdout();
  gpu_element_processing = 0;
  EXPECT_EQ(code, 1);
  EXPECT_NE(screen.find(" Error: element processing on the GPU was asked for, but the run has no GPU solver"),
            std::string::npos)
      << screen;
  ASSERT_EQ(loop.steps.size(), 2u);
  EXPECT_EQ(loop.steps[1].back(), "element_kinematics_cpu") << "nothing after the first element phase";
}

TEST_F(TimeLoop, TimeAdvanceTable) {
  struct Case {
    double t, dt, end;
    int32_t springback;
    double t_new, dt_new;
    int32_t terminate;
    bool history_forced;
    const char* why;
  };
  const Case cases[] = {
      {0.0, 0.1, 1.0, 0, 0.1, 0.1, 0, false, "a plain step"},
      {0.95, 0.1, 1.0, 0, 1.0, 0.05, 1, true, "a step past the end is shortened onto it"},
      {0.8995, 0.1, 1.0, 0, 1.0, 0.1005, 1, true, "a remainder under 1 % of dt stretches the step"},
      {0.8, 0.1, 1.0, 0, 0.9, 0.1, 0, true, "history forced when t' + 2 dt reaches the end"},
      {0.6, 0.1, 1.0, 0, 0.7, 0.1, 0, false, "t' + 2 dt short of the end"},
      {1.0, 0.1, 1.0, 0, 1.0, 0.1, 1, false, "t at the end: terminate, nothing else"},
      {2.0, 0.1, 1.0, 0, 2.0, 0.1, 1, false, "t past the end (end time 0 and the like)"},
      {0.95, 0.1, 1.0, 1, 1.0, 0.05, 0, true, "springback: ends on the end time, goes on"},
      {1.0, 0.1, 1.0, 1, 1.1, 0.1, 0, true, "springback: passes the end time"},
  };
  for (const Case& c : cases) {
    step_clock.time = c.t;
    step_clock.step = c.dt;
    end_time = c.end;
    springback_active = c.springback;
    terminate_request = 0;
    history_interval = result_interval = 0.5;
    history_elapsed = 0.01;
    result_elapsed = dump_elapsed = 0.0;
    advance_time();
    EXPECT_NEAR(sim_time, c.t_new, 1e-12) << c.why;
    EXPECT_NEAR(time_step, c.dt_new, 1e-12) << c.why;
    EXPECT_EQ(terminate_request, c.terminate) << c.why;
    if (c.t >= c.end && c.springback == 0) {
      EXPECT_EQ(result_elapsed, 0.0) << c.why << ": clocks untouched";
      continue;
    }
    EXPECT_NEAR(result_elapsed, c.dt_new, 1e-12) << c.why;
    EXPECT_NEAR(dump_elapsed, c.dt_new, 1e-12) << c.why;
    EXPECT_NEAR(history_elapsed, c.history_forced ? 0.5 : 0.01 + c.dt_new, 1e-12) << c.why;
  }
  // Ends exactly on the end time: sim_time is end_time itself, not a sum.
  step_clock.time = 0.3;
  step_clock.step = 0.1;
  end_time = 0.4;
  springback_active = terminate_request = 0;
  advance_time();
  EXPECT_EQ(sim_time, 0.4);
  EXPECT_EQ(terminate_request, 1) << "0.3 + 0.1 leaves no room for another step";
  terminate_request = 0;
}

TEST_F(TimeLoop, EndTimeZeroRunsOneStep) {
  end_time = 0.0;
  EXPECT_EQ(run(), -1);
  ASSERT_EQ(loop.steps.size(), 2u) << "one step, its phases run once";
  EXPECT_EQ(sim_time, 0.0);
  EXPECT_EQ(step_count, 1);
}

TEST_F(TimeLoop, PreprocessingStopsBeforeTheFirstStep) {
  check_mode_flags[9] = 1;
  EXPECT_EQ(run(), 0) << "pre-processing ends before the first step";
  EXPECT_EQ(loop.steps.size(), 1u);
  EXPECT_FALSE(contains(loop.steps[0], "result_output_step(1)")) << "no initial state without flag 1";
  EXPECT_FALSE(contains(loop.steps[0], "install_console_handler"));
  loop.steps = {{}};
  check_mode_flags[1] = 1;
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(contains(loop.steps[0], "result_output_step(1)")) << "flag 1 asks for the initial state";
  check_mode_flags[1] = check_mode_flags[9] = 0;
}

TEST_F(TimeLoop, NanInternalEnergyStopsBeforeTheResultOutput) {
  loop.act = [](std::string_view call, int step) {
    if (call == "advance_time" && step == 2) internal_energy_total = std::nan("");
  };
  testing::internal::CaptureStdout();
  const int code = run();
  const std::string screen = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 1);
  EXPECT_NE(screen.find(" Error: Automatic termination of simulation due to infinite internal energy"),
            std::string::npos)
      << screen;
  EXPECT_FALSE(contains(loop.steps[2], "result_output_step(0)")) << "nothing of the step's output";
}

TEST_F(TimeLoop, CommandFileInTheOutputFolder) {
  struct Case {
    const char* content;
    bool file_stays;
    int32_t terminate, dump, output, timing, flush;
    bool time_line;
    const char* why;
  };
  const Case cases[] = {
      {"terminate", false, 1, 1, 0, 0, 0, true, "only the first letter counts: t"},
      {"o", false, 0, 0, 1, 0, 0, true, "output"},
      {"c", false, 0, 0, 0, 1, 0, true, "clock: the timing report"},
      {"d", false, 0, 1, 0, 0, 0, true, "dump"},
      {"f\n", false, 0, 0, 0, 0, 1, true, "flush"},
      {"T", false, 0, 0, 0, 0, 0, true, "upper case sets nothing, prints the line"},
      {"", true, 0, 0, 0, 0, 0, false, "an empty file stays for its writer, silently"},
      {nullptr, false, 0, 0, 0, 0, 0, false, "no file: nothing"},
  };
  step_clock.time = 0.5;
  step_clock.step = 0.25;
  for (const Case& c : cases) {
    terminate_request = dump_request = output_request = timing_request = flush_request = 0;
    if (c.content != nullptr) std::ofstream("out/.kestova.command") << c.content;
    std::ofstream(".kestova.command") << "k";  // another run's file in the working folder
    testing::internal::CaptureStdout();
    poll_command_file();
    const std::string screen = testing::internal::GetCapturedStdout();
    EXPECT_EQ(terminate_request, c.terminate) << c.why;
    EXPECT_EQ(dump_request, c.dump) << c.why;
    EXPECT_EQ(output_request, c.output) << c.why;
    EXPECT_EQ(timing_request, c.timing) << c.why;
    EXPECT_EQ(flush_request, c.flush) << c.why;
    EXPECT_EQ(screen, c.time_line ? " Time, dt: 0.500000E+00  0.2500000E+00\n" : "") << c.why;
    EXPECT_EQ(std::filesystem::exists("out/.kestova.command"), c.file_stays) << c.why;
    EXPECT_TRUE(std::filesystem::exists(".kestova.command")) << c.why << ": not this run's file";
    std::filesystem::remove("out/.kestova.command");
  }
  terminate_request = dump_request = output_request = timing_request = flush_request = 0;
}

// "echo t > .kestova.command" creates the file first and writes later: a
// poll in between finds it empty. The file is left for its writer, and its
// letter, written without a line end, is acted on at the next poll; the
// file is taken away before it is read, so nothing of this run's own is
// left behind.
TEST_F(TimeLoop, CommandFileFoundEmptyIsReadOnceItsLetterArrives) {
  step_clock.time = 0.5;
  step_clock.step = 0.25;
  terminate_request = dump_request = 0;
  std::ofstream writer("out/.kestova.command", std::ios::binary);
  testing::internal::CaptureStdout();
  poll_command_file();
  EXPECT_EQ(terminate_request, 0);
  ASSERT_TRUE(std::filesystem::exists("out/.kestova.command")) << "the writer's file is not deleted under it";
  writer << "t" << std::flush;
  poll_command_file();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(terminate_request, 1) << "a letter without a line end counts";
  EXPECT_EQ(dump_request, 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("out"), std::filesystem::directory_iterator()), 0)
      << "the command file and its taken copy are gone";
  terminate_request = dump_request = 0;
}

TEST_F(TimeLoop, CommandWrittenMidRunTerminatesAfterThatStep) {
  loop.act = [](std::string_view call, int step) {
    if (call == "update_coordinate_systems(1)" && step == 2)
      std::ofstream("out/.kestova.command") << "terminate";
  };
  testing::internal::CaptureStdout();
  EXPECT_EQ(run(), -1);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(loop.steps.size(), 3u) << "the run ends after the step that read the command";
  EXPECT_FALSE(contains(loop.steps[2], "compute_time_step")) << "the previous step size stays";
  EXPECT_EQ(state_cycle_index, 1) << "t also asks for a restart dump, which takes the request";
  EXPECT_EQ(dump_request, 0);
  EXPECT_EQ(sim_time, 0.5);
}

TEST_F(TimeLoop, KillCommandEndsWithCodeZero) {
  loop.act = [](std::string_view call, int step) {
    if (call == "update_coordinate_systems(1)" && step == 2) std::ofstream("out/.kestova.command") << "k";
  };
  testing::internal::CaptureStdout();
  const int code = run();
  const std::string screen = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0);
  EXPECT_NE(screen.find("Simulation killed at time 0.25"), std::string::npos) << screen;
  EXPECT_FALSE(std::filesystem::exists("out/.kestova.command"));
  EXPECT_FALSE(contains(loop.steps[2], "flush_output_units")) << "killed at once";
}

TEST_F(TimeLoop, ConsolePromptWritesTheCommandFile) {
  struct Case {
    const char* typed;
    const char* written;  // nullptr: no file
    const char* why;
  };
  const Case cases[] = {
      {"t\nn\n", nullptr, "terminate needs a yes"},
      {"t\nyes\n", "t", "confirmed"},
      {"output\n", "output", "the whole word is written"},
      {"k\n", "k", "kill without confirmation"},
      {"x\n", nullptr, "not a command"},
      {"", nullptr, "end of input"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.typed);
    std::ostringstream out;
    console_command_prompt(in, out);
    EXPECT_EQ(out.str().rfind(" (t=terminate c=clock o=output d=dump f=flush):\n", 0), 0u) << c.why;
    if (c.written == nullptr) {
      EXPECT_FALSE(std::filesystem::exists("out/.kestova.command")) << c.why;
    } else {
      EXPECT_EQ(read_file("out/.kestova.command"), c.written) << c.why;
    }
    std::filesystem::remove("out/.kestova.command");
  }
}

// The console signals go to the one handler thread; each case runs in a
// fresh process, so that the thread and the signal mask are its own.
TEST(ConsoleSignals, HangUpStopsTheRunAtTheNextStepWithANonZeroCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        install_console_handler();
        ::kill(::getpid(), SIGHUP);
        for (int wait = 0; wait < 1000 && console_closed.load() == 0; ++wait) ::usleep(10000);
        step_clock.time = 0.5;
        poll_command_file();
        std::exit(3);
      },
      testing::ExitedWithCode(1), "Console closed: simulation stopped at time 0.5");
}

// A terminate signal (kill, a job scheduler) acts as the command "t" at the
// next step start: the run ends after that step with its dump; the main
// program then exits 1. A second one ends the process at once.
TEST(ConsoleSignals, TerminateSignalEndsTheRunAfterTheNextStepLikeT) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        output_file_names.folder = "no_such_folder/";
        install_console_handler();
        ::kill(::getpid(), SIGTERM);
        for (int wait = 0; wait < 1000 && terminate_signal_received.load() == 0; ++wait) ::usleep(10000);
        terminate_request = dump_request = 0;
        poll_command_file();
        if (terminate_request != 1 || dump_request != 1 || terminate_signal_received.load() != 2) std::exit(4);
        ::kill(::getpid(), SIGTERM);
        for (int wait = 0; wait < 1000; ++wait) ::usleep(10000);
        std::exit(3);
      },
      testing::KilledBySignal(SIGTERM), "Terminate signal received: the run ends after this step");
}

TEST(ConsoleSignals, BeforeTheLoopAnInterruptEndsTheProcessAsUsual) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        start_console_signal_thread();
        ::kill(::getpid(), SIGINT);
        for (int wait = 0; wait < 1000; ++wait) ::usleep(10000);
        std::exit(3);
      },
      testing::KilledBySignal(SIGINT), "");
}

namespace {

size_t occurrences(const std::string& seen, const std::string& text) {
  size_t count = 0;
  for (size_t at = seen.find(text); at != std::string::npos; at = seen.find(text, at + 1)) ++count;
  return count;
}

// Reads the terminal's output side until text has appeared `times` times
// (or about ten seconds have passed); returns whether it did.
bool wait_for_text(int master, const std::string& text, std::string& seen, size_t times = 1) {
  for (int wait = 0; wait < 1000; ++wait) {
    char buffer[256];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) seen.append(buffer, static_cast<size_t>(n));
    if (occurrences(seen, text) >= times) return true;
    ::usleep(10000);
  }
  return false;
}

}  // namespace

// Ctrl-C on a terminal: "t" then "n" writes nothing; the next interrupt's
// "o" is written.
TEST(ConsoleSignals, PromptOnAPseudoTerminal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::exit(10);
        const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        if (terminal < 0) std::exit(11);
        ::dup2(terminal, STDIN_FILENO);
        ::dup2(terminal, STDOUT_FILENO);
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        output_file_names.folder.clear();
        std::filesystem::remove(".kestova.command");
        install_console_handler();
        std::string seen;
        if (::write(master, "t\nn\n", 4) != 4) std::exit(12);
        ::kill(::getpid(), SIGINT);
        if (!wait_for_text(master, "(y=yes n=no)?", seen)) std::exit(13);
        ::kill(::getpid(), SIGINT);
        // The second prompt starts only once the first has returned.
        if (!wait_for_text(master, " (t=terminate", seen, 2)) std::exit(15);
        const bool first_wrote = std::filesystem::exists(".kestova.command");
        if (::write(master, "o\n", 2) != 2) std::exit(14);
        for (int wait = 0; wait < 1000 && !std::filesystem::exists(".kestova.command"); ++wait) ::usleep(10000);
        ::usleep(100000);
        std::ifstream file(".kestova.command");
        std::string content;
        file >> content;
        std::filesystem::remove(".kestova.command");
        std::exit(first_wrote ? 16 : content == "o" ? 0 : 17);
      },
      testing::ExitedWithCode(0), "");
}
