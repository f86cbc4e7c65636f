/*
 * Writes one result state to a file of its own and then adds its index and range table to the main
 * result file. write_state creates empty range slots, passes them through the object, element and
 * particle writers, and turns them into the table at the end. The ResultWriter carries what lasts
 * from state to state: settings, part groups, reference coordinates and the slot count, all set up
 * in its constructor. write_mesh_section prepares the element flags and, for a fresh database,
 * writes the mesh.
 */
#include "output/result_state.h"

#include <algorithm>
#include <iostream>
#include <tuple>

#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/family_codes.h"
#include "state/setup_counts.h"
#include "model/run_controls.h"
#include "state/physics_counts.h"
#include "output/result_element_blocks.h"
#include "output/result_object_blocks.h"
#include "output/result_particle_blocks.h"
#include "state/particle_counts.h"
#include "state/sph_counts.h"

// The code is the index into the list, so the order of the names is part of the contract: the
// particle blocks count on from 18, 21 and 25. A code outside 0 to 58 gives an empty name.
std::string result_variable_name(int32_t code) {
  static const char* const names[] = {
      "Stress XX", "Stress YY", "Stress ZZ", "Stress XY", "Stress YZ", "Stress ZX",
      "Strain XX", "Strain YY", "Strain ZZ", "Strain XY", "Strain YZ", "Strain ZX",
      "Backstress XX", "Backstress YY", "Backstress ZZ", "Backstress XY", "Backstress YZ",
      "Backstress ZX", "Coordinate X", "Coordinate Y", "Coordinate Z", "Displacement X",
      "Displacement Y", "Displacement Z", "Displacement Magnitude", "Velocity X", "Velocity Y",
      "Velocity Z", "Velocity Magnitude", "Acceleration X", "Acceleration Y", "Acceleration Z",
      "Acceleration Magnitude", "Density", "Effective plastic strain", "SPH pressure",
      "Volumetric strain", "Temperature", "Damage", "Bulking pressure", "Creep strain",
      "Pressure", "Effective stress", "First principal stress", "Second principal stress",
      "Third principal stress", "First deviatoric principal stress",
      "Second deviatoric principal stress", "Third deviatoric principal stress",
      "Max shear stress", "Stress triaxiality ratio", "Normalized lode angle", "Lode angle",
      "Generic scalar", "Generic node scalar", "Generic vector X", "Generic vector Y",
      "Generic vector Z", "Generic vector magnitude"};
  // This catches an added or dropped name but not two that changed places.
  static_assert(sizeof names / sizeof names[0] == 59);
  return code >= 0 && code <= 58 ? names[code] : "";
}

void add_range_record(RangeSlots& slots, int32_t slot, const RangeRecord& record) {
  // The slot must lie within slots, as it is not checked here. A record with the same name, kind,
  // component, location and key is widened instead of repeated: 1 to 4 met by 2 to 6 becomes 1 to
  // 6.
  std::vector<RangeRecord>& list = slots[slot];
  for (RangeRecord& known : list) {
    if (known.name == record.name && known.entity_kind == record.entity_kind &&
        known.component == record.component && known.location == record.location &&
        known.key == record.key) {
      known.min = std::min(known.min, record.min);
      known.max = std::max(known.max, record.max);
      return;
    }
  }
  list.push_back(record);
}

byte_vector range_table_block(const RangeSlots& slots, int32_t state_index) {
  // The pointers refer into slots, which stays unchanged while the table is built. Going slot by
  // slot keeps the records of a group in slot order.
  std::vector<const RangeRecord*> all;
  for (const auto& list : slots)
    for (const RangeRecord& record : list) all.push_back(&record);
  using GroupKey = std::tuple<std::string, int32_t, int32_t>;
  std::vector<GroupKey> keys;
  for (const RangeRecord* record : all) {
    // Component and key are not part of the group, so records that differ only in these are padded
    // together.
    const GroupKey key{record->name, record->entity_kind, record->location};
    bool known = false;
    for (const GroupKey& k : keys) known = known || k == key;
    if (!known) keys.push_back(key);
  }
  const size_t slot_count = slots.size();
  std::vector<RangeRecord> ordered;
  for (const GroupKey& key : keys) {
    size_t taken = 0;
    for (const RangeRecord* record : all) {
      if (GroupKey{record->name, record->entity_kind, record->location} != key) continue;
      RangeRecord copy = *record;
      // A range that never took a value still has its minimum above its maximum and is written as
      // 0 and 0.
      if (copy.min > copy.max) copy.min = copy.max = 0.0f;
      ordered.push_back(copy);
      ++taken;
    }
    // The key came from a record, so the group has at least one entry and back() belongs to it.
    // The filler keeps that entry's name, kind and component, so it starts no new heading below.
    RangeRecord filler = ordered.back();
    filler.min = filler.max = 0.0f;
    filler.location = filler.key = 0;
    // With 4 slots and one record, three fillers follow; a group that already has 4 or more gets
    // none.
    for (; taken < slot_count; ++taken) ordered.push_back(filler);
  }

  byte_vector body;
  append_int32(block_range_table, body);
  append_int32(state_index, body);
  append_int32(static_cast<int32_t>(slot_count), body);
  std::string name;
  int32_t entity_kind = 0, component = -1;
  for (const RangeRecord& record : ordered) {
    // Name, kind and component are written only when one of them differs from the record before;
    // the records after it carry just location, key and range.
    if (record.name != name || record.entity_kind != entity_kind || record.component != component) {
      name = record.name;
      entity_kind = record.entity_kind;
      component = record.component;
      append_name(name, body);
      append_int32(entity_kind, body);
      append_int32(component, body);
    }
    append_int32(record.location, body);
    append_int32(record.key, body);
    append_float(record.min, body);
    append_float(record.max, body);
  }
  return body;
}

// Entity kinds share the slots, so the largest need counts and not the sum: 3 parts, domain
// particles with particle output 1 and 6 sub-domains, and 2 SPH groups give 6.
int32_t result_range_slot_count(int32_t particle_output, int32_t rebar_group_count,
                                int32_t sph_part_group_count) {
  int32_t slots = n_parts;
  if (n_domain_particles >= 1) slots = std::max(slots, 4);
  if (spr_connector_count >= 1) slots = std::max(slots, spr_connector_count);
  if (rebar_truss_count != 0) slots = std::max(slots, rebar_group_count);
  if (n_domain_particles != 0 && particle_output == 1)
    slots = std::max(slots, particle_subdomain_count);
  // Every SPH part group addresses its own slot.
  if (n_sph_particles != 0) slots = std::max(slots, sph_part_group_count);
  return slots;
}

ResultWriter::ResultWriter(const std::string& main_file_path,
                           const ResultWriterSettings& writer_settings,
                           std::vector<RunInformationRow> rows)
    : settings(writer_settings),
      main_path(main_file_path),
      stream(result_format_version,
             result_header_flags(writer_settings.compress, writer_settings.point_setting),
             writer_settings.benchmark),
      run_information(std::move(rows)) {
  // The rebar and SPH groups must be known before range_slot_count is set below, because their
  // sizes go into it.
  if (rebar_truss_count != 0) rebar_group_keys = rebar_groups();
  if (n_sph_particles > 0) {
    SphPartGroups groups = sph_part_groups();
    sph_parts = std::move(groups.parts);
    sph_particle_group = std::move(groups.particle_group);
    const size_t n = static_cast<size_t>(n_sph_particles);
    sph_smoothing.assign(n, 0.0f);
    sph_mass.assign(n, 0.0f);
    // Four values per particle are copied, matching the layout in sa. SPH displacements are
    // measured from this copy, so it matters when the writer is constructed.
    sph_reference.assign(sa + ip_sph_coord, sa + ip_sph_coord + 4 * n);
  }
  range_slot_count = result_range_slot_count(settings.particle_output,
                                             static_cast<int32_t>(rebar_group_keys.size()),
                                             static_cast<int32_t>(sph_parts.size()));
}

void write_mesh_section(ResultWriter& writer, bool fresh) {
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family) {
    if (element_count[family] > 0) {
      // The flags are kept in the writer and computed on every call; only the mesh blocks depend
      // on fresh.
      writer.element_flags[family] = compute_element_output_flags(family);
    }
  }
  if (fresh) {
    write_mesh_blocks(writer.stream, writer.main_path, writer.run_information,
                      writer.settings.node_splitting_active);
  }
}

std::string impulse_intensity_name(int32_t discrete_particles, int32_t sph_particles) {
  if (discrete_particles > 0 && sph_particles == 0) return "Blast impulse intensity";
  if (discrete_particles == 0 && sph_particles > 0) return "SPH impulse intensity";
  return "Blast and SPH impulse intensity";
}

byte_vector free_nodes_block(int32_t state_index) {
  byte_vector body;
  append_int32(block_free_nodes, body);
  append_int32(state_index, body);
  for (int32_t node = 1; node <= n_nodes; ++node) {
    // The flags are indexed from 0 and the nodes from 1. The body holds the number node_i2u
    // returns, not the internal one.
    if (ia[ip_node_free + node - 1] == 1) append_int32(node_i2u(node), body);
  }
  return body;
}

// The thinning values lie behind two arrays of one float per node: with 100 nodes they start 200
// floats after the thickness. The cast keeps the product in 64 bits.
int64_t forming_thinning_start() { return ip_forming_thick + 2 * static_cast<int64_t>(n_nodes); }

byte_vector node_scalar_block(int32_t state_index, const std::string& name, int64_t start) {
  byte_vector body;
  append_int32(block_node_scalar, body);
  append_int32(state_index, body);
  append_int32(3998, body);
  append_name(name, body);
  body.reserve(body.size() + 4 * static_cast<size_t>(n_nodes));
  for (int32_t node = 0; node < n_nodes; ++node) append_float(sa[start + node], body);
  return body;
}

void write_state(ResultWriter& writer, float time, float time_step, int32_t state_index) {
  ResultStream& stream = writer.stream;
  const ResultWriterSettings& settings = writer.settings;
  stream.open(make_state_file_name(writer.main_path, state_index), false);
  // The slots start empty for each state, so no range carries over from the one before.
  RangeSlots slots(writer.range_slot_count);

  // Without nodes the element results are skipped too, while the particle sections below still
  // run.
  if (n_nodes != 0) {
    stream.write_block(node_vector_block(state_index, node_vector_coordinates, ip_node_coord));
    write_failed_tie_blocks(writer, state_index);
    const byte_vector free_nodes = free_nodes_block(state_index);
    // Two 4-byte words, block code and state index, are there even without a free node, so a size
    // of 8 means an empty list.
    if (free_nodes.size() > 8) stream.write_block(free_nodes);
    write_object_blocks(writer, slots, state_index);
    // Levels 0 and 2 write the nodal fields and velocities, while the sub-domain blocks below need
    // a level under 2. Level 0 therefore gives both, level 1 only the particles and level 2 only
    // the nodal fields.
    if (settings.state_output_level == 0 || settings.state_output_level == 2) {
      stream.write_block(node_scalar_block(state_index, "Surface pressure", ip_node_pressure));
      if (settings.friction_output != 0) {
        stream.write_block(node_scalar_block(state_index, "Friction stress", ip_node_tfric));
        stream.write_block(node_scalar_block(state_index, "Normalized friction", ip_node_nfric));
        stream.write_block(node_scalar_block(state_index, "Friction energy", ip_node_fricenrg));
      }
      if (settings.contact_wear != 0) {
        stream.write_block(node_scalar_block(state_index, "Contact wear", ip_node_wear));
      }
      if (settings.thickness_output != 0) {
        stream.write_block(node_scalar_block(state_index, "Thickness reduction",
                                             forming_thinning_start()));
        stream.write_block(node_scalar_block(state_index, "Thickness", ip_forming_thick));
      }
      if (settings.impulse_output != 0) {
        stream.write_block(node_scalar_block(
            state_index, impulse_intensity_name(n_domain_particles, n_sph_particles),
            ip_node_impulse));
      }
      stream.write_block(node_vector_block(state_index, node_vector_velocities, ip_node_velo));
    }
    for (const ResultElementClass& element_class : result_element_classes) {
      if (result_class_element_count(element_class) == 0) continue;
      write_element_class_results(writer, slots, element_class, state_index, time_step);
    }
  }
  if (settings.particle_output != 0 && settings.state_output_level < 2)
    write_particle_blocks(writer, slots, state_index);
  if (n_sph_particles != 0) write_sph_blocks(writer, slots, state_index);
  stream.close();

  // The main file gets the state index only after the state's own file is closed. The range table
  // has to come last, when the writers above have added their records to the slots.
  stream.open(writer.main_path, true);
  stream.write_block(state_index_block(state_index, time));
  stream.write_block(range_table_block(slots, state_index));
  stream.close();
  std::cout.flush();
}
