/*
 * Rebuilds the particle module after a restart from arrays the dump has already put back. The
 * run's choices come from the small records at ip_sph_idata and ip_sph_rdata, which the set-up
 * filled, and are handed to one of three create entries that share one argument list.
 */
#include "sph/sph_restart.h"

#include <string>

#include "database/work_arrays.h"
#include "report/output_file_names.h"
#include "sph/sph_entries.h"
#include "sph/sph_fluid_setup.h"
#include "sph/sph_stops.h"
#include "state/sph_counts.h"

namespace {
constexpr int32_t formulation_solid = 1000;
}

void sph_create_fluid() {
  if (n_sph_particles <= 0) return;
  int32_t cells = ia[ip_sph_idata + sph_idata_cell_count - 1];
  int32_t dimension = ia[ip_sph_idata + sph_idata_dimension - 1];
  int32_t formulation = ia[ip_sph_idata + sph_idata_formulation - 1];
  int32_t plane = ia[ip_sph_idata + sph_idata_symmetry_plane - 1];
  if (formulation == formulation_solid)
    sph_stop(" Error: a Solid SPH run cannot be restarted: the particles' deviatoric stresses, plastic strains and "
             "damage are kept only in the SPH module and are not in the restart dump");
  // The record holds h while the create entry takes the support length 2h, so a stored 0.01 goes
  // out as 0.02.
  float support = 2.0f * sa[ip_sph_rdata + sph_rdata_smoothing_length - 1];
  int32_t restart = 1, particles = n_sph_particles;
  const std::string folder = output_file_names.error_file.substr(0, static_cast<size_t>(output_folder_length));
  // The water-entry-lab test comes first and so wins over sph_2d.
  auto* create = n_sph_water_entry_lab_commands == 1 ? sph_water_entry_lab_create
                 : sph_2d == 1                        ? sph_2d_create
                                                      : sph_fluid_create;
  create(folder.c_str(), sa + ip_sph_coord, sa + ip_sph_velo, sa + ip_sph_density, sa + ip_sph_pres, sa + ip_sph_prop,
         ia + ip_sph_ghost, ia + ip_sph_fail, ia + ip_sph_geo, sa + ip_sph_eint, &n_prop_sets, &restart, &cells,
         &particles, &support, &dimension, &formulation, &plane);
}
