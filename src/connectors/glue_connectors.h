// Glue lines (*CONNECTOR_GLUE_LINE) and glue surfaces
// (*CONNECTOR_GLUE_SURFACE): connector points that glue a surface of a
// first entity to a surface of a second one, attached once at set-up to a
// face of side 1 and to the element behind a face of side 2, then loaded,
// softened and failed every step.
//
// Records (100 words per command, 20 per point; the result database reads
// them as laid out in output/result_object_blocks.h):
//  - command integers: 1 user ID, 2 first point, 3 last point (first - 1
//    when none), 4 closed path flag (glue lines only);
//  - command reals: 1 sig_f, 2 tau_f, 3 G_I, 4 G_II, 5 kn, 6 kt (per unit
//    area), 7 stable step, 8 accumulated dissipated energy, 10 glue mass
//    per unit area (h rho);
//  - point integers: 1 side-1 face, 2 side-2 face, 3 side-2 element,
//    4 its family;
//  - point reals: 1-3 set-up position, 4-6 side-1 face local coordinates,
//    7-9 side-2 face local coordinates, 10 set-up normal gap, 11 set-up
//    tangential offset, 12 tributary area, 13 damage, 14-16 element local
//    coordinates (the third is the thickness coordinate of a prism),
//    17-19 current side-1 face point, 20 (glue lines) the undamaged
//    energy of the point at the last step.
//
// The laws measure the normal separation from the set-up gap and the
// tangential one beyond the set-up offset, so glue attached across a gap
// starts unloaded. Energies: energy_terms.glue_elastic_energy (rebuilt each
// step) and glue_fracture_energy (the dissipated energy of all commands,
// accumulated in their records).
#pragma once

#include <cstdint>

// Set-up, pass 1 (count, "[ GLUE LINES ]", title block of "glue_line.out")
// then pass 2 (attach, glue mass, report). points: the points generated.
void init_glue_lines(int32_t pass, int32_t& points);
void init_glue_surfaces(int32_t pass, int32_t& points);

// The per-step forces, damage, energies, time-step limit and rows.
void glue_lines_step();
void glue_surfaces_step();

// Adds to node_mass (n_nodes values) the glue masses that the set-ups put
// on the nodes, spread again from the point records (also after a restart).
void add_glue_masses(double* node_mass);

// Points per command, words per record.
inline constexpr int64_t glue_command_words = 100;
inline constexpr int64_t glue_point_words = 20;
