// Runs the solver's main program on a deck in a child process whose SPH
// entry table is a recording fake: the create call writes the record it
// receives and the SPH store to "sph_store.txt" and ends the child, so the
// tests see exactly what the set-up hands to the module on the device.
//
// Lines of "sph_store.txt": a name and its numbers. "create" kind, cells,
// particles, support length, dimension, formulation, symmetry plane, prop
// sets, restart flag and the folder's length; "idata" and "rdata" the 50
// fields; "prop" one row per set; "particle" per particle x y z h vx vy vz
// mass density part(user ID; minus the index of a part past the model's)
// set ghost state; "contact_face" and
// "contact_node" the lists; "time_step" sph_time_step; "history" the
// labelled flags; "flags_unknown_part" and "flags_part_1" the particle
// flags of sph_flag_part_particles.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "geometry_update/geometry_state.h"
#include "run/kestova_run.h"
#include "run/main_program.h"
#include "sph/sph_entries.h"
#include "sph/sph_structure.h"
#include "state/sph_counts.h"

namespace sph_runs {

struct StoreLines {
  std::map<std::string, std::vector<std::vector<double>>> rows;
  const std::vector<std::vector<double>>& operator[](const std::string& name) const {
    static const std::vector<std::vector<double>> none;
    const auto it = rows.find(name);
    return it == rows.end() ? none : it->second;
  }
};

inline void record_create(SphModuleKind kind, const SphCreateParam& p, const std::string& folder) {
  std::FILE* f = std::fopen("sph_store.txt", "w");
  std::fprintf(f, "create %d %d %d %.9g %d %d %d %d %d %zu\n", static_cast<int>(kind), p.n_cells, p.n_particles,
               static_cast<double>(p.support_length), p.dimension, p.formulation, p.symmetry_plane, p.n_prop_sets,
               p.restart_flag, folder.size());
  const auto row = [&](const char* name, auto value, int64_t count) {
    std::fprintf(f, "%s", name);
    for (int64_t k = 0; k < count; ++k) std::fprintf(f, " %.9g", static_cast<double>(value(k)));
    std::fprintf(f, "\n");
  };
  row("idata", [](int64_t k) { return ia[ip_sph_idata + k]; }, 50);
  row("rdata", [](int64_t k) { return sa[ip_sph_rdata + k]; }, 50);
  for (int32_t g = 0; g < p.n_prop_sets; ++g) row("prop", [&](int64_t k) { return p.prop[52 * g + k]; }, 52);
  for (int32_t k = 0; k < p.n_particles; ++k) {
    std::fprintf(f, "particle");
    for (int c = 0; c < 4; ++c) std::fprintf(f, " %.9g", static_cast<double>(p.coord[4 * k + c]));
    for (int c = 0; c < 4; ++c) std::fprintf(f, " %.9g", static_cast<double>(p.velo[4 * k + c]));
    // A part past the model's parts (the water-entry basin's) as minus its index.
    const int32_t part = ia[ip_sph_part + k];
    std::fprintf(f, " %.9g %d %d %d %d\n", static_cast<double>(p.density[k]),
                 part >= 1 && part <= n_parts ? part_i2u(part) : -part, p.geo[k], p.ghost[k], p.fail[k]);
  }
  row("contact_face", [](int64_t k) { return ia[ip_sph_cont_face + k]; }, ia[ip_sph_idata + 2]);
  row("contact_node", [](int64_t k) { return ia[ip_sph_cont_node + k]; }, ia[ip_sph_idata + 1]);
  row("time_step", [](int64_t) { return sph_time_step; }, 1);
  row("history", [](int64_t k) { return sph_history_output[k]; }, 4);
  row("contact_parts", [](int64_t) { return sph_contact_part_count; }, 1);
  row("face_geometry", [](int64_t) { return water_entry_lab_on; }, 1);
  {
    int64_t first = 0, after = 0;
    db_find_slots("ip_node_pforce", first, after, "r");
    const int64_t length = db_pointer_table[db_kind_r][after].start - db_pointer_table[db_kind_r][first].start;
    row("pforce_length", [&](int64_t) { return length; }, 1);
  }
  // The particle flags of part 1 (all ones, set over a field of 3) and of a
  // part no particle has (left as they were).
  std::vector<int32_t> flags(static_cast<size_t>(p.n_particles), 3);
  sph_flag_part_particles(99999, flags);
  row("flags_unknown_part", [&](int64_t k) { return flags[static_cast<size_t>(k)]; }, p.n_particles);
  sph_flag_part_particles(1, flags);
  row("flags_part_1", [&](int64_t k) { return flags[static_cast<size_t>(k)]; }, p.n_particles);
  std::fclose(f);
  std::fflush(stdout);
  _exit(0);
}

struct SetupRun {
  int exit_code = -1;
  std::string screen;
  std::string errors;
  bool created = false;
  StoreLines store;
};

class SphSetupRun : public kestova_run::KestovaRun {
 protected:
  // The deck as deck.k in the test's folder, run by main_program in a child
  // with the recording entry table (and extra arguments such as "m=4").
  SetupRun run_setup(const std::string& deck, const std::vector<std::string>& extra = {}) {
    return run_main(deck, extra, [] { sph_module_entries.create = record_create; }, "sph_store.txt");
  }

  // The deck run by main_program in a child after install() has set the
  // entry table; the lines of the child's file `lines` are parsed.
  template <class Install>
  SetupRun run_main(const std::string& deck, const std::vector<std::string>& extra, Install install,
                    const char* lines_file) {
    write("deck.k", deck);
    for (const char* name : {lines_file, "kestova.err", "screen.txt"}) std::filesystem::remove(folder_ / name);
    const pid_t pid = fork();
    if (pid == 0) {
      if (::chdir(folder_.c_str()) != 0) _exit(127);
      const int fd = ::open("screen.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, STDOUT_FILENO);
      ::dup2(fd, STDERR_FILENO);
      // The child has none of the parent's OpenMP threads: once an earlier
      // test has run a team in this process, a team of two or more in the
      // child would wait for ever for them. The child runs on one thread.
      omp_set_num_threads(1);
      install();
      std::vector<std::string> arguments = {"i=deck.k"};
      arguments.insert(arguments.end(), extra.begin(), extra.end());
      main_program(arguments);
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    SetupRun r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.screen = read(folder_ / "screen.txt");
    r.errors = read(folder_ / "kestova.err");
    const std::string store = read(folder_ / lines_file);
    r.created = !store.empty();
    std::istringstream lines(store);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string name;
      fields >> name;
      std::vector<double> v;
      for (double x; fields >> x;) v.push_back(x);
      r.store.rows[name].push_back(v);
    }
    return r;
  }
};

// A 0.3 m cube (one hexahedron of part 2) as *GEOMETRY_PART 1, filled by
// the water of part 1 at spacing dx with the set option given.
inline std::string cube_mould_deck(const std::string& dx_and_option) {
  return "*NODE\n1, 0, 0, 0\n2, 0.3, 0, 0\n3, 0.3, 0.3, 0\n4, 0, 0.3, 0\n5, 0, 0, 0.3\n6, 0.3, 0, 0.3\n"
         "7, 0.3, 0.3, 0.3\n8, 0, 0.3, 0.3\n"
         "*ELEMENT_SOLID\n1, 2, 1, 2, 3, 4, 5, 6, 7, 8\n"
         "*PART\n\"Water\"\n1, 1\n*MAT_FLUID\n1, 1000.0, 2.25e9, 0.0, 0.0\n"
         "*PART\n\"Mould\"\n2, 2\n*MAT_ELASTIC\n\"steel\"\n2, 7800.0, 2.0e11, 0.3\n"
         "*GEOMETRY_PART\n\"mould\"\n1, 0\n2, 0, 0, 0, 0, 0, 0, 0\n0\n"
         "*SPH_FLUID\n0, 0, 1, 0, 0, 0, 0\n1, 1, " + dx_and_option + "\n";
}

// The text of the run report's SPH section values by label.
inline std::map<std::string, double> sph_report_values(const std::string& report) {
  std::map<std::string, double> values;
  const size_t at = report.find("[ SMOOTHED PARTICLE HYDRODYNAMICS (SPH) ]");
  if (at == std::string::npos) return values;
  std::istringstream lines(report.substr(at));
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);
  while (std::getline(lines, line) && !line.empty()) {
    const std::string label = line.substr(0, 30);
    values[label.substr(1, label.find_last_not_of(' '))] = std::stod(line.substr(30));
  }
  return values;
}

}  // namespace sph_runs
