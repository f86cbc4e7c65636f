#include "run/command_file.h"

#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "gpu/gpu_solver.h"
#include "output/output_file_names.h"
#include "report/report_files.h"
#include "report/report_writers.h"
#include "run/run_control.h"
#include "run/time_loop.h"
#include "run/timers.h"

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

void remove_command_file() {
  std::error_code ignored;
  std::filesystem::remove(command_file_path(), ignored);
}

[[noreturn]] void kill_run() {
  const std::string text = "Simulation killed at time " + free_format(sim_time);
  write_screen_lines({&text, 1}, output_enabled == 1);
  remove_command_file();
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
  const std::string path = command_file_path();
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return;
  const int letter = std::fgetc(file);
  std::fclose(file);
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
  remove_command_file();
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
