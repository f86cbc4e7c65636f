// Failure records of the tied interfaces, built once at set-up: every node
// of a deck command's slave faces that this command tied gets one (model 0,
// never failing, when the command names no *MERGE_FAILURE definition), with
// its face, tie point, failure model, the failure values scaled to its share
// of the interface area and its signed distance from the face.
//
// Integer record (ip_merge_ifail, 10 per record): 1 slave node, 2 master
// face, 3 released flag (0 tied, 1 released, 2 fully separated), 4 merge
// command, 5 failure model (0 none, 1 cohesive, 2 force, 3 function), 6 and
// 7 edge neighbour nodes. Real record (ip_merge_rfail, 20 per record): 1, 2
// local coordinates of the tie point, 3 to 8 the failure definition's six
// reals after the adjustments, 9 tributary area, 10 to 12 the slave node's
// own force of the step (the nodal update), 13 damage, 14 distance at
// set-up, 15 softening energy, 16 to 18 the tie force at failure.
#pragma once

#include <cstdint>

// Input checks of the *MERGE_FAILURE definitions (run before the records).
void check_merge_failure_definitions();

// Tributary areas and failure-command marks; sets merge_failure_record_count.
void merge_tributary_areas();

// ip_merge_n2f, ip_merge_ifail and ip_merge_rfail (sized by the caller).
void merge_build_failure_records();
