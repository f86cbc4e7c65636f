// The stand-ins of the GPU components still without device code (element
// processing, contact, particles; see their headers).
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gpu/component_journal.h"
#include "gpu/contact_component.h"
#include "gpu/element_processing.h"
#include "gpu/particles_component.h"
#include "gpu/tracked_memory.h"

namespace {

// Plans (counting) or allocates `bytes` of device memory under `file`.
void* stand_in_block(bool counting, uint64_t bytes, const char* file, int32_t line) {
  if (!counting) return tracked_cuda_malloc(bytes == 0 ? 1 : bytes, 1, file, line);
  const bool mode = gpu_memory_counting_mode;
  gpu_memory_counting_mode = true;
  tracked_cuda_malloc(bytes == 0 ? 1 : bytes, 1, file, line);
  gpu_memory_counting_mode = mode;
  return nullptr;
}

void release_block(void*& block, const char* file, int32_t line) {
  if (block != nullptr) tracked_cuda_free(block, file, line);
  block = nullptr;
}

std::string family_label(int32_t family) { return "family " + std::to_string(family); }

}  // namespace

// ---- element processing ----------------------------------------------------

ElementProcessing::ElementProcessing(int32_t family, int32_t device_count, const ElemProcessInitParam& record,
                                     const ElementSolverRecord& solver, const std::string& log_path)
    : family_(family), device_count_(device_count), record_(record), solver_(solver), log_path_(log_path),
      strains_timing_(log_path), stress_timing_(log_path), forces_timing_(log_path) {
  plan_.device_id = -1;
}

ElementProcessing::~ElementProcessing() { journal(family_label(family_) + " element object deleted"); }

void ElementProcessing::allocate(bool counting) {
  // Forty doubles a point and the node numbers of each element.
  const uint64_t elements = static_cast<uint64_t>(record_.n_elem > 0 ? record_.n_elem : 0);
  const uint64_t bytes = elements * static_cast<uint64_t>(record_.ips_per_elem) * 320 +
                         elements * static_cast<uint64_t>(record_.nodes_per_elem) * 4;
  void* block = stand_in_block(counting, bytes, "element_processing", __LINE__);
  if (!counting) device_block_ = block;
}

cudaError_t ElementProcessing::set_plan(DevicePlan plan) {
  plan_ = plan;
  return cudaSuccess;
}

cudaError_t ElementProcessing::build_material_groups(ElemProcessInitParam slice) {
  record_ = slice;
  return cudaSuccess;
}

cudaError_t ElementProcessing::allocate_job() {
  allocate(false);
  return cudaSuccess;
}

cudaError_t ElementProcessing::upload_model() {
  journal(family_label(family_) + " upload on device " + std::to_string(plan_.device_id) + ": elements " +
          std::to_string(record_.first_elem) + " + " + std::to_string(record_.n_elem));
  return cudaSuccess;
}

cudaError_t ElementProcessing::release_job() {
  release_block(device_block_, "element_processing", __LINE__);
  journal(family_label(family_) + " release on device " + std::to_string(plan_.device_id));
  return cudaSuccess;
}

cudaError_t ElementProcessing::kinematics_job(DefgradRuntimeParam record) {
  last_kinematics = record;
  return cudaSuccess;
}

cudaError_t ElementProcessing::stress_job(StressParam record) {
  last_stress = record;
  return cudaSuccess;
}

cudaError_t ElementProcessing::forces_job(InternalForcesParam record) {
  last_forces = record;
  damping_work = 0.5f * static_cast<float>(record_.n_elem);
  if (record_.n_elem <= 0 || solver_.forces == nullptr || record_.node == nullptr) return cudaSuccess;
  const size_t dofs = 3 * static_cast<size_t>(record_.n_nodes);
  std::vector<double> forces(dofs);
  cudaError_t code = cudaMemcpy(forces.data(), solver_.forces, dofs * 8, cudaMemcpyDeviceToHost);
  if (code != cudaSuccess) return code;
  for (int32_t e = 0; e < record_.n_elem; ++e) {
    const double number = record_.first_elem + e + 1;
    for (int32_t k = 0; k < record_.nodes_per_elem; ++k) {
      const int32_t node = record_.node[static_cast<int64_t>(e) * record_.nodes_per_elem + k];
      for (int32_t c = 0; c < 3; ++c) forces[3 * static_cast<size_t>(node - 1) + c] += number * (c + 1);
    }
  }
  return cudaMemcpy(solver_.forces, forces.data(), dofs * 8, cudaMemcpyHostToDevice);
}

cudaError_t ElementProcessing::get_element_values(int32_t kind, int32_t local_element, double* buffer) {
  journal(family_label(family_) + " value kind " + std::to_string(kind) + " from device " +
          std::to_string(plan_.device_id) + " at " + std::to_string(local_element));
  buffer[0] = record_.first_elem + local_element + 1;
  return cudaSuccess;
}

cudaError_t ElementProcessing::get_array(int32_t kind, double*) {
  journal(family_label(family_) + " get kind " + std::to_string(kind) + " on device " +
          std::to_string(plan_.device_id));
  return cudaSuccess;
}

cudaError_t ElementProcessing::get_array_energy(int32_t kind, float*) {
  journal(family_label(family_) + " get energy kind " + std::to_string(kind) + " on device " +
          std::to_string(plan_.device_id));
  return cudaSuccess;
}

cudaError_t ElementProcessing::set_array(int32_t kind, double* host_array) {
  last_set_array = host_array;
  journal(family_label(family_) + " set kind " + std::to_string(kind) + " on device " +
          std::to_string(plan_.device_id));
  return cudaSuccess;
}

cudaError_t ElementProcessing::set_array_float(int32_t kind, float*) {
  journal(family_label(family_) + " set values kind " + std::to_string(kind) + " on device " +
          std::to_string(plan_.device_id));
  return cudaSuccess;
}

void ElementProcessing::print_timing() const {
  strains_timing_.write("strains");
  stress_timing_.write("stress");
  forces_timing_.write("forces");
}

float ElementProcessing::timing_total() const {
  float total = 0.0f;
  for (const TimingRecord* r : {&strains_timing_, &stress_timing_, &forces_timing_})
    total += r->totals[0] + r->totals[1] + r->totals[2];
  return total;
}

// ---- contact -----------------------------------------------------------------

Contact::Contact(const ContactInitParam& record, int32_t, bool, bool, const std::string& log_path)
    : setup_timing(log_path), group_timing(log_path), sort_timing(log_path), broad_timing(log_path),
      fine_timing(log_path), ascii_timing(log_path), record_(record) {}

Contact::~Contact() { journal("contact statistics"); }

void Contact::allocate(bool counting) {
  // A few values per contact face (the third value of the record).
  const uint64_t faces = static_cast<uint64_t>(record_.values[2] > 0 ? record_.values[2] : 0);
  void* block = stand_in_block(counting, faces * 64, "contact", __LINE__);
  if (!counting) device_block_ = block;
}

cudaError_t Contact::setup_job() {
  allocate(false);
  journal("contact set-up");
  return cudaSuccess;
}

cudaError_t Contact::plan_job(DevicePlan plan) {
  plan_ = plan;
  journal("contact plan: device " + std::to_string(plan.device_id));
  return cudaSuccess;
}

cudaError_t Contact::coords_job(double* device_coords) {
  coords_ = device_coords;
  journal("contact coordinates");
  return cudaSuccess;
}

void Contact::prepare_points(ContactPreParam) { journal("contact prepare points"); }

cudaError_t Contact::prepare_job(ContactPreParam) {
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  journal("contact prepare job");
  return cudaSuccess;
}

void Contact::search(ContactSearchParam record) {
  journal("contact search " + std::to_string(record.value));
}

cudaError_t Contact::sync_job() {
  journal("contact sync job");
  return cudaSuccess;
}

cudaError_t Contact::forces_job(int32_t*, int32_t*, int32_t*, float*) {
  journal("contact forces");
  return cudaSuccess;
}

cudaError_t Contact::release_job() {
  release_block(device_block_, "contact", __LINE__);
  journal("contact release");
  return cudaSuccess;
}

float Contact::total_time() const {
  float total = 0.0f;
  for (const TimingRecord* r : {&setup_timing, &sort_timing, &broad_timing, &fine_timing, &ascii_timing})
    total += r->totals[0] + r->totals[1] + r->totals[2];
  return total;
}

void Contact::print_timing(bool ascii) const {
  setup_timing.write("setup");
  group_timing.write("group");
  sort_timing.write("sort");
  broad_timing.write("broad");
  fine_timing.write("fine");
  if (ascii) ascii_timing.write("ascii");
}

// ---- particles ---------------------------------------------------------------

Particles::Particles(const ParticlesInitParam& record, int32_t, int32_t, const std::string&) : record_(record) {}

Particles::~Particles() { journal("particles deleted"); }

void Particles::allocate(bool counting) {
  const uint64_t count = static_cast<uint64_t>(record_.values[0] > 0 ? record_.values[0] : 0);
  void* block = stand_in_block(counting, count * 128, "particles", __LINE__);
  if (!counting) device_block_ = block;
}

cudaError_t Particles::setup_job() {
  allocate(false);
  journal("particles set-up");
  return cudaSuccess;
}

cudaError_t Particles::plan_job(DevicePlan plan) {
  plan_ = plan;
  journal("particles plan: device " + std::to_string(plan.device_id));
  return cudaSuccess;
}

cudaError_t Particles::second_setup_job() {
  journal("particles second set-up");
  return cudaSuccess;
}

cudaError_t Particles::step_job(ParticlesPPCollisionParam) {
  journal("particles step");
  return cudaSuccess;
}

cudaError_t Particles::release_job() {
  release_block(device_block_, "particles", __LINE__);
  journal("particles release");
  return cudaSuccess;
}
