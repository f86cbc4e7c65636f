/*
 * Turns the particle arrays held in the shared work arrays ia and sa into record files and fills
 * the same arrays from such files. The domain's three counts give the particle total n, from which
 * the array lengths follow, so the write and apply functions must handle the records in one order
 * with equal lengths. The probe hands the counts of a particle file to the caller, and the apply
 * then stops the run unless the model's counts agree with them. The blast form is looser: its
 * counts may differ from the model's, and its particles are spread over the model kind by kind.
 */
#include "restart/particle_state.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "particles/particle_domain_record.h"
#include "restart/record_file.h"
#include "restart/state_binaries.h"
#include "restart/state_deck.h"
#include "state/particle_counts.h"
#include "state/physics_counts.h"
#include "state/setup_counts.h"
#include "state/run_control.h"

namespace {

constexpr int32_t state_unit = 11;
constexpr int32_t read_unit = 12;
constexpr int32_t record_words = 10;
constexpr int32_t soil_columns = 4;  // stored; the file's fifth column is 0

int32_t domain_count(int32_t kind) { return ia[ip_pdomain_idata + domain_iword::kind_count(kind) - 1]; }

// A segment's values, or zeros for a segment the model has no room in.
std::vector<float> singles(int64_t start, std::string_view name, int64_t count) {
  // The zeros keep the record at its full length, so the file layout does not depend on whether
  // the model has the segment.
  std::vector<float> v(static_cast<size_t>(count), 0.0f);
  if (count > 0 && db_segment_room(name, db_kind_s) >= count) std::copy(sa + start, sa + start + count, v.begin());
  return v;
}

// Each call makes one record, so each put in the writer needs a get of exactly the same byte count
// in the reader.
void put(RecordFile& file, const void* data, size_t bytes) {
  const RecordItem item{data, bytes};
  record_write_or_stop(file, {&item, 1});
}
template <class T>
void put_values(RecordFile& file, const std::vector<T>& v) {
  put(file, v.data(), v.size() * sizeof(T));
}

// Opens a state file for reading and reads its kind; a file that cannot be
// opened stops the run naming it.
int32_t open_state(RecordFile& file, const std::string& path) {
  if (!file.open_read(path, read_unit)) {
    std::printf(" Error: Can not find file %s\n", path.c_str());
    std::fflush(stdout);
    exit_program(1);
  }
  int32_t kind = 0;
  if (file.read_sized(&kind, 4, true) != record_ok) stop_on_damaged_state_record(file);
  return kind;
}

void get(RecordFile& file, void* data, size_t bytes) {
  if (file.read_sized(data, bytes, true) != record_ok) stop_on_damaged_state_record(file);
}

// A record of count singles into the segment (skipped when the model has
// no room for it: the file must still hold it).
void get_singles(RecordFile& file, int64_t start, std::string_view name, int64_t count) {
  std::vector<float> v(static_cast<size_t>(count));
  get(file, v.data(), v.size() * sizeof(float));
  if (count > 0 && db_segment_room(name, db_kind_s) >= count) std::copy(v.begin(), v.end(), sa + start);
}
// Unlike get_singles this does not ask for the segment's room, so the caller must know beforehand
// that count words fit at start.
void get_ints(RecordFile& file, int64_t start, int64_t count) {
  std::vector<int32_t> v(static_cast<size_t>(count));
  get(file, v.data(), v.size() * sizeof(int32_t));
  std::copy(v.begin(), v.end(), ia + start);
}

// The fourth values of the coordinates and velocities follow the radius and
// mass of each particle.
void settle_fourth_values(int64_t n) {
  // Particle 2, for example, has its coordinates in words 8 to 10 of the segment, and its radius
  // goes to word 11. Radii and masses must be in place before this runs.
  for (int64_t j = 0; j < n; ++j) {
    sa[ip_pdomain_coord + 4 * j + 3] = sa[ip_pdomain_rad + j];
    sa[ip_pdomain_velo + 4 * j + 3] = sa[ip_pdomain_mass + j];
  }
}

}  // namespace

void write_particle_state_file(const std::string& path, int32_t kind) {
  const int32_t a = domain_count(1), h = domain_count(2), s = domain_count(3);
  // Summed in 64 bits, so that 4 * n and 5 * n below cannot overflow an int32 in large models.
  const int64_t n = int64_t{a} + h + s;
  RecordFile file;
  record_open_write_or_stop(file, path, state_unit);
  put(file, &kind, 4);
  if (kind == state_kind_blast) {
    const int32_t counts[3] = {a, h, s};
    put(file, counts, sizeof counts);
    put(file, ia + ip_pdomain_leak, static_cast<size_t>(n) * 4);
    put(file, sa + ip_pdomain_coord, static_cast<size_t>(4 * n) * 4);
    put(file, sa + ip_pdomain_velo, static_cast<size_t>(4 * n) * 4);
    put(file, sa + ip_pdomain_rad, static_cast<size_t>(n) * 4);
    put(file, sa + ip_pdomain_eint, static_cast<size_t>(n) * 4);
    put(file, sa + ip_pdomain_mass, static_cast<size_t>(n) * 4);
    put_values(file, singles(ip_pdomain_eta, "ip_pdomain_eta", n));
    record_close_or_stop(file);
    return;
  }
  // The fifth count is written as 0, but the reader still adds it to the fourth when it sizes the
  // sub-domain records.
  const int32_t counts[5] = {a, h, s, particle_subdomain_count, 0};
  put(file, counts, sizeof counts);
  double reals[4];
  for (int k = 0; k < 4; ++k) reals[k] = sa[ip_pdomain_rdata + domain_rword::detonation_end - 1 + k];
  put(file, reals, sizeof reals);
  put(file, ia + ip_pdomain_leak, static_cast<size_t>(n) * 4);
  put(file, ia + ip_pdomain_active, static_cast<size_t>(n) * 4);
  put(file, sa + ip_pdomain_coord, static_cast<size_t>(4 * n) * 4);
  put(file, sa + ip_pdomain_velo, static_cast<size_t>(4 * n) * 4);
  put(file, sa + ip_pdomain_rad, static_cast<size_t>(n) * 4);
  put(file, sa + ip_pdomain_eint, static_cast<size_t>(n) * 4);
  put(file, sa + ip_pdomain_mass, static_cast<size_t>(n) * 4);
  put(file, sa + ip_pdomain_xi, static_cast<size_t>(n) * 4);
  put_values(file, singles(ip_pdomain_eta, "ip_pdomain_eta", n));
  put(file, sa + ip_pdomain_edet, static_cast<size_t>(5 * n) * 4);
  // Detonation times relative to the instant of writing, each widened,
  // reduced and rounded as the model's own values would be; the model
  // keeps its own times (the file gets a copy).
  std::vector<float> relative(static_cast<size_t>(n));
  // A particle with time 5.0 written at sim_time 2.0 is stored as 3.0; a time already passed
  // becomes negative.
  for (int64_t j = 0; j < n; ++j)
    relative[static_cast<size_t>(j)] = static_cast<float>(double{sa[ip_pdomain_tdet + j]} - sim_time);
  put_values(file, relative);
  put(file, sa + ip_pdomain_cinit, static_cast<size_t>(5 * n) * 4);
  if (s > 0) {
    // The columns lie one after another, s values each. With s = 3 the record has 15 values: 0 to
    // 11 are copied and 12 to 14 stay zero. Without soil there is no record at all, and the reader
    // leaves it out by the same test.
    std::vector<float> soil(5 * static_cast<size_t>(s), 0.0f);
    for (int64_t c = 0; c < soil_columns; ++c)
      std::copy(sa + ip_pdomain_cmat_soil + c * s, sa + ip_pdomain_cmat_soil + (c + 1) * s,
                soil.begin() + c * s);
    put_values(file, soil);
  }
  put(file, ia + ip_pdomain_ipart, static_cast<size_t>(record_words) * particle_subdomain_count * 4);
  record_close_or_stop(file);
}

void write_particle_state(int32_t cycle) {
  if (n_particle_domains == 0) return;
  const bool blast = particles_active == 0;
  const std::string path =
      state_output_name(blast ? "kestova_state_blast0.bin" : "kestova_state_particle0.bin", cycle);
  if (path.empty()) return;
  write_particle_state_file(path, blast ? state_kind_blast : state_kind_particles);
}

// False also when the file cannot be opened; counts is then left as it was. A record of the wrong
// length or a negative count does not return false but stops the run.
bool read_particle_state_counts(const std::string& path, ParticleStateCounts& counts) {
  RecordFile file;
  if (!file.open_read(path, read_unit)) return false;
  int32_t kind = 0;
  get(file, &kind, 4);
  if (kind != state_kind_particles) return false;
  int32_t c[5];
  get(file, c, sizeof c);
  for (const int32_t v : c)
    if (v < 0) stop_on_damaged_state_record(file);
  counts = {c[0], c[1], c[2], c[3], c[4]};
  return true;
}

void apply_particle_state_file(const std::string& path) {
  RecordFile file;
  const int32_t kind = open_state(file, path);
  // A blast file already stops here: its second record holds three counts, 12 bytes, where this
  // read demands 20.
  int32_t c[5];
  get(file, c, sizeof c);
  const int64_t n = int64_t{c[0]} + c[1] + c[2], s = c[2];
  // The file's counts must be the ones the segments were sized for.
  if (kind != state_kind_particles || c[0] != domain_count(1) || c[1] != domain_count(2) ||
      c[2] != domain_count(3) || c[3] < 0 || c[4] < 0)
    stop_on_damaged_state_record(file);
  particle_subdomain_count += c[3] + c[4];
  double reals[4];
  get(file, reals, sizeof reals);
  for (int k = 0; k < 4; ++k)
    sa[ip_pdomain_rdata + domain_rword::detonation_end - 1 + k] = static_cast<float>(reals[k]);
  get_ints(file, ip_pdomain_leak, n);
  get_ints(file, ip_pdomain_active, n);
  get_singles(file, ip_pdomain_coord, "ip_pdomain_coord", 4 * n);
  get_singles(file, ip_pdomain_velo, "ip_pdomain_velo", 4 * n);
  get_singles(file, ip_pdomain_rad, "ip_pdomain_rad", n);
  get_singles(file, ip_pdomain_eint, "ip_pdomain_eint", n);
  get_singles(file, ip_pdomain_mass, "ip_pdomain_mass", n);
  get_singles(file, ip_pdomain_xi, "ip_pdomain_xi", n);
  get_singles(file, ip_pdomain_eta, "ip_pdomain_eta", n);
  get_singles(file, ip_pdomain_edet, "ip_pdomain_edet", 5 * n);
  get_singles(file, ip_pdomain_tdet, "ip_pdomain_tdet", n);
  get_singles(file, ip_pdomain_cinit, "ip_pdomain_cinit", 5 * n);
  if (s > 0) {
    std::vector<float> soil(5 * static_cast<size_t>(s));
    get(file, soil.data(), soil.size() * sizeof(float));
    if (db_segment_room("ip_pdomain_cmat_soil", db_kind_s) >= soil_columns * s)
      std::copy(soil.begin(), soil.begin() + soil_columns * s, sa + ip_pdomain_cmat_soil);
  }
  // The room is tested before the read because get_ints copies without asking. With 7 records in
  // use and 0 extra, 70 words are needed.
  const int64_t records = record_words * (int64_t{c[3]} + c[4]);
  if (db_segment_room("ip_pdomain_ipart", db_kind_i) < records) stop_on_damaged_state_record(file);
  get_ints(file, ip_pdomain_ipart, records);
  // Replaces the fourth values just read from the file, so it must follow the radius and mass
  // reads.
  settle_fourth_values(n);
}

void apply_blast_state_file(const std::string& path) {
  RecordFile file;
  const int32_t kind = open_state(file, path);
  int32_t c[3];
  get(file, c, sizeof c);
  if (kind != state_kind_blast || c[0] < 0 || c[1] < 0 || c[2] < 0) stop_on_damaged_state_record(file);
  const int32_t model[3] = {domain_count(1), domain_count(2), domain_count(3)};
  const int64_t n = int64_t{c[0]} + c[1] + c[2], n_model = int64_t{model[0]} + model[1] + model[2];
  // Each kind's particles go to the start of that kind in the model; a
  // kind with more particles in the file than in the model is cut short.
  const int64_t first[3] = {0, model[0], int64_t{model[0]} + model[1]};
  // Example: the file holds 5, 0, 2 and the model 3, 4, 6, so first is 0, 3, 7. Air values 0 to 2
  // are kept, 3 and 4 are dropped, and soil values 5 and 6 land at 7 and 8. Model positions
  // without a partner in the file keep their values.
  auto scatter = [&](auto* segment, int32_t width, const auto& values) {
    int64_t from = 0;
    for (int k = 0; k < 3; ++k) {
      const int64_t keep = std::min<int64_t>(c[k], model[k]);
      std::copy(values.begin() + width * from, values.begin() + width * (from + keep), segment + width * first[k]);
      // Advances by the file's count, not by keep, so the dropped particles of one kind are not
      // taken for the next kind.
      from += c[k];
    }
  };
  std::vector<int32_t> leak(static_cast<size_t>(n));
  get(file, leak.data(), leak.size() * 4);
  scatter(ia + ip_pdomain_leak, 1, leak);
  const struct {
    int64_t start;
    std::string_view name;
    int32_t width;
  } fields[] = {{ip_pdomain_coord, "ip_pdomain_coord", 4}, {ip_pdomain_velo, "ip_pdomain_velo", 4},
                {ip_pdomain_rad, "ip_pdomain_rad", 1},     {ip_pdomain_eint, "ip_pdomain_eint", 1},
                {ip_pdomain_mass, "ip_pdomain_mass", 1},   {ip_pdomain_eta, "ip_pdomain_eta", 1}};
  for (const auto& field : fields) {
    std::vector<float> v(static_cast<size_t>(field.width * n));
    get(file, v.data(), v.size() * 4);
    // The room is measured against the model's total, since the targets spread over the model's
    // positions. The record has been read either way, which keeps the file at the next one.
    if (db_segment_room(field.name, db_kind_s) >= field.width * n_model) scatter(sa + field.start, field.width, v);
  }
  settle_fourth_values(n_model);
  if (db_segment_room("ip_pdomain_tinit", db_kind_s) >= n_model)
    for (int k = 0; k < 3; ++k)
      for (int64_t j = 0; j < std::min<int64_t>(c[k], model[k]); ++j) sa[ip_pdomain_tinit + first[k] + j] = -1.0f;
}

namespace {
// Carries the counts from note_probed_particle_counts, called during the read, back to
// probe_particle_state.
ParticleStateCounts probed_counts;
}  // namespace

bool probe_particle_state(int32_t counts[5]) {
  probed_counts = {};
  // -1 asks for a probe; if it is still -1 afterwards, no file was found and counts is left
  // untouched.
  int32_t mode = -1;
  read_binary_state(state_kind_particles, mode);
  if (mode == -1) return false;
  counts[0] = probed_counts.air, counts[1] = probed_counts.he, counts[2] = probed_counts.soil;
  counts[3] = probed_counts.records, counts[4] = probed_counts.extra;
  return true;
}

void apply_particle_state() {
  int32_t mode = 0;
  read_binary_state(state_kind_particles, mode);
}

void note_probed_particle_counts(const ParticleStateCounts& counts) { probed_counts = counts; }
