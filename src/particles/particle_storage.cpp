/*
 * Sizes and creates the work-array segments of the particle domain and runs its set-up in order.
 * Fixed-size records come first; the placing of particles then runs under run_two_pass, with the
 * budget it returns sizing the per-particle segments. The domain set-up that follows chooses the
 * cell counts, from which the flow-cell and binning segments are sized. Initial velocities and the
 * search for particles inside the structure come last, since they work on particles already
 * placed.
 */
#include "particles/particle_storage.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "database/command_codes.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/presizing.h"
#include "model/initial/initial_velocities.h"
#include "model/run_controls.h"
#include "model/set_phase_support.h"
#include "model/setup_support.h"
#include "particles/particle_domain.h"
#include "particles/particle_binning.h"
#include "particles/particle_domain_record.h"
#include "particles/particle_inside_structure.h"
#include "particles/particle_step.h"
#include "particles/particle_structure_contact.h"
#include "particles/particle_nodal_loads.h"
#include "particles/particle_sph_update.h"
#include "report/input_errors.h"
#include "state/particle_counts.h"
#include "state/mesh_counts.h"
#include "state/physics_counts.h"

namespace {

// Particle segments larger than the machine's memory and swap together
// could only end in "out of memory" with nothing said about why: the
// domain's card says how much its particles need.
void check_particle_memory(int64_t particles, int64_t bytes) {
  struct sysinfo info {};
  // When the system gives no memory figures the check is skipped and set-up goes on.
  if (::sysinfo(&info) != 0) return;
  // The totals are counted in blocks of mem_unit bytes; a unit of zero is read as one byte. The
  // product is formed in double, so it cannot overflow an integer.
  const double unit = info.mem_unit > 0 ? static_cast<double>(info.mem_unit) : 1.0;
  const double memory = (static_cast<double>(info.totalram) + static_cast<double>(info.totalswap)) * unit;
  if (static_cast<double>(bytes) <= memory) return;
  const auto gigabytes = [](double b) {
    char text[32];
    // Decimal gigabytes with one digit: 2,500,000,000 bytes print as 2.5.
    std::snprintf(text, sizeof text, "%.1f", b / 1e9);
    return std::string(text);
  };
  input_error_text(command_particle_domain, 1, 1, 3,
                   std::to_string(particles) + " particles need " + gigabytes(static_cast<double>(bytes)) +
                       " GB of memory, more than this machine has (" + gigabytes(memory) + " GB with its swap)");
}

// The per-particle segments of the set-up, sized from the pass-1 counts.
void create_particle_segments(const ParticleBudget& b) {
  // Kept in 64 bits because the sizes below are multiples of it: 300 million particles at 8 words
  // are 2.4 billion, beyond a 32-bit integer.
  const int64_t n = b.total();
  const int64_t soil = b.kind_count[particle_soil], sph = b.kind_count[particle_sph];
  // Erosion reservations get their records now, along with the sub-domains: 3 sub-domains and 2
  // reservations give 10 * 5 + 1000 = 1050 words.
  const int64_t records = 10 * (int64_t{n_particle_subdomains} + n_erosion_reservations) + 1000;
  // One growth of the work arrays for all that follows, rather than one
  // move of the later segments per segment made here.
  db_presize_particles(b.surface.nodes, b.surface.faces, static_cast<int32_t>(sph), static_cast<int32_t>(soil));
  // The segments from here on belong to one batch, closed at the end of this function; a new
  // per-particle segment must be created in between to be counted by the memory check.
  begin_segment_batch();
  create_segment("ip_pdomain_isph", "i", 100 * int64_t{b.sph_subdomains});
  create_segment("ip_pdomain_rsph", "s", 100 * int64_t{b.sph_subdomains});
  create_segment("ip_pdomain_ipart", "i", records);
  create_segment("ip_pdomain_coord", "s", 8 * n);
  create_segment("ip_pdomain_velo", "s", 8 * n);
  create_segment("ip_pdomain_ini_coord", "s", 3 * n);
  create_segment("ip_pdomain_old_coord", "s", 3 * n);
  create_segment("ip_pdomain_mass", "s", n);
  create_segment("ip_pdomain_rad", "s", n);
  create_segment("ip_pdomain_xi", "s", n);
  create_segment("ip_pdomain_eint", "s", n);
  create_segment("ip_pdomain_leak", "i", n);
  create_segment("ip_pdomain_active", "i", n);
  create_segment("ip_pdomain_clamp", "i", n);
  // Five words a particle, the stride with which the burn reads its release: three of velocity,
  // then the energy. The cinit segment below has the same stride.
  create_segment("ip_pdomain_edet", "s", 5 * n);
  create_segment("ip_pdomain_tdet", "s", n);
  create_segment("ip_pdomain_fdet", "i", n);
  create_segment("ip_pdomain_vdet", "s", n);
  create_segment("ip_pdomain_cinit", "s", 5 * n);
  // The soil and SPH constants are sized by the count of their own kind, not by n, so an index
  // running over all kinds can pass their end.
  create_segment("ip_pdomain_cmat_soil", "s", 4 * soil);
  create_segment("ip_pdomain_cmat_sph", "s", 2 * sph);
  create_segment("ip_pdomain_pres", "s", n);
  // The result fields (output velocity, burned fraction).
  create_segment("ip_pdomain_vout", "s", 4 * n);
  create_segment("ip_pdomain_bout", "s", n);
  if (sph != 0) create_sph_segments(n, sph);
  create_segment("ip_pdomain_parloc", "s", 4 * n);
  // Two words a particle; the gravity work reads the first and leaves out a particle where it is
  // not zero.
  create_segment("ip_pdomain_element", "i", 2 * n);
  const int64_t faces = b.surface.faces;
  create_segment("ip_pdomain_node", "i", b.surface.nodes);
  create_segment("ip_pdomain_face", "i", faces);
  // Sized by n_faces, while the face segments around it follow the face count of the budget's
  // surface.
  create_segment("ip_pdomain_face_g2c", "i", n_faces);
  create_segment("ip_pdomain_ptr_fbuk", "i", faces + 1);
  create_segment("ip_pdomain_fbuk", "i", 40 * faces);
  create_segment("ip_pdomain_facebuk", "i", 6 * faces);
  // Exists for a distance grid setting of 1 alone, so code that uses it has to test the same
  // setting.
  if (b.distance_grid == 1) create_segment("ip_pdomain_vdist", "s", b.surface.grid_points);
  create_particle_step_segments(n, soil, particle_list_length);
  create_particle_contact_segments(n);
  // Placed after the last segment of the batch, so that the pending bytes include them all, and
  // before the batch is closed.
  check_particle_memory(n, pending_segment_bytes());
  end_segment_batch();
}

}  // namespace

// Creates the arrays the step works in, with slots entries a particle in the contact list. The two
// displacement segments are made when there is any soil at all, yet span all n particles: with n =
// 1,000,000 and 20 slots the list takes 20 million words and each of the two 60 million. Without
// soil they do not exist, and code using them must allow for that.
void create_particle_step_segments(int64_t n, int64_t soil, int32_t slots) {
  create_segment("ip_pdomain_force", "s", 4 * n);
  create_segment("ip_pdomain_fforce", "s", 4 * n);
  create_segment("ip_pdomain_dforce", "s", 4 * n);
  create_segment("ip_pdomain_collide", "i", n);
  create_segment("ip_pdomain_vthermal", "s", n);
  create_segment("ip_pdomain_ptr_pbuk", "i", n + 1);
  create_segment("ip_pdomain_pbuk", "i", n);
  create_segment("ip_pdomain_clist", "i", int64_t{slots} * n);
  if (soil != 0) {
    create_segment("ip_pdomain_cdisp", "s", 3 * int64_t{slots} * n);
    create_segment("ip_pdomain_mdisp", "s", 3 * int64_t{slots} * n);
  }
}

// Takes the number of cells as given, with no lower limit of its own; setup_particle_domain passes
// at least 1. Most values take one word a cell, the velocity four and the mass two.
void create_flow_cell_segments(int64_t cells) {
  create_segment("ip_pdomain_bukpres", "s", cells);
  create_segment("ip_pdomain_bukcvol", "s", cells);
  create_segment("ip_pdomain_bukrmax", "s", cells);
  create_segment("ip_pdomain_bukvmax", "s", cells);
  create_segment("ip_pdomain_bukvelo", "s", 4 * cells);
  create_segment("ip_pdomain_bukmass", "s", 2 * cells);
}

void setup_particle_domain() {
  if (entries_of(command_particle_domain) > 1)
    input_error(command_particle_domain, 2, 1, 0, message_one_domain, 1);
  create_segment("ip_pdomain_idata", "i", 50);
  create_segment("ip_pdomain_rdata", "s", 100);
  create_segment("ip_pdomain_ptr_node", "i", 2);
  create_segment("ip_pdomain_ptr_face", "i", 2);
  // Twenty words for each part and thread: 8 threads and 30 parts take 4,800. A thread count of
  // zero still gets one thread's share.
  create_segment("ip_pdomain_ascii", "r", 20 * int64_t{std::max(1, smp_thread_count)} * n_parts);
  create_segment("ip_pdomain_plist", "i", n_parts);
  ParticleBudget budget;
  // Both lambdas hold budget by reference: the first stores what a pass returned and the second
  // sizes the segments from it, so it has to be declared outside them.
  run_two_pass([&](int32_t pass) { budget = place_domain_particles(pass); },
               [&] { create_particle_segments(budget); });
  // Copied once the passes are done, because the binning segments below are sized with it.
  n_particles = n_domain_particles;
  create_nodal_load_segments();
  particle_domain_setup();
  // The flow cells of the step, whose counts the set-up has just chosen.
  const int32_t* idata = ia + ip_pdomain_idata - 1;
  // The first factor is widened so that the whole product is 64-bit: 2,000 * 2,000 * 1,000 cells
  // would overflow 32 bits. A zero count in any direction still gives segments of one cell.
  create_flow_cell_segments(std::max<int64_t>(
      int64_t{idata[domain_iword::cells]} * idata[domain_iword::cells + 1] * idata[domain_iword::cells + 2], 1));
  // Binning needs the same cell count as the flow cells, with the same minimum of 1, so the two
  // expressions must be changed together.
  create_binning_segments(
      n_particles,
      std::max<int64_t>(
          int64_t{idata[domain_iword::cells]} * idata[domain_iword::cells + 1] * idata[domain_iword::cells + 2], 1));
  // Particle parts of *INITIAL_VELOCITY move with their velocity from the
  // start, before the particles inside the structure are taken out.
  initial_velocity_setup(2);
  // A deck that carries its own blast state says where the particles are.
  if (entries_of(command_initial_state_pblast) == 0) flag_particles_inside_structure();
}
