// SphFluid: the SPH fluid on one device (three-dimensional, or two-
// dimensional for a flat lattice). The constructor chooses the device,
// allocates every array, uploads the particles and writes "sph.info"; each
// step uploads the host forces and states, rebuilds the neighbour grid,
// runs the chain of its formulation (Classic: predictor, grid, momentum,
// corrector, emitter; Symplectic: grid, density, density integration,
// acceleration, integration, emitter) and downloads the particles; the
// destructor appends the timing table to "sph.info" and frees everything.
//
// Everything runs on the host's main thread on the default stream; every
// copy is synchronous and every launch waited for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gpu/cached_allocator.h"
#include "sph/device/sph_fluid_kernels.h"
#include "sph/sph_entries.h"
#include "state/timers.h"

class SphFluid {
 public:
  // two_d: the two-dimensional module (Sph2D below); water_entry: the water
  // entry lab (SphWaterEntryLab below).
  SphFluid(const SphCreateParam& param, const std::string& folder, bool two_d = false, bool water_entry = false);
  ~SphFluid();
  SphFluid(const SphFluid&) = delete;
  SphFluid& operator=(const SphFluid&) = delete;

  // One step: upload, bounds, advance, download.
  void run_step(const SphStepParam& step);
  // The timing table; head selects the table's three head lines.
  void print_timing(bool head) const;

  // The device bytes of the module's estimate: 212 per particle and 8 per
  // cell-table entry.
  uint64_t memory_estimate_bytes() const;

  // The parts of a step, public for the tests of the grid.
  void update_bounds();
  SphGridParams adapt_cell_size(const SphStepParam& step);
  // The step's grid block and equation-of-state constants, kept.
  void prepare_grid(const SphStepParam& step);
  void advance(const SphStepParam& step);
  void download(const SphStepParam& step);
  // Cell numbers of the step's grid, the sort by cell, the sorted copies
  // and the cell tables.
  void sort_particles();

  uint32_t n_particles() const { return n_particles_; }
  uint32_t n_cells() const { return n_cells_; }
  bool auto_cell_table() const { return auto_cell_table_; }
  float cell_size() const { return cell_size_; }
  const float* box_min() const { return box_min_; }
  const float* box_max() const { return box_max_; }
  int32_t device() const { return device_; }
  bool shared_device() const { return shared_device_; }
  const std::string& info_path() const { return info_path_; }
  const SphKernelArrays& arrays() const { return a_; }
  const SphGridParams& grid_params() const { return grid_params_; }
  const float* eos_params() const { return eos_params_; }
  const TimingRecord& timing(int32_t k) const { return *timings_[k]; }

 private:
  void choose_device();
  void allocate();
  void upload_initial(const SphCreateParam& param);
  void write_info();
  void zero(void* array, uint64_t floats);
  // Zero fills, the interaction sums and the dissipated energy of the step.
  void momentum_phase(const SphStepParam& step, bool symplectic);
  void chain_classic(const SphStepParam& step);
  void chain_symplectic(const SphStepParam& step);
  // ALE-SPH: the rates of the current state, then its two halves.
  void ale_rates(const SphStepParam& step);
  void chain_ale(const SphStepParam& step);
  // Solid SPH: predictor, grid, artificial stress, flux, corrector, stress
  // turn and material update, step estimates.
  void chain_solid(const SphStepParam& step);
  // The water entry lab: the Renormalized Classic chain with the lab's
  // unit, its block made from the grid and set 1.
  void chain_water_entry(const SphStepParam& step);
  SphWaterEntryParams water_entry_block(const SphStepParam& step) const;

  bool two_d_ = false;
  bool water_entry_ = false;
  uint32_t n_particles_ = 0;
  int32_t n_prop_sets_ = 0;
  uint32_t n_cells_ = 0;
  int32_t dimension_ = 3;
  int32_t formulation_ = 1;
  int32_t eos_type_ = 0;
  std::string folder_;
  std::string info_path_;
  bool info_written_ = false;  // "sph.info" could be opened at creation
  bool auto_cell_table_ = false;
  bool shared_device_ = false;
  int32_t device_ = 0;
  int32_t symmetry_plane_ = 0;
  float cell_size_ = 0.0f;
  float* box_min_ = nullptr;
  float* box_max_ = nullptr;
  int32_t len_pos_ = 0, len_vel_ = 0, len_force_ = 0;
  float eos_params_[6] = {};
  SphGridParams grid_params_{};
  std::unique_ptr<TimingRecord> timings_[4];  // sort, density, momentum, integration
  CachedAllocator allocator_;
  SphKernelArrays a_;
};

// The two-dimensional fluid: the Classic chain with the fluid kernels'
// two-dimensional instances and its own momentum sums (x-y plane, density
// diffusion); a module of any other formulation uploads, bounds and
// downloads its particles but never moves them.
class Sph2D : public SphFluid {
 public:
  Sph2D(const SphCreateParam& param, const std::string& folder) : SphFluid(param, folder, true) {}
};

// The water entry lab: a basin computed with the Renormalized Classic
// formulation whatever the record's formulation, in two (x-z plane) or
// three dimensions, with absorbing layers and walls at its faces.
class SphWaterEntryLab : public SphFluid {
 public:
  SphWaterEntryLab(const SphCreateParam& param, const std::string& folder) : SphFluid(param, folder, false, true) {}
};

// The module's timing records, in the order of the table.
enum SphTiming : int32_t { sph_timing_sort = 0, sph_timing_density, sph_timing_momentum, sph_timing_integration };

// The single fluid instance, null until created.
inline SphFluid* sph_fluid_instance = nullptr;
// The single two-dimensional instance, null until created.
inline Sph2D* sph_2d_instance = nullptr;
// The single water entry lab, null until created.
inline SphWaterEntryLab* sph_water_entry_lab_instance = nullptr;
