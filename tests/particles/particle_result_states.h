// The particles of the result states of a run, read back from its result
// database for the deck tests of the particle folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "output/result_container.h"
#include "output/result_database_reader.h"
#include "output/result_mesh_section.h"
#include "output/result_particle_blocks.h"

// The particles of one result state: time, positions and velocities (3
// values a particle), pressures, densities and effective (von Mises)
// stresses of the SPH-type particles, and whether each is still in use.
struct ParticleState {
  double time = 0.0;
  std::vector<float> x, v, p, effective_stress, density;
  std::vector<bool> in_use;
  size_t count() const { return p.size(); }
};

// Every state of the result database in the folder: the SPH-type
// particles of the particle domain (blocks 1050 to 1052) or, with sph
// true, the particles of the SPH module (blocks 1013, 1014; a particle the
// module's list of failed and ghost particles names is not in use).
inline std::vector<ParticleState> particle_states(const std::filesystem::path& folder, bool sph = false) {
  const std::string main_path = (folder / "kestova.kes").string();
  std::vector<ParticleState> states;
  if (!std::filesystem::exists(main_path)) return states;
  const StoredResultFile main = read_result_file(main_path, true);
  // The main file indexes the states: state number and time.
  std::map<int32_t, double> times;
  for (const StoredBlock& block : main.blocks)
    if (body_int32(block.body, 0) == block_state_index) times[body_int32(block.body, 4)] = body_float(block.body, 8);
  for (int32_t index = 0;; ++index) {
    const std::string path = make_state_file_name(main_path, index);
    if (!std::filesystem::exists(path)) break;
    const StoredResultFile file = read_result_file(path, false, main.header.flags);
    ParticleState s;
    std::vector<int32_t> failed;
    s.time = times.count(index) != 0 ? times[index] : -1.0;
    const auto floats = [](const byte_vector& b, uint64_t from, std::vector<float>& to) {
      for (uint64_t at = from; at + 4 <= b.size(); at += 4) to.push_back(body_float(b, at));
    };
    for (const StoredBlock& block : file.blocks) {
      const byte_vector& b = block.body;
      const int32_t kind = body_int32(b, 0);
      if (!sph && kind == block_domain_status) {
        for (uint64_t at = 20; at < b.size(); ++at) s.in_use.push_back(b[at] != 0);
      } else if (!sph && kind == block_domain_vector) {
        floats(b, 20, body_int32(b, 16) == particle_coordinates ? s.x : s.v);
      } else if (!sph && kind == block_domain_scalar) {
        const std::string name(reinterpret_cast<const char*>(b.data() + 20));
        if (name == "Pressure") floats(b, 20 + result_name_width, s.p);
        if (name == "Effective stress") floats(b, 20 + result_name_width, s.effective_stress);
        if (name == "Density") floats(b, 20 + result_name_width, s.density);
      } else if (sph && kind == block_sph_vector) {
        const int32_t code = body_int32(b, 8);
        floats(b, 12 + result_name_width, code == particle_coordinates ? s.x : s.v);
      } else if (sph && kind == block_sph_scalar) {
        if (std::string(reinterpret_cast<const char*>(b.data() + 12)) == "Pressure")
          floats(b, 12 + result_name_width, s.p);
      } else if (sph && kind == block_sph_failed) {
        for (uint64_t at = 8; at + 4 <= b.size(); at += 4) failed.push_back(body_int32(b, at));
      }
    }
    if (sph) {
      s.in_use.assign(s.x.size() / 3, true);
      for (const int32_t i : failed)
        if (i >= 0 && static_cast<size_t>(i) < s.in_use.size()) s.in_use[static_cast<size_t>(i)] = false;
    }
    states.push_back(std::move(s));
  }
  return states;
}

// The last result state of a run that ended within a step, and the state
// of that same step in the run of the same deck that went on past the end
// (its second state, written a whole step later). Empty states when
// either run wrote fewer.
struct CutAndWholeStep {
  ParticleState cut, whole;
};
inline CutAndWholeStep cut_and_whole_step(const std::filesystem::path& ends, const std::filesystem::path& goes_on) {
  std::vector<ParticleState> a = particle_states(ends), b = particle_states(goes_on);
  if (a.size() < 2 || b.size() < 3) return {};
  return {std::move(a.back()), std::move(b[1])};
}
