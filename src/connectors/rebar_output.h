// The rebar rows of the time-history files: "rebar.out" (one row per rebar
// part) and "sensor_rebar.out" (one row per rebar sensor). Their headers
// are written when the files are opened; the part table of "rebar.out" by
// the rebar set-up.
#pragma once

#include <cstdint>

// One row per rebar part, in rebar part order: time, user part ID, mass of
// the live trusses, kinetic, elastic, plastic and bond-slip energy.
void write_rebar_output();

// One row per rebar sensor (kind 3), in sensor order: its rebar node's
// position and velocity, its truss's stress, force, plastic strain, rate
// and damage, the node's bond stress and force and its slip from the
// material point it started in.
void write_rebar_sensors();

// Distance of rebar node r from the material point that held it at set-up;
// 0 while its local coordinates are those found at set-up.
double rebar_node_slip(int32_t r);
