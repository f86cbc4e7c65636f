// GpuSolver: construction, component creation, the log flush and the
// shutdown.
#include "gpu/kestova_solver.h"

#include <cstdio>
#include <cstring>

#include "gpu/conjugate_gradient.h"
#include "gpu/contact_component.h"
#include "gpu/cuda_checks.h"
#include "gpu/device_enumeration.h"
#include "gpu/element_processing.h"
#include "gpu/management_library.h"
#include "gpu/particles_component.h"

// Position in the GPU family order, which indexes family_prototypes and family_objects. Code 7,
// for example, stands third in family_order and gives slot 2, while code 3 gives slot 3. Callers
// must test for -1 before they index with the result.
int32_t family_slot(int32_t family) {
  for (int32_t k = 0; k < 9; ++k)
    if (family_order[k] == family) return k;
  return -1;
}

// The table must hold 50 consecutive integers, because the whole 5 by 10 device_table is copied
// from it. The folder must already end in a separator, since gpu.info is appended to it directly.
GpuSolver::GpuSolver(int32_t node_count, int32_t requested_gpu_count, const int32_t* table,
                     int32_t requested, int32_t priority_setting, int32_t option_bits, int32_t beta_setting,
                     int32_t log_switch, const std::string& version, const std::string& folder)
    : gpu_count(requested_gpu_count), element_gpu_count(requested_gpu_count), dof_count(3 * node_count),
      requested_device(requested), priority(priority_setting), options(option_bits), setting(beta_setting),
      log_enabled(log_switch == 1), version_text(version), output_folder(folder), log_path(folder + "gpu.info") {
  // The log file is emptied for every nonzero switch, while log_enabled, which lets flush_log
  // write, needs the value 1 exactly.
  gpu_log_path = log_path;
  if ((options & option_sync_checks) != 0) gpu_sync_checks = true;
  if (log_switch != 0) {
    if (std::FILE* file = std::fopen(log_path.c_str(), "w")) std::fclose(file);
  }
  capable_device_count = count_capable_devices("kestova_solver", 53);
  std::memcpy(device_table, table, sizeof device_table);
  getset_timing = new TimingRecord(log_path);
  forces_timing = new TimingRecord(log_path);
}

GpuSolver::~GpuSolver() {
  delete getset_timing;
  delete forces_timing;
}

// Replaces the prototype of the family; the per-device objects in family_objects are not touched
// here. A code without a slot creates nothing but still raises component_count, which therefore
// counts calls and not live objects.
void GpuSolver::create_element_processing(int32_t family, const ElemProcessInitParam& record) {
  const int32_t slot = family_slot(family);
  if (slot >= 0) {
    delete family_prototypes[static_cast<size_t>(slot)];
    family_prototypes[static_cast<size_t>(slot)] = new ElementProcessing(
        family, 1, record, ElementSolverRecord{nullptr, nullptr, getset_timing, options, setting}, log_path);
  }
  ++component_count;
}

void GpuSolver::create_conjugate_gradient(const ConjugateInitParam& record) {
  delete conjugate_gradient;
  conjugate_gradient = new ConjugateGradient(record, options, setting, log_path);
  ++component_count;
}

void GpuSolver::create_particles(const ParticlesInitParam& record) {
  delete particles;
  particles = new Particles(record, options, setting, log_path);
  ++component_count;
}

// Unlike the other components, Contact gets the setting reduced to a flag, and the log switch
// instead of the option bits.
void GpuSolver::create_contact(const ContactInitParam& record) {
  delete contact;
  contact = new Contact(record, options, setting != 0, log_enabled, log_path);
  ++component_count;
}

// With the log off, the text stays in the buffer. With it on, the buffer is emptied after the
// attempt, even when the file could not be opened, and an empty buffer adds no blank line.
void GpuSolver::flush_log() {
  const std::string text = log.str();
  if (!log_enabled || text.empty()) return;
  if (std::FILE* file = std::fopen(log_path.c_str(), "a")) {
    std::fprintf(file, "%s\n", text.c_str());
    std::fclose(file);
  }
  log.str("");
}

// Returns a copy of the pointer list; the objects stay owned by the solver and are deleted in
// shutdown, so the list must not be used after that. Without a prototype the result is empty.
std::vector<ElementProcessing*> GpuSolver::element_processors(int32_t family) const {
  const int32_t slot = family_slot(family);
  if (slot < 0 || family_prototypes[static_cast<size_t>(slot)] == nullptr) return {};
  return family_objects[static_cast<size_t>(slot)];
}

int32_t GpuSolver::find_device_plan(int32_t device_id) const {
  for (size_t k = 0; k < device_plans.size(); ++k)
    if (device_plans[k].device_id == device_id) return static_cast<int32_t>(k);
  return -1;
}

// Runs on the calling thread, not through the worker. The one-byte pinned allocation has no use of
// its own: CUDA sets up a device's context lazily, and this call brings that cost and any failure
// forward to here.
void GpuSolver::init_device_context(int32_t worker_index) {
  select_device(workers[static_cast<size_t>(worker_index)]->device_id);
  void* block = nullptr;
  check_cuda(cudaMallocHost(&block, 1), "kestova_solver", __LINE__);
  check_cuda(cudaFreeHost(block), "kestova_solver", __LINE__);
}

// The order matters: device memory and component resources are released through the workers first,
// then the host objects are deleted, and the devices are reset last, because a reset destroys
// every allocation the process still has on them.
void GpuSolver::shutdown() {
  if (nvml_loaded)
    for (int32_t bus : boosted_ids) nvml_set_max_clocks(bus, false);
  // The timing is printed while the two records still exist. They are set to null afterwards so
  // that the destructor's deletes do nothing.
  if (log_enabled) print_timing();
  delete getset_timing;
  delete forces_timing;
  getset_timing = forces_timing = nullptr;
  if (dof_count > 0) {
    // Entry i of each list belongs to workers[i], so the block is freed by that worker. The
    // pointer is captured by value, independent of the list that is cleared below.
    for (size_t i = 0; i < device_coords.size() && i < workers.size(); ++i) {
      double* block = device_coords[i];
      workers[i]->execute([block] { return cudaFree(block); });
    }
    for (size_t i = 0; i < device_forces.size() && i < workers.size(); ++i) {
      double* block = device_forces[i];
      workers[i]->execute([block] { return cudaFree(block); });
    }
    for (size_t i = 0; i < pinned_forces.size() && i < workers.size(); ++i) {
      void* block = pinned_forces[i];
      workers[i]->execute([block] { return cudaFreeHost(block); });
    }
  }
  device_coords.clear();
  device_forces.clear();
  pinned_forces.clear();
  for (std::vector<ElementProcessing*>& objects : family_objects)
    for (size_t i = 0; i < objects.size() && i < workers.size(); ++i) {
      ElementProcessing* object = objects[i];
      workers[i]->execute([object] { return object->release_job(); });
    }
  // A component is released only when both it and its worker exist; one that was created but never
  // given a worker goes straight to the delete below.
  if (conjugate_worker != nullptr && conjugate_gradient != nullptr)
    conjugate_worker->execute([this] { return conjugate_gradient->release_job(); });
  if (particles_worker != nullptr && particles != nullptr)
    particles_worker->execute([this] { return particles->release_job(); });
  if (contact_worker != nullptr && contact != nullptr)
    contact_worker->execute([this] { return contact->release(); });
  delete contact;
  delete conjugate_gradient;
  delete particles;
  contact = nullptr;
  conjugate_gradient = nullptr;
  particles = nullptr;
  for (ElementProcessing*& prototype : family_prototypes) {
    delete prototype;
    prototype = nullptr;
  }
  for (std::vector<ElementProcessing*>& objects : family_objects) {
    for (ElementProcessing* object : objects) delete object;
    objects.clear();
  }
  for (ThreadWorker* worker : workers) worker->execute([] { return cudaDeviceReset(); });
  log.str("");
}
