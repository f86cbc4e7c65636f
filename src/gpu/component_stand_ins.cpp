// The stand-ins of the GPU components still without device code (contact,
// particles; see their headers).
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gpu/component_journal.h"
#include "gpu/contact_component.h"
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

}  // namespace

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
