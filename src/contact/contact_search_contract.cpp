#include "contact/contact_search_contract.h"

#include "state/part_record.h"

namespace {

// Node, face and part data that the main thread's contact update and the
// set-up leave for the search, the search's own working segments that it
// only reads, and the material data of the faces' parts. The functions of
// friction and wear read the curve tables, which the step evaluated before
// the search started.
constexpr ContactSearchSegment reads[] = {
    {"ip_node_coord", 'r'},      {"ip_node_ini_coord", 'r'}, {"ip_node_norm", 'r'},
    {"ip_node_mass", 'r'},       {"ip_node_merge", 'i'},     {"ip_node_i2u", 'i'},
    {"ip_merge_n2f", 'i'},       {"ip_face_1", 'i'},         {"ip_face_2", 'i'},
    {"ip_face_3", 'i'},          {"ip_face_4", 'i'},         {"ip_face_5", 'i'},
    {"ip_face_ext", 'i'},        {"ip_face_norm", 'r'},      {"ip_face_area", 'r'},
    {"ip_edge_1", 'i'},          {"ip_edge_sharp", 'r'},     {"ip_part_matid", 'i'},
    {"ip_mat_type", 'i'},        {"ip_mat_parm", 'r'},       {"ip_csup_active", 'i'},
    {"ip_csup_conn", 'i'},       {"ip_csup_face", 'i'},      {"ip_csup_part", 'i'},
    {"ip_csup_element", 'i'},    {"ip_csup_edge", 'i'},      {"ip_csup_exclude", 'i'},
    {"ip_csup_p2e", 'i'},        {"ip_csup_p2p_cid", 'i'},   {"ip_csup_ptr_pene", 'i'},
    {"ip_csup_norm", 's'},       {"ip_csup_h1", 's'},        {"ip_csup_h2", 's'},
    {"ip_csup_h3", 's'},         {"ip_csup_dens", 's'},      {"ip_csup_crv", 's'},
    {"ip_csup_pstiff", 's'},     {"ip_csup_ndisp", 's'},     {"ip_csup_parloc", 's'},
    {"ip_csup_wtri", 's'},       {"ip_csup_xi", 'r'},        {"ip_csup_qw", 'r'},
    {"ip_csup_xf", 'r'},         {"ip_csup_xf0", 'r'},       {"ip_csup_xc", 'r'},
    {"ip_csup_xc0", 'r'},        {"ip_lc_idat", 'i'},        {"ip_lc_rdat", 'r'},
    {"ip_lc_u2i", 'i'},
    // The mass-scaling factors of the elements behind the faces, which the
    // critical-step control writes after the join.
    {"ip_tetl_mscale", 'r'}, {"ip_tetl_sms", 's'},
    {"ip_tetq_mscale", 'r'}, {"ip_tetq_sms", 's'},
    {"ip_tetc_mscale", 'r'}, {"ip_tetc_sms", 's'},
    {"ip_hexl_mscale", 'r'}, {"ip_hexl_sms", 's'},
    {"ip_hexq_mscale", 'r'}, {"ip_hexq_sms", 's'},
    {"ip_hexc_mscale", 'r'}, {"ip_hexc_sms", 's'},
    {"ip_pril_mscale", 'r'}, {"ip_pril_sms", 's'},
    {"ip_priq_mscale", 'r'}, {"ip_priq_sms", 's'},
    {"ip_pric_mscale", 'r'}, {"ip_pric_sms", 's'},
};

// The per-step results of the search: its point and face working
// segments, the nodal contact forces, masses, pressures and wear, the
// definitions' records (forces, energies, critical steps) and the
// in-contact word of the part records (whose other words the stress update
// writes meanwhile).
constexpr ContactSearchSegment writes[] = {
    {"ip_csup_idat", 'i'},   {"ip_csup_rdat", 'r'},    {"ip_csup_master", 'i'},  {"ip_csup_mark", 'i'},
    {"ip_csup_gpu_coll", 'i'}, {"ip_csup_gpu_dist", 's'}, {"ip_csup_dmin", 's'},  {"ip_csup_pene", 's'},
    {"ip_csup_offset", 's'}, {"ip_csup_fvec", 's'},    {"ip_csup_npene", 's'},   {"ip_csup_dt", 's'},
    {"ip_csup_mscale", 's'}, {"ip_csup_tdisp", 's'},   {"ip_csup_force", 's'},   {"ip_csup_addmass", 's'},
    {"ip_csup_pressure", 's'}, {"ip_csup_friction", 's'}, {"ip_cont_wear", 's'},
    {"ip_part_rdata", 'r', part_slot_in_contact, part_rdata_width},
};

}  // namespace

std::span<const ContactSearchSegment> contact_search_reads() { return reads; }
std::span<const ContactSearchSegment> contact_search_writes() { return writes; }
