// The element families of the model database and the per-family segments.
//
// An element is addressed by (index within its family, family code): 1 tetl,
// 2 hexl, 3 tetq, 4 hexq, 5 tetc, 6 hexc, 7 pril, 8 priq, 9 pric (the nine
// solid families), 100 shell, 200 rebar truss. Each solid family keeps its
// data in segments of its own (ip_hexl_stress, ip_pric_node ...). The
// catalogue does not list those segments in family-code order for every
// quantity, so the family's cached starts are reached through the explicit
// table family_segments, indexed by family code, never by slot arithmetic.
#pragma once

#include <cstdint>

#include "database/work_arrays.h"
#include "state/family_codes.h"
#include "state/run_control.h"

// Cached start variables of one solid family's segments.
struct FamilySegments {
  int64_t* node;         // ia, nodes_per_element per element
  int64_t* i2u;          // ia, user element ID
  int64_t* pid;          // ia, internal part index
  int64_t* cluster_id;   // ia, selective-mass-scaling cluster
  int64_t* inifmat_flg;  // ia, 1 once an initial deformation gradient is stored
  int64_t* restart;      // ia, 1 once read back from a binary state
  int64_t* mnode;        // ia, master node list (element splitting)
  int64_t* fail;         // ia, failure flag
  int64_t* lochis;       // ia, start of the element's history block
  int64_t* face;         // ia, face index of each local face (4, 6 or 5 per element)
  int64_t* edge;         // ia, edge index of each local edge (6, 12 or 9 per element)
  int64_t* ext;          // ia, 1 when the element lies on the external surface
  int64_t* mass;         // ra, per element
  int64_t* volume;       // ra, per point
  int64_t* inivol;       // ra, per point
  int64_t* stress;       // ra, 6 per point
  int64_t* strain;       // ra, 6 per point (engineering shears)
  int64_t* fmat;         // ra, 9 per point
  int64_t* rmat;         // ra, 9 per point
  int64_t* umat;         // ra, 6 per point
  int64_t* ini_fmat;     // ra, 9 per point
  int64_t* dmgb;         // ra, dmgb_values_per_element per element
  int64_t* field;        // ra, n_fields per point
  int64_t* eosdata;      // ra, 3 per point
  int64_t* esize;        // ra, per element
  int64_t* stiffness;    // ra, 6 per element
  int64_t* tstiff;       // ra, per element
  int64_t* mscale;       // ra, 2 per element
  int64_t* history;      // ra, history blocks
  int64_t* eint;         // sa, per point
  int64_t* sms;          // sa, per element
  int64_t* gpu_dmg;      // sa, per point
};

#define KESTOVA_FAMILY_SEGMENTS(f)                                                          \
  FamilySegments {                                                                          \
    &ip_##f##_node, &ip_##f##_i2u, &ip_##f##_pid, &ip_##f##_cluster_id,                     \
        &ip_##f##_inifmat_flg, &ip_##f##_restart, &ip_##f##_mnode, &ip_##f##_fail,          \
        &ip_##f##_lochis, &ip_##f##_face, &ip_##f##_edge, &ip_##f##_ext, &ip_##f##_mass, &ip_##f##_volume, &ip_##f##_inivol,               \
        &ip_##f##_stress, &ip_##f##_strain, &ip_##f##_fmat, &ip_##f##_rmat, &ip_##f##_umat, \
        &ip_##f##_ini_fmat, &ip_##f##_dmgb, &ip_##f##_field, &ip_##f##_eosdata,             \
        &ip_##f##_esize, &ip_##f##_stiffness, &ip_##f##_tstiff, &ip_##f##_mscale,           \
        &ip_##f##_history, &ip_##f##_eint, &ip_##f##_sms, &ip_##f##_gpu_dmg                 \
  }

// Indexed by family code 1..9; entry 0 holds null pointers and is never read.
inline constexpr FamilySegments family_segments[10] = {
    FamilySegments{},
    KESTOVA_FAMILY_SEGMENTS(tetl),
    KESTOVA_FAMILY_SEGMENTS(hexl),
    KESTOVA_FAMILY_SEGMENTS(tetq),
    KESTOVA_FAMILY_SEGMENTS(hexq),
    KESTOVA_FAMILY_SEGMENTS(tetc),
    KESTOVA_FAMILY_SEGMENTS(hexc),
    KESTOVA_FAMILY_SEGMENTS(pril),
    KESTOVA_FAMILY_SEGMENTS(priq),
    KESTOVA_FAMILY_SEGMENTS(pric),
};

#undef KESTOVA_FAMILY_SEGMENTS

// Start of the node lists of a family code: the solid families' from the
// table, the shells' own; 0 for codes without node lists.
inline int64_t family_node_start(int32_t family) {
  if (is_solid_family(family)) return *family_segments[family].node;
  return family == family_shell ? ip_shell_node : 0;
}

// Position in ia of node k (1-based) of element e; k = 1 is where the
// element's node list starts.
inline int64_t element_node_slot(int32_t element, int32_t family, int32_t k = 1) {
  return family_node_start(family) + int64_t{element_node_count(family)} * (element - 1) + k - 1;
}

// Position in its work array of value c (1-based) of point ip of element e in
// a per-point segment of width w starting at start.
inline int64_t point_entry(int64_t start, int32_t family, int32_t e, int32_t ip, int32_t w,
                           int32_t c) {
  return start + (static_cast<int64_t>(e - 1) * points_per_element[family] + (ip - 1)) * w +
         c - 1;
}
