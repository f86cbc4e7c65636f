/*
 * Turns the particle arrays in ia and sa into the bodies of result blocks and, in the same pass,
 * folds minima and maxima into the range slots. write_particle_blocks walks the sub-domains and
 * write_sph_blocks the SPH particles; both run the builders that add ranges under the stream's
 * block mutex and hand over a finished body once the mutex is released. Values of inactive or
 * failed particles are still written but stay out of the ranges. A sub-domain's slot is its place
 * in the table, an SPH particle's slot its part group.
 */
#include "output/result_particle_blocks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "database/work_arrays.h"
#include "sph/sph_fluid_setup.h"
#include "state/particle_counts.h"
#include "state/sph_counts.h"

namespace {

// Minimum and maximum of one value over a group; no value leaves min above
// max, which the range table writes as 0 and 0.
struct Range {
  float min = range_start_min, max = range_start_max;
  void take(float value) {
    // With the running bound as first argument a NaN compares false and the bound is kept;
    // swapping the arguments would let the NaN into the range.
    min = std::min(min, value);
    max = std::max(max, value);
  }
};

RangeRecord record_of(const std::string& name, const Range& range, int32_t kind,
                      int32_t component, int32_t location, int32_t key) {
  RangeRecord record;
  record.name = name;
  record.min = range.min;
  record.max = range.max;
  record.entity_kind = kind;
  record.component = component;
  record.location = location;
  record.key = key;
  return record;
}

// The index runs over the particles of all sub-domains together, so callers add the sub-domain's
// offset to a local index first.
bool particle_active(int64_t particle) { return ia[ip_pdomain_leak + particle] == 0; }

// x, y, z and magnitude ranges of the active particles of a sub-domain for
// the vectors value(i) (4 floats per particle); all 0 with none active.
template <typename Vector>
void vector_ranges(const Subdomain& domain, Vector value, Range (&ranges)[4]) {
  bool any = false;
  for (int64_t i = domain.offset; i < domain.offset + domain.count; ++i) {
    if (!particle_active(i)) continue;
    any = true;
    float v[3];
    value(i, v);
    for (int c = 0; c < 3; ++c) ranges[c].take(v[c]);
    // The magnitude is taken per particle, because the largest x, y and z may belong to different
    // particles; (3, 0, 4) gives 5 to the fourth range.
    ranges[3].take(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  }
  if (!any)
    for (Range& r : ranges) r.min = r.max = 0.0f;
}

void add_vector_ranges(const Subdomain& domain, const Range (&ranges)[4], const int32_t* components,
                       int32_t component_count, int32_t slot, RangeSlots& slots) {
  for (int32_t c = 0; c < component_count; ++c) {
    // A list of three codes ends before the magnitude; a fourth code takes ranges[3].
    const int32_t range = c < 3 ? c : 3;
    add_range_record(slots, slot,
                     record_of(result_variable_name(components[c]), ranges[range],
                               range_entity_subdomain, components[c], range_location_subdomain,
                               domain.id));
  }
}

// Slots are shared with other entity kinds, so there may be more of them than SPH part groups; a
// slot past the last group gets key 0.
int32_t sph_key(const ResultWriter& writer, size_t slot) {
  return slot < writer.sph_parts.size() ? writer.sph_parts[slot] : 0;
}

}  // namespace

std::vector<Subdomain> particle_subdomains() {
  std::vector<Subdomain> domains;
  int64_t offset = 0, first_history = -1;
  for (int32_t d = 0; d < particle_subdomain_count; ++d) {
    Subdomain domain;
    // Each table record is 10 words long, and the first three are read here.
    const int64_t words = ip_pdomain_ipart + 10 * static_cast<int64_t>(d);
    domain.id = ia[words];
    domain.type = ia[words + 1];
    domain.count = ia[words + 2];
    domain.offset = offset;
    // The first sub-domain above type 4000 fixes the origin for density and history. From there on
    // every particle takes up room, whatever its sub-domain's type: counts 5, 3, 2 with the second
    // one first above 4000 give offsets 0, 5, 8 and history offsets 0, 0, 3.
    if (domain.type > subdomain_history_type && first_history < 0) first_history = offset;
    domain.history_offset = first_history < 0 ? 0 : offset - first_history;
    offset += domain.count;
    domains.push_back(domain);
  }
  return domains;
}

byte_vector sph_numbers_block() {
  byte_vector body = block_start(block_sph_numbers, 0);
  for (int32_t i = 0; i < n_sph_particles; ++i) append_int32(i, body);
  return body;
}

byte_vector sph_parts_block() {
  byte_vector body = block_start(block_sph_parts, 0);
  for (int32_t i = 0; i < n_sph_particles; ++i) append_int32(ia[ip_sph_part + i], body);
  return body;
}

SphPartGroups sph_part_groups() {
  SphPartGroups groups;
  // A negative count would turn into a huge size_t, hence the floor of 0.
  groups.particle_group.resize(static_cast<size_t>(std::max(0, n_sph_particles)));
  for (int32_t i = 0; i < n_sph_particles; ++i) {
    const int32_t part = ia[ip_sph_part + i];
    auto at = std::find(groups.parts.begin(), groups.parts.end(), part);
    // The insertion may move the vector's storage, so the iterator it returns replaces the old
    // one. Parts 7, 3, 7 give the list 7, 3 and the groups 0, 1, 0.
    if (at == groups.parts.end()) at = groups.parts.insert(groups.parts.end(), part);
    groups.particle_group[static_cast<size_t>(i)] = static_cast<int32_t>(at - groups.parts.begin());
  }
  return groups;
}

int32_t count_positive_flags(const int32_t* flags, int64_t count) {
  int32_t positive = 0;
  for (int64_t i = 0; i < count; ++i) positive += flags[i] > 0 ? 1 : 0;
  return positive;
}

byte_vector domain_status_block(int32_t state_index, const Subdomain& domain) {
  byte_vector body = block_start(block_domain_status, state_index);
  append_int32(domain.id, body);
  append_int32(domain.type, body);
  int32_t active = 0;
  // The active count goes ahead of the flags, so it needs its own pass. The flags then take one
  // byte per particle, inactive ones included.
  for (int64_t i = domain.offset; i < domain.offset + domain.count; ++i) active += particle_active(i);
  append_int32(active, body);
  for (int64_t i = domain.offset; i < domain.offset + domain.count; ++i)
    body.push_back(particle_active(i) ? 1 : 0);
  return body;
}

byte_vector domain_vector_block(int32_t state_index, const Subdomain& domain, int32_t code,
                                int32_t slot, RangeSlots& slots) {
  // Any code other than particle_coordinates reads the velocities. Both arrays hold four floats
  // per particle, of which the first three are used.
  const int64_t start = code == particle_coordinates ? ip_pdomain_coord : ip_pdomain_vout;
  byte_vector body = block_start(block_domain_vector, state_index);
  append_int32(domain.id, body);
  append_int32(domain.type, body);
  append_int32(code, body);
  for (int64_t i = domain.offset; i < domain.offset + domain.count; ++i)
    for (int c = 0; c < 3; ++c) append_float(sa[start + 4 * i + c], body);
  Range ranges[4];
  vector_ranges(domain, [&](int64_t i, float* v) {
    for (int c = 0; c < 3; ++c) v[c] = sa[start + 4 * i + c];
  }, ranges);
  // These codes index the table in result_variable_name, so 18 becomes "Coordinate X" and 28
  // "Velocity Magnitude"; the two must change together.
  static constexpr int32_t coordinates[] = {18, 19, 20};
  static constexpr int32_t velocities[] = {25, 26, 27, 28};
  if (code == particle_coordinates)
    add_vector_ranges(domain, ranges, coordinates, 3, slot, slots);
  else
    add_vector_ranges(domain, ranges, velocities, 4, slot, slots);
  return body;
}

void add_domain_displacement_ranges(const Subdomain& domain, int32_t slot, RangeSlots& slots) {
  Range ranges[4];
  vector_ranges(domain, [](int64_t i, float* v) {
    // The current coordinates step by 4 floats per particle but the initial ones by 3: particle 2
    // starts at 8 in the one and at 6 in the other.
    for (int c = 0; c < 3; ++c) v[c] = sa[ip_pdomain_coord + 4 * i + c] - sa[ip_pdomain_ini_coord + 3 * i + c];
  }, ranges);
  static constexpr int32_t displacements[] = {21, 22, 23, 24};
  add_vector_ranges(domain, ranges, displacements, 4, slot, slots);
}

byte_vector domain_scalar_block(int32_t state_index, const Subdomain& domain,
                                const std::string& name, int64_t values, int32_t slot,
                                RangeSlots& slots) {
  byte_vector body = block_start(block_domain_scalar, state_index);
  append_int32(domain.id, body);
  append_int32(domain.type, body);
  append_int32(particle_scalar_code, body);
  append_name(name, body);
  Range range;
  bool any = false;
  // Two index bases meet here: values already points at the sub-domain's first float and takes the
  // local i, while the activity test needs the offset added.
  for (int64_t i = 0; i < domain.count; ++i) {
    const float value = sa[values + i];
    append_float(value, body);
    if (!particle_active(domain.offset + i)) continue;
    any = true;
    range.take(value);
  }
  if (!any) range.min = range.max = 0.0f;
  add_range_record(slots, slot,
                   record_of(name, range, range_entity_subdomain, component_generic_scalar,
                             range_location_subdomain, domain.id));
  return body;
}

byte_vector sph_vector_block(const ResultWriter& writer, int32_t state_index, int32_t code,
                             const std::string& name, int64_t start, RangeSlots& slots) {
  const int32_t n = n_sph_particles;
  // Displacements share the range pass below but leave the body empty, which write_sph_blocks
  // takes as nothing to write.
  const bool displacement = code == particle_displacements;
  byte_vector body;
  if (!displacement) {
    body = block_start(block_sph_vector, state_index);
    append_int32(code, body);
    append_name(name, body);
    for (int64_t i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) append_float(sa[start + 4 * i + c], body);
  }
  const size_t slot_count = slots.size();
  std::vector<std::array<Range, 4>> ranges(slot_count);
  bool any = false;
  for (int64_t i = 0; i < n; ++i) {
    // Any nonzero fail word keeps a particle out of the ranges, though its values are already in
    // the body.
    if (ia[ip_sph_fail + i] != 0) continue;
    const size_t slot = static_cast<size_t>(writer.sph_particle_group[static_cast<size_t>(i)]);
    // A negative group turns into a huge size_t in the cast, so this one test stops indices on
    // both sides of the valid range.
    if (slot >= slot_count) continue;
    any = true;
    float v[3];
    for (int c = 0; c < 3; ++c) {
      v[c] = sa[start + 4 * i + c];
      // The reference holds four values per particle like the coordinates, so the same index fits
      // both. The ResultWriter constructor copies it from ip_sph_coord.
      if (displacement) v[c] -= writer.sph_reference[4 * static_cast<size_t>(i) + c];
      ranges[slot][c].take(v[c]);
    }
    ranges[slot][3].take(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  }
  // The component codes are consecutive from here: velocities run from 25 to 28, displacements
  // from 21 to 24. Coordinates stop after three, so their magnitude is gathered but not recorded.
  const int32_t first = code == particle_coordinates ? 18 : code == particle_velocities ? 25 : 21;
  const int32_t components = code == particle_coordinates ? 3 : 4;
  for (size_t s = 0; s < slot_count; ++s) {
    for (int32_t c = 0; c < components; ++c) {
      Range range = ranges[s][c];
      // The flag covers all slots together. If only some slots are empty, their ranges stay
      // inverted (minimum above maximum) and range_table_block turns them into 0 and 0.
      if (!any) range.min = range.max = 0.0f;
      add_range_record(slots, static_cast<int32_t>(s),
                       record_of(result_variable_name(first + c), range, range_entity_sph,
                                 first + c, range_location_sph, sph_key(writer, s)));
    }
  }
  return body;
}

byte_vector sph_scalar_block(const ResultWriter& writer, int32_t state_index, int32_t code,
                             const std::string& name, const float* values, RangeSlots& slots) {
  const int32_t n = n_sph_particles;
  byte_vector body = block_start(block_sph_scalar, state_index);
  append_int32(code, body);
  append_name(name, body);
  const size_t slot_count = slots.size();
  std::vector<Range> ranges(slot_count);
  bool any = false;
  for (int64_t i = 0; i < n; ++i) {
    append_float(values[i], body);
    if (ia[ip_sph_fail + i] != 0) continue;
    const size_t slot = static_cast<size_t>(writer.sph_particle_group[static_cast<size_t>(i)]);
    if (slot >= slot_count) continue;
    any = true;
    ranges[slot].take(values[i]);
  }
  // Every slot gets a record, even one without particles, so the range table finds a full row for
  // this quantity and adds no filler.
  for (size_t s = 0; s < slot_count; ++s) {
    Range range = ranges[s];
    if (!any) range.min = range.max = 0.0f;
    add_range_record(slots, static_cast<int32_t>(s),
                     record_of(name, range, range_entity_sph, component_generic_scalar,
                               range_location_sph, sph_key(writer, s)));
  }
  return body;
}

// Only the listed numbers follow the block start, without a count. They are 0-based like those of
// sph_numbers_block.
byte_vector sph_failed_block(int32_t state_index) {
  const int32_t n = n_sph_particles;
  const bool ghosts = count_positive_flags(ia + ip_sph_ghost, n) > 0;
  const bool failed = count_positive_flags(ia + ip_sph_fail, n) > 0;
  if (!ghosts && !failed) return {};
  byte_vector body = block_start(block_sph_failed, state_index);
  for (int32_t i = 0; i < n; ++i) {
    const bool listed = ia[ip_sph_fail + i] > 0 || (ghosts && ia[ip_sph_ghost + i] > 0);
    if (listed) append_int32(i, body);
  }
  return body;
}

void write_particle_blocks(ResultWriter& writer, RangeSlots& slots, int32_t state_index) {
  ResultStream& stream = writer.stream;
  const std::vector<Subdomain> domains = particle_subdomains();
  // Density and history hold the particles from the first sub-domain of a
  // type above 4000 on; each history section has that many values.
  int64_t history_particles = 0;
  for (const Subdomain& d : domains) {
    if (d.type <= subdomain_history_type) continue;
    // This is the length of one history section, reaching from the first sub-domain above type
    // 4000 to the last particle: 10 particles with that sub-domain at offset 5 give 5.
    history_particles = n_domain_particles - d.offset;
    break;
  }
  // The body is built under the mutex because the builder also changes the shared slots; the write
  // happens after the lock is gone. An empty body would be written too, unlike in
  // write_sph_blocks.
  auto locked = [&](auto build) {
    byte_vector body;
    {
      std::lock_guard<std::mutex> lock(stream.block_mutex());
      body = build();
    }
    stream.write_block(body);
  };
  for (size_t index = 0; index < domains.size(); ++index) {
    const Subdomain& d = domains[index];
    const int32_t slot = static_cast<int32_t>(index);
    stream.write_block(domain_status_block(state_index, d));
    locked([&] { return domain_vector_block(state_index, d, particle_coordinates, slot, slots); });
    {
      // This step yields ranges but no body, so it takes the mutex itself instead of going through
      // locked.
      std::lock_guard<std::mutex> lock(stream.block_mutex());
      add_domain_displacement_ranges(d, slot, slots);
    }
    locked([&] { return domain_vector_block(state_index, d, particle_velocities, slot, slots); });
    locked([&] { return domain_scalar_block(state_index, d, "Pressure", ip_pdomain_pres + d.offset, slot, slots); });
    locked([&] { return domain_scalar_block(state_index, d, "Burn fraction", ip_pdomain_bout + d.offset, slot, slots); });
    if (d.type <= subdomain_history_type) continue;
    const int64_t at = d.history_offset;
    locked([&] { return domain_scalar_block(state_index, d, "Density", ip_pdomain_dens + at, slot, slots); });
    const char* const history_names[] = {"Effective plastic strain", "Effective stress", "Damage"};
    for (int64_t h = 0; h < 3; ++h) {
      // The history sections follow one another in the order of the names above. With sections of
      // 5 values and a history offset of 3, "Effective stress" (h = 1) starts 8 floats into the
      // array.
      const int64_t values = ip_pdomain_hist + h * history_particles + at;
      locked([&] {
        return domain_scalar_block(state_index, d, writer.names.name(history_names[h]), values, slot, slots);
      });
    }
  }
}

void write_sph_blocks(ResultWriter& writer, RangeSlots& slots, int32_t state_index) {
  ResultStream& stream = writer.stream;
  const int32_t n = n_sph_particles;
  auto locked = [&](auto build) {
    byte_vector body;
    {
      std::lock_guard<std::mutex> lock(stream.block_mutex());
      body = build();
    }
    // The displacement call returns an empty body, which must not reach the stream.
    if (!body.empty()) stream.write_block(body);
  };
  locked([&] { return sph_vector_block(writer, state_index, particle_coordinates, "Coordinate", ip_sph_coord, slots); });
  locked([&] { return sph_vector_block(writer, state_index, particle_displacements, "", ip_sph_coord, slots); });
  if (writer.settings.state_output_level == 0)
    locked([&] { return sph_vector_block(writer, state_index, particle_velocities, "Velocity", ip_sph_velo, slots); });
  bool free_surface = false;
  for (int64_t i = 0; i < n; ++i) {
    // Smoothing length and mass are the fourth floats of the coordinate and velocity records.
    // sph_scalar_block needs one float after another, so they are gathered into the writer's
    // buffers, which the constructor sized to the particle count.
    writer.sph_smoothing[static_cast<size_t>(i)] = sa[ip_sph_coord + 4 * i + 3];
    writer.sph_mass[static_cast<size_t>(i)] = sa[ip_sph_velo + 4 * i + 3];
    free_surface = free_surface || sa[ip_sph_free_surface + i] > 0.0f;
  }
  auto scalar = [&](int32_t code, const std::string& name, const float* values) {
    locked([&] { return sph_scalar_block(writer, state_index, code, name, values, slots); });
  };
  if (ia[ip_sph_idata + sph_idata_formulation - 1] == 1000) {
    for (int32_t j = 0; j < sph_history_sections; ++j) {
      if (sph_history_output[j] != 1) continue;
      // Section j starts j times the particle count into the history array; with 1000 particles,
      // section 2 starts at 2000. The cast keeps the product in 64 bits.
      scalar(sph_scalar_code, std::string(sph_history_names[j], 40), sa + ip_sph_history + static_cast<int64_t>(j) * n);
    }
    for (int32_t c = 0; c < 6; ++c)
      scalar(sph_scalar_code, result_variable_name(c), sa + ip_sph_stress + static_cast<int64_t>(c) * n);
  }
  scalar(sph_scalar_code, "Pressure", sa + ip_sph_pres);
  scalar(sph_scalar_code, "SPH density", sa + ip_sph_density);
  scalar(sph_scalar_code, "SPH smoothing length", writer.sph_smoothing.data());
  // One particle with a positive free surface value is enough to write both blocks, for all
  // particles.
  if (free_surface) {
    scalar(sph_mass_code, "SPH mass", writer.sph_mass.data());
    scalar(sph_free_surface_code, "SPH free surface", sa + ip_sph_free_surface);
  }
  const byte_vector failed = sph_failed_block(state_index);
  if (!failed.empty()) stream.write_block(failed);
}
