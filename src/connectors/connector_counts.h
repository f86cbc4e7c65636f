// Counts of rigid bodies and rigid-body joints.
#pragma once

#include <cstdint>

inline int32_t n_rigid_bodies = 0;
inline int32_t n_joints = 0;

// Counts of the connector records the result states list (the records of
// ip_merge_ifail, ip_spr_*, ip_glue_line_idata and ip_sw_idata); 0 until
// those subsystems are built. The spring and rebar truss counts are the
// run controls' spring_count and rebar_truss_count.
inline int32_t tie_failure_record_count = 0;
inline int32_t spr_connector_count = 0;
inline int32_t glue_line_count = 0;
inline int32_t spot_weld_list_count = 0;
