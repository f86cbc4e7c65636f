// *EXPORT_PRESSURE: the blast loading of the structure turned into an
// includable pressure-load deck, "blast_export.inc" in the output folder.
// Each selected exterior face samples its accumulated impulse for the peak
// pressure and its time; after the last step the faces are smoothed over
// their neighbourhood, sorted into classes of similar specific impulse and
// arrival time, and each written class becomes one face set (or element
// group) with one triangular pressure pulse.
//
// Records: ip_blastexp_idata (2 classes per axis, 3 file format),
// ip_blastexp_rdata (1 sampling interval, 2 time of the last sample, 3
// smoothing radius), ip_blastexp_iface (1 for a selected face; its class
// after the end of the run), ip_blastexp_rface (ten reals per face: 1
// impulse at the last sample, 2 accumulated impulse, 3 time of the peak
// pressure, 4 peak pressure).
#pragma once

#include <cstdint>
#include <string>

#include "database/command_codes.h"

// The segments and the face selection, when the deck has exactly one entry
// (blast_export_active 1).
void blast_export_setup();

// Samples the faces' impulse rates when the sampling interval has passed;
// returns the time since the last sample.
double face_rate_track();

// After the last step: smooths, classifies and writes the file.
void blast_export_step();

// The same into the given file; nothing while sim_time is 0.
void blast_export_write(const std::string& path);
