// The two entries of the result database that the result output calls:
// write_result_state at every due result state, write_result_mesh_only once
// when the run stops on input errors. The writer reads the model itself
// from the model database (segments through their cached starts, counts
// from the model counters), so the entries take only what the database
// does not hold.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output/result_state.h"

// Module state of the result database of a run.
struct ResultDatabaseState {
  std::unique_ptr<ResultWriter> writer;  // created by the first write_result_state
  std::string main_path;                 // built once per run
  bool first_call = true;
};
inline ResultDatabaseState result_database;

// Forgets the writer of an earlier run (tests run several in one process).
void reset_result_database();

// Appends state result_output_count - 1. On its first call creates the
// database: deletes an earlier run's files (fresh run, not in benchmark
// mode), writes header and mesh; a restart whose main file exists appends
// to it, one whose main file is missing writes the mesh and, for a state
// index above 0, an extra state 0 at time 0 first. A model without nodes
// and elements writes nothing.
// directions: the material directions of this state (material_direction_arrays).
void write_result_state(const std::string& folder, const std::vector<RunInformationRow>& rows,
                        int32_t result_output_count, int32_t restart_run, double time,
                        double time_step, const ResultWriterSettings& settings,
                        const MaterialDirections& directions = {});

// The mesh-only database of a run with input errors, in folder/kestova.kes
// (also in benchmark mode), after deleting an earlier run's files.
void write_result_mesh_only(const std::string& folder, int32_t node_splitting_active);
