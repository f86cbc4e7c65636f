// Contact storage: the per-node contact results shared by both contact
// kinds, legacy contact interfaces and *CONTACT definitions, face neighbours.
#include <algorithm>
#include <vector>

#include "contact/contact_definitions.h"
#include "contact/contact_kinds.h"
#include "database/command_codes.h"
#include "database/message_codes.h"
#include "state/contact_state.h"
#include "contact/contact_surfaces.h"
#include "contact/legacy_contact_definitions.h"
#include "contact/legacy_initial_contact.h"
#include "contact/legacy_master_neighbours.h"
#include "database/model_counts.h"
#include "state/mesh_counts.h"
#include "database/presizing.h"
#include "mesh_edit/refine_interface_flags.h"
#include "state/refined_region.h"
#include "state/physics_counts.h"
#include "model/set_phase_support.h"
#include "model/setup/setup_phases.h"
#include "model/setup_support.h"
#include "state/setup_counts.h"
#include "numerics/topology/face_neighbours.h"
#include "report/input_errors.h"
#include "restart/initial_contact.h"

namespace {

// Wear segments grow by one node slice after each pass of the definitions
// while a definition names a wear function.
void grow_wear_segments() {
  if (wear_active != 1) return;
  create_segment("ip_cont_wear", "s", n_nodes);
  create_segment("ip_node_wear", "s", n_nodes);
}

// The *CONTACT definitions in three stages: definition and node storage;
// the contact faces sized from the first pass of the definitions; the
// contact points sized from the first pass of the surfaces.
void setup_contact_surfaces() {
  const int64_t n = n_nodes, F = n_faces, parts = n_parts, Cc = contact_count;
  create_segment("ip_csup_p2p_cid", "i", parts * parts);
  create_segment("ip_csup_node", "i", n);
  create_segment("ip_csup_rdat", "r", contact_record_words * int64_t{entries_of(command_contact)});
  create_segment("ip_csup_xf", "r", 48 * F);
  create_segment("ip_csup_xf0", "r", 48 * F);
  create_segment("ip_csup_pstiff", "s", parts);

  init_contacts(1);
  const int64_t Nf = n_contact_faces;
  db_presize_contact(2, static_cast<int32_t>(Cc + 20 * Nf), static_cast<int32_t>(Cc * n));
  create_segment("ip_csup_conn", "i", 3 * Nf);
  create_segment("ip_csup_ptr", "i", Cc + 20 * Nf);
  for (const char* name : {"ip_csup_face", "ip_csup_mark", "ip_csup_active"}) create_segment(name, "i", Nf);
  create_segment("ip_csup_ischeme", "i", 2 * Nf);
  create_segment("ip_csup_exclude", "i", F);
  create_segment("ip_csup_part", "i", Nf);
  create_segment("ip_csup_ptr_pene", "i", Nf + 1);
  create_segment("ip_csup_idgeo", "i", Nf);
  create_segment("ip_csup_element", "i", 2 * Nf);
  create_segment("ip_csup_edge", "i", 3 * Nf);
  create_segment("ip_csup_gpu_part", "i", Nf);
  create_segment("ip_csup_parloc", "s", 6 * Nf);
  for (const char* name : {"ip_csup_norm", "ip_csup_h1", "ip_csup_h2", "ip_csup_h3"})
    create_segment(name, "s", 4 * Nf);
  create_segment("ip_csup_area", "s", Nf);
  create_segment("ip_csup_npene", "s", 5 * n);
  create_segment("ip_csup_force", "s", 3 * n);
  create_segment("ip_csup_dens", "s", Nf);
  create_segment("ip_csup_crv", "s", Nf);
  create_segment("ip_csup_bound", "s", 6 * Nf);
  create_segment("ip_csup_mscale", "s", 2 * F);
  create_segment("ip_csup_addmass", "s", Cc * n);
  create_segment("ip_csup_pressure", "s", Cc * n);
  create_segment("ip_csup_friction", "s", Cc * n);
  create_segment("ip_csup_gpu_pene", "s", Nf);
  for (const char* name : {"ip_csup_gpu_crv", "ip_csup_wtri", "ip_csup_dt"}) create_segment(name, "s", 2 * Nf);
  create_segment("ip_csup_tdisp", "s", Nf);
  create_segment("ip_csup_fcrv", "s", 2 * F);
  create_segment("ip_csup_ndisp", "s", 4 * n);
  create_segment("ip_csup_list", "i", 40 * Nf);
  grow_wear_segments();
  init_contacts(2);
  grow_wear_segments();

  int64_t P = 0;
  prepare_contact_surfaces(1, P);
  n_contact_points = static_cast<int32_t>(P);
  db_presize_contact(3, n_contact_points, 0);
  const int64_t W = max_contact_candidates;
  create_segment("ip_csup_master", "i", P);
  create_segment("ip_csup_gpu_coll", "i", P * W);
  create_segment("ip_csup_gpu_nactive", "i", n);
  create_segment("ip_csup_gpu_ncoll", "i", Nf);
  for (const char* name : {"ip_csup_xc", "ip_csup_xc0", "ip_csup_xi"}) create_segment(name, "r", 3 * P);
  create_segment("ip_csup_qw", "r", P);
  create_segment("ip_csup_pene", "s", P);
  create_segment("ip_csup_dmin", "s", 2 * P);
  create_segment("ip_csup_fvec", "s", 3 * P);
  create_segment("ip_csup_offset", "s", P);
  create_segment("ip_csup_p2e", "i", 2 * P);
  if (contact_on_gpu == 1) create_segment("ip_csup_gpu_gauss", "s", 24 * P);
  create_segment("ip_csup_gpu_dist", "s", contact_on_gpu == 1 ? 4 * P : P * W);
  create_segment("ip_csup_slide", "s", Nf);
  prepare_contact_surfaces(2, P);
}

// The legacy interfaces: records and pointers, pass 1, the lists sized
// from its counts, pass 2.
void setup_legacy_contacts() {
  const int64_t n = n_nodes, Lc = legacy_contact_count;
  create_segment("ip_node_cforce", "r", 3 * Lc * n);
  create_segment("ip_node_cmass", "r", Lc * n);
  for (const char* name : {"ip_cont_ptr_sn", "ip_cont_ptr_mn", "ip_cont_ptr_sf", "ip_cont_ptr_mf", "ip_cont_ptr_se",
                           "ip_cont_ptr_me"})
    create_segment(name, "i", Lc + 1);
  create_segment("ip_cont_rdata", "r", legacy_record_width * Lc);
  if (entries_of(command_initial_contact_legacy) > 0) {
    const int64_t entries = entries_of(command_initial_contact_legacy);
    create_segment("ip_init_cont_ptr", "i", n + 1);
    create_segment("ip_init_cont_idata", "i", 4 * entries);
    create_segment("ip_init_cont_rdata", "r", 4 * entries);
    index_initial_contacts();
  }
  LegacyContactCounts c;
  init_legacy_contacts(1, c);
  const int64_t Ns = c.slave_nodes, Nm = c.master_nodes, Fm = c.master_faces, Es = c.slave_edges,
                Em = c.master_edges;
  create_segment("ip_cont_snode", "i", Ns);
  create_segment("ip_cont_mnode", "i", Nm);
  create_segment("ip_cont_sface", "i", c.slave_faces);
  create_segment("ip_cont_mface", "i", Fm);
  create_segment("ip_cont_sedge", "i", Es);
  create_segment("ip_cont_edge_idat", "i", 10 * Es);
  create_segment("ip_cont_edge_rdat", "r", 10 * Es);
  create_segment("ip_cont_edge_box", "r", 6 * Em);
  create_segment("ip_cont_edge_ptr", "i", Em + Lc);
  create_segment("ip_cont_edge_buk", "i", 10 * Em);
  create_segment("ip_cont_medge", "i", Em);
  create_segment("ip_cont_idface", "i", Ns);
  create_segment("ip_cont_ptr_buk", "i", Fm + Lc);
  create_segment("ip_cont_buk", "i", 40 * Fm);
  create_segment("ip_cont_mfbuk", "i", 6 * Fm);
  create_segment("ip_cont_parloc", "r", 4 * Ns);
  create_segment("ip_cont_xfn", "r", 3 * Ns);
  create_segment("ip_cont_tsearch", "r", Ns);
  create_segment("ip_cont_neigh", "i", 4 * Fm);
  create_segment("ip_cont_fdisp", "r", 3 * Ns);
  create_segment("ip_cont_ptr_buk2", "i", n);
  create_segment("ip_cont_buk2", "i", n);
  create_segment("ip_cont_vmax", "r", 2 * Fm);
  create_segment("ip_cont_pfac_sf", "r", Ns);
  create_segment("ip_cont_inipflg", "i", Ns);
  create_segment("ip_cont_inipmag", "r", 3 * Ns);
  if (wear_active == 1) {
    create_segment("ip_cont_wear", "s", Lc * n);
    create_segment("ip_node_wear", "s", n);
  }
  init_legacy_contacts(2, c);
  check_contact_face_orientation();
}

}  // namespace

// Phase 38: per-node contact results, legacy contact interfaces, refined
// interface faces.
void setup_contact_storage() {
  wear_active = 0;
  const int64_t n = n_nodes;
  db_presize_contact(1, entries_of(command_contact), 0);
  for (const char* name : {"ip_node_nfric", "ip_node_tfric", "ip_node_fricenrg"}) create_segment(name, "s", n);
  // One block of n values per interface of the larger contact kind, plus one.
  const int64_t blocks = std::max(legacy_contact_count, contact_count) + int64_t{1};
  for (const char* name : {"ip_cont_pressure", "ip_cont_friction", "ip_cont_fricenrg"})
    create_segment(name, "s", blocks * n);
  if (legacy_contact_count + contact_count > 0) setup_progress(70, "Contact");
  if (legacy_contact_count > 0) {
    check_contact_kinds();
    setup_legacy_contacts();
  }
  // The coarser faces of this run's refined regions, then the deck's
  // *REFINE_INTERFACE faces (four node IDs each), which replace them: the
  // state deck lists them again and contact leaves them out.
  const std::vector<int32_t>& refined = refined_region_interface.master_faces;
  if (!refined.empty()) flag_refine_interface_faces(refined.data(), static_cast<int32_t>(refined.size() / 4));
  if (entries_of(command_refine_interface) > 0)
    flag_refine_interface_faces(ia + ip_ikey[command_refine_interface], entries_of(command_refine_interface));
}

// Phase 39: *CONTACT definitions and surfaces, face neighbours, the
// free-surface contact record of *CONTACT_PARTICLE.
void setup_contact_definitions() {
  if (contact_count > 0) {
    // The search runs on the GPU for any positive request.
    if (contact_on_gpu > 0) contact_on_gpu = 1;
    setup_contact_surfaces();
  }
  setup_initial_contact();
  build_face_neighbours();
  contact_dt_limit = 1e20;
  free_node_contact = 0;
  // A second particle contact would switch the feature off without a word:
  // it is refused at the second entry.
  if (entries_of(command_contact_particle) > 1)
    input_error(command_contact_particle, 2, 1, 0, message_multiple_commands, 1);
  if (entries_of(command_contact_particle) == 1) fill_contact_record();
}
