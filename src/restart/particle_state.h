// The particle state files written beside the state deck at every state
// output of a run with a particle domain, and their reading through
// *INCLUDE_BINARY. Record files (one record a line below; n = A + H + S,
// the air, high-explosive and soil particles, SPH-type particles are not
// kept):
//
// "kestova_state_blast0.bin" (kind 10, while the particle domain is not
// active): 10 | A, H, S | slot states | coordinates (4 n) | velocities
// (4 n) | radii | internal energies | masses | eta.
//
// "kestova_state_particle0.bin" (kind 11): 11 | A, H, S, D1, D2 | domain
// reals 45 to 48 as doubles | slot states | active flags | coordinates
// (4 n) | velocities (4 n) | radii | internal energies | masses | xi | eta
// | detonation states (5 n) | detonation times minus the time of writing |
// burn data (5 n) | soil contact constants (5 S, only when S > 0) |
// sub-domain records (10 (D1 + D2)). D1 is the number of records in use,
// D2 is 0.
#pragma once

#include <cstdint>
#include <string>

// Writes the file of the cycle digit; nothing without a particle domain.
void write_particle_state(int32_t cycle);

// The same file, named by the caller.
void write_particle_state_file(const std::string& path, int32_t kind);

// Counts a particle file (kind 11) carries in its second record.
struct ParticleStateCounts {
  int32_t air = 0, he = 0, soil = 0, records = 0, extra = 0;
};

// Reads the counts of the particle file at path; false when its first
// record is not kind 11.
bool read_particle_state_counts(const std::string& path, ParticleStateCounts& counts);
// The binary-state reader hands the probed counts on.
void note_probed_particle_counts(const ParticleStateCounts& counts);

// Reads a particle file (kind 11) into the particle segments, sized for the
// counts it carries: the particle values, the four domain reals, the
// sub-domain records (particle_subdomain_count grows by D1 + D2).
// Detonation times stay relative to the instant of writing.
void apply_particle_state_file(const std::string& path);

// Reads a blast file (kind 10): each kind's particles into the positions
// of that kind in the model, the model's own counts deciding where each
// kind begins; the positions read get ip_pdomain_tinit -1 when it exists.
void apply_blast_state_file(const std::string& path);

// The particle set-up's reader of *INCLUDE_BINARY (ParticleStateSource):
// the probe finds the first included file of kind 11 and gives its counts;
// the apply reads every included file of kind 11, in deck order.
bool probe_particle_state(int32_t counts[5]);
void apply_particle_state();
