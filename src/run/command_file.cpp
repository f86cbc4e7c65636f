#include "run/command_file.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "gpu/gpu_solver.h"
#include "report/output_file_names.h"
#include "report/report_files.h"
#include "report/report_writers.h"
#include "state/run_control.h"
#include "run/time_loop.h"
#include "state/step_state.h"
#include "state/timers.h"

namespace {

// One signal thread per process; the prompt only once the loop installed
// the handler.
std::atomic<bool> console_thread_started{false};
std::atomic<bool> console_handler_active{false};

// The word read at the prompt is bounded: only its first letter matters.
constexpr std::streamsize max_word = 64;

std::string read_word(std::istream& in) {
  std::string word;
  in >> std::ws;
  char c = 0;
  while (static_cast<std::streamsize>(word.size()) < max_word && in.get(c) &&
         !std::isspace(static_cast<unsigned char>(c)))
    word += c;
  return word;
}

[[noreturn]] void kill_run() {
  const std::string text = "Simulation killed at time " + free_format(sim_time);
  write_screen_lines({&text, 1}, output_enabled == 1);
  write_date_stamp();
  gpu_solver_destroy();
  exit_program(0);
}

sigset_t console_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGQUIT);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGTERM);
  return signals;
}

// Before the time loop a console signal ends the process as it would
// without the handler thread: its default action, delivered to this thread.
[[noreturn]] void default_signal_action(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  const sigset_t signals = console_signals();
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
  pthread_kill(pthread_self(), signal_number);
  std::_Exit(128 + signal_number);
}

void console_signal_thread() {
  const sigset_t signals = console_signals();
  for (;;) {
    int received = 0;
    if (sigwait(&signals, &received) != 0) continue;
    if (!console_handler_active.load()) default_signal_action(received);
    if (received == SIGHUP) {
      console_closed = 1;
      return;
    }
    if (received == SIGTERM) {
      // A job scheduler or kill ending the run: as the command "t" at the
      // next step start, so the rows in hand are completed and a dump
      // written, but the run ends with exit code 1.
      // A second one ends the process at once, for a run that no longer
      // reaches the start of a step.
      int32_t none = 0;
      if (!terminate_signal_received.compare_exchange_strong(none, 1)) default_signal_action(received);
      continue;
    }
    console_command_prompt(std::cin, std::cout);
  }
}

}  // namespace

std::string command_file_path() { return output_file_names.folder + ".kestova.command"; }

void poll_command_file() {
  if (console_closed.load() != 0) {
    const std::string line = "Console closed: simulation stopped at time " + free_format(sim_time);
    write_screen_lines({&line, 1}, output_enabled == 1);
    gpu_solver_destroy();
    exit_program(1);
  }
  if (terminate_signal_received.load() == 1) {
    terminate_signal_received = 2;
    const std::string line = "Terminate signal received: the run ends after this step";
    write_screen_lines({&line, 1}, output_enabled == 1);
    terminate_request = dump_request = 1;
    terminate_signal_dump = 1;
    print_time_dt_line();
  }
  const int letter = take_command_letter();
  if (letter == no_command) return;
  if (letter != EOF) {
    switch (letter) {
      case 't': terminate_request = dump_request = 1; break;
      case 'o': output_request = 1; break;
      case 'c': timing_request = 1; break;
      case 'd': dump_request = 1; break;
      case 'f': flush_request = 1; break;
      case 'k': kill_run();
      default: break;
    }
    print_time_dt_line();
  }
  std::fflush(stdout);
  if (output_enabled == 1 && report_files.run_report != nullptr) std::fflush(report_files.run_report);
}

int take_command_letter() {
  const std::string path = command_file_path();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return no_command;
  const int first = std::fgetc(file);
  std::fclose(file);
  // An empty file is most likely being written this very moment ("echo t >"
  // creates it first and writes afterwards): it is left for the next step
  // rather than deleted under the writer's hands.
  if (first == EOF) return no_command;
  // The file is taken away under a name of this run's own before it is read
  // and deleted: a command written from now on makes a new file, which the
  // next step reads, instead of going into one about to be deleted.
  const std::string taken = path + ".taken." + std::to_string(::getpid());
  if (std::rename(path.c_str(), taken.c_str()) != 0) return no_command;
  file = std::fopen(taken.c_str(), "rb");
  int letter = EOF;
  if (file != nullptr) {
    letter = std::fgetc(file);
    std::fclose(file);
  }
  std::error_code ignored;
  std::filesystem::remove(taken, ignored);
  return letter;
}

void start_console_signal_thread() {
  if (console_thread_started.exchange(true)) return;
  const sigset_t signals = console_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread(console_signal_thread).detach();
}

void install_console_handler() {
  start_console_signal_thread();
  console_handler_active = true;
}

bool console_command_prompt(std::istream& in, std::ostream& out) {
  out << " (t=terminate c=clock o=output d=dump f=flush):\n" << std::flush;
  const std::string word = read_word(in);
  if (word.empty() || std::string_view("cdfotk").find(word[0]) == std::string_view::npos) return false;
  if (word[0] == 't') {
    out << "Do you really want to terminate the simulation (y=yes n=no)?\n" << std::flush;
    const std::string answer = read_word(in);
    if (answer.empty() || answer[0] != 'y') return false;
  }
  std::ofstream file(command_file_path(), std::ios::binary | std::ios::trunc);
  file << word;
  return static_cast<bool>(file);
}
