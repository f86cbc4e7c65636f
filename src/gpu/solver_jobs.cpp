// The per-step operations of GpuSolver: element job dispatch, element
// array transfers, the nodal vectors and force gathering, the jobs of the
// conjugate-gradient, contact and particle components, and the timing
// report.
#include <cstdio>

#include "gpu/conjugate_gradient.h"
#include "gpu/contact_component.h"
#include "gpu/cuda_checks.h"
#include "gpu/device_enumeration.h"
#include "gpu/element_processing.h"
#include "gpu/kernels/vector_operations.h"
#include "gpu/kestova_solver.h"
#include "gpu/particles_component.h"
#include "gpu/tracked_memory.h"

namespace {

// Takes the start time that timer_record_stop later measures against, so each transfer method
// calls this first and stops the same slot at its end.
void start(TimerSlot& slot) { slot.start = std::chrono::steady_clock::now(); }

// Shifts a pointer from the start of a family's array to the part of one device. Null has to stay
// null: adding an offset would turn an array that is not there into a pointer that passes a null
// test.
template <typename T>
T* moved(T* pointer, int64_t entries) {
  return pointer == nullptr ? nullptr : pointer + entries;
}

}  // namespace

// ---- element job dispatch ------------------------------------------------

void GpuSolver::element_kinematics(int32_t family, const DefgradRuntimeParam& record) {
  // Object i belongs to worker i, because init_element_processing appends one object per element
  // device in worker order, even when its slice is empty. The method queues one job per device and
  // waits once all are queued, so the devices work side by side.
  const std::vector<ElementProcessing*> objects = element_processors(family);
  for (size_t i = 0; i < objects.size(); ++i) {
    ElementProcessing* object = objects[i];
    const int64_t d = object->record().first_elem;
    // Offsets are counted in elements (d) and in integration points (e). With first_elem 100 and 8
    // points per element, d is 100 and e is 800, so strain_inc moves by 4800 entries. Both are
    // 64-bit, which keeps the products from overflowing on large models.
    const int64_t e = d * object->record().ips_per_elem;
    // Each device needs its own copy, as the pointers differ per device. The job captures the copy
    // by value because it may run after this loop pass has ended.
    DefgradRuntimeParam copy = record;
    copy.fail = moved(copy.fail, d);
    copy.elem_size = moved(copy.elem_size, d);
    copy.jacobian_inv = moved(copy.jacobian_inv, dxi_width(family) * e);
    copy.volume = moved(copy.volume, e);
    copy.strain_inc = moved(copy.strain_inc, 6 * e);
    workers[i]->enqueue([object, copy] { return object->kinematics_job(copy); });
  }
  // The arrays in the record belong to the caller, so the method returns only when the element
  // workers are idle and no queued job still uses them.
  for (int64_t i = 0; i < element_gpu_count; ++i) workers[static_cast<size_t>(i)]->wait_idle();
}

// Works like element_kinematics, with the stress record cut up per device.
void GpuSolver::element_stress(int32_t family, const StressParam& record) {
  const std::vector<ElementProcessing*> objects = element_processors(family);
  for (size_t i = 0; i < objects.size(); ++i) {
    ElementProcessing* object = objects[i];
    const int64_t d = object->record().first_elem;
    const int64_t e = d * object->record().ips_per_elem;
    StressParam copy = record;
    copy.fail = moved(copy.fail, d);
    copy.stress = moved(copy.stress, 6 * e);
    copy.rotation = moved(copy.rotation, 9 * e);
    // The stiffness holds six values per element, not per integration point, so it moves by d,
    // whereas the stress moves by e. slice_element_params uses the same widths, and the two must
    // stay in step.
    copy.stiffness = moved(copy.stiffness, 6 * d);
    copy.damage = moved(copy.damage, e);
    // Damage and notice hold one entry per integration point, while fail above has one per
    // element.
    copy.notice = moved(copy.notice, e);
    workers[i]->enqueue([object, copy] { return object->stress_job(copy); });
  }
  for (int64_t i = 0; i < element_gpu_count; ++i) workers[static_cast<size_t>(i)]->wait_idle();
}

// Same pattern again for the internal forces. The wait at the end also matters to gather_forces,
// which reads each object's damping_work and the device force vectors without waiting for these
// jobs itself.
void GpuSolver::element_forces(int32_t family, const InternalForcesParam& record) {
  const std::vector<ElementProcessing*> objects = element_processors(family);
  for (size_t i = 0; i < objects.size(); ++i) {
    ElementProcessing* object = objects[i];
    // The element number is widened before the multiplication, so that the product with the points
    // per element is already formed in 64 bits.
    const int64_t e = int64_t{object->record().first_elem} * object->record().ips_per_elem;
    InternalForcesParam copy = record;
    copy.stress = moved(copy.stress, 6 * e);
    copy.strain = moved(copy.strain, 6 * e);
    copy.defgrad = moved(copy.defgrad, 9 * e);
    copy.rotation = moved(copy.rotation, 9 * e);
    copy.bulk_q = moved(copy.bulk_q, e);
    // The two bulk arrays here are stored per element: three terms and one work value. With
    // first_elem 100 they move by 300 and 100 entries, whatever the number of integration points.
    copy.bulk_terms = moved(copy.bulk_terms, 3 * int64_t{object->record().first_elem});
    copy.bulk_work = moved(copy.bulk_work, object->record().first_elem);
    workers[i]->enqueue([object, copy] { return object->forces_job(copy); });
  }
  for (int64_t i = 0; i < element_gpu_count; ++i) workers[static_cast<size_t>(i)]->wait_idle();
}

// ---- element array transfers ---------------------------------------------

void GpuSolver::get_element_data(int32_t family, int32_t kind, int32_t element, double* buffer) {
  // Finds the one device that holds the element and copies from there alone. The element number
  // counts from 1 over the whole family. A number beyond the last element matches no object, and
  // the buffer is left as it was.
  start(getset_timing->receive);
  const std::vector<ElementProcessing*> objects = element_processors(family);
  int64_t before = 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    ElementProcessing* object = objects[i];
    const int64_t count = object->record().n_elem;
    // With two objects of 100 elements each, element 101 fails the first test (100 < 100), before
    // becomes 100, and the second test (100 < 200) holds. The local number is then 101 - 100 - 1 =
    // 0, counted from 0 within that object.
    if (element - 1 < before + count) {
      const auto local = static_cast<int32_t>(element - before - 1);
      workers[i]->enqueue([object, kind, local, buffer] { return object->get_element_values(kind, local, buffer); });
      // The buffer is the caller's, so the copy has to be finished before the method returns.
      workers[i]->wait_idle();
      break;
    }
    before += count;
  }
  timer_record_stop(getset_timing->receive);
}

namespace {

// Runs one job per object on its worker and waits for them all after queueing, so the devices
// transfer at the same time. The job is copied into each queue entry.
template <typename Job>
void every_object(const std::vector<ElementProcessing*>& objects, std::vector<ThreadWorker*>& workers, Job job) {
  for (size_t i = 0; i < objects.size(); ++i) {
    ElementProcessing* object = objects[i];
    workers[i]->enqueue([object, job] { return job(object); });
  }
  for (size_t i = 0; i < objects.size(); ++i) workers[i]->wait_idle();
}

}  // namespace

// Each object receives the start of the whole host array, not a shifted pointer as in the dispatch
// methods above. Finding its own part of the array is therefore up to the object.
void GpuSolver::get_element_array(int32_t family, int32_t kind, double* host_array) {
  start(getset_timing->receive);
  every_object(element_processors(family), workers,
               [kind, host_array](ElementProcessing* o) { return o->get_array(kind, host_array); });
  timer_record_stop(getset_timing->receive);
}

// Takes a float array where get_element_array takes doubles, and calls a different method of the
// object. The waiting and timing are the same.
void GpuSolver::get_element_array_energy(int32_t family, int32_t kind, float* host_array) {
  start(getset_timing->receive);
  every_object(element_processors(family), workers,
               [kind, host_array](ElementProcessing* o) { return o->get_array_energy(kind, host_array); });
  timer_record_stop(getset_timing->receive);
}

// The host array must not change until this returns. The wait in every_object marks the point from
// which the caller may write to it again.
void GpuSolver::set_element_array(int32_t family, int32_t kind, double* host_array) {
  start(getset_timing->send);
  every_object(element_processors(family), workers,
               [kind, host_array](ElementProcessing* o) { return o->set_array(kind, host_array); });
  timer_record_stop(getset_timing->send);
}

// Float counterpart of set_element_array, also booked under the send time.
void GpuSolver::set_element_values(int32_t family, int32_t kind, float* host_array) {
  start(getset_timing->send);
  every_object(element_processors(family), workers,
               [kind, host_array](ElementProcessing* o) { return o->set_array_float(kind, host_array); });
  timer_record_stop(getset_timing->send);
}

// ---- nodal vectors and force gathering -------------------------------------

void GpuSolver::send_nodal_vector(double* coords) {
  // Brings the coordinates to the devices by one of four routes, chosen by peer access, device
  // count and the same-device option. Each degree of freedom is one double, hence 8 bytes.
  const size_t bytes = static_cast<size_t>(dof_count) * 8;
  // Registering the array comes before the timer starts, so its cost does not show up in the send
  // time.
  register_host_memory(coords, static_cast<uint64_t>(dof_count), 8, "kestova_solver", 902);
  start(getset_timing->send);
  if (peer_enabled && element_gpu_count == 2) {
    // The copies run on the calling thread, not on a worker, so the device has to be selected
    // here. The host array crosses to device 0 once, and device 1 takes its copy from there.
    select_device(workers[0]->device_id);
    check_cuda(cudaMemcpy(device_coords[0], coords, bytes, cudaMemcpyHostToDevice), "kestova_solver", __LINE__);
    check_cuda(cudaMemcpy(device_coords[1], device_coords[0], bytes, cudaMemcpyDeviceToDevice), "kestova_solver",
               __LINE__);
  } else if (peer_enabled && element_gpu_count == 4) {
    // One stream per pair of devices, (0,1) and (2,3), lets both pairs copy at once.
    cudaStream_t streams[2] = {};
    for (size_t p = 0; p < 2; ++p) {
      select_device(workers[2 * p]->device_id);
      check_cuda(cudaStreamCreate(&streams[p]), "kestova_solver", __LINE__);
      check_cuda(cudaMemcpyAsync(device_coords[2 * p], coords, bytes, cudaMemcpyHostToDevice, streams[p]),
                 "kestova_solver", __LINE__);
      // The partner's copy goes into the same stream as the upload, which makes it wait for the
      // upload. In another stream it could read coordinates that have not arrived yet.
      check_cuda(cudaMemcpyAsync(device_coords[2 * p + 1], device_coords[2 * p], bytes, cudaMemcpyDeviceToDevice,
                                 streams[p]),
                 "kestova_solver", __LINE__);
    }
    // Waiting is done in a second loop, after both pairs have started. Waiting inside the first
    // loop would make the pairs run one after the other.
    for (size_t p = 0; p < 2; ++p) {
      select_device(workers[2 * p]->device_id);
      check_cuda(cudaStreamSynchronize(streams[p]), "kestova_solver", __LINE__);
      check_cuda(cudaStreamDestroy(streams[p]), "kestova_solver", __LINE__);
    }
  } else if ((options & option_same_device) != 0) {
    // With this option each worker uploads the host array itself, with no copy between devices.
    // execute is used, so one upload ends before the next begins.
    for (size_t i = 0; i < workers.size(); ++i) {
      double* target = device_coords[i];
      workers[i]->execute([target, coords, bytes] { return cudaMemcpy(target, coords, bytes, cudaMemcpyHostToDevice); });
    }
  } else {
    // The general route uploads once to the first device and spreads the vector from there with
    // cudaMemcpyPeer, which works without peer access being enabled.
    select_device(workers[0]->device_id);
    check_cuda(cudaMemcpy(device_coords[0], coords, bytes, cudaMemcpyHostToDevice), "kestova_solver", __LINE__);
    for (size_t i = 1; i < workers.size(); ++i)
      check_cuda(cudaMemcpyPeer(device_coords[i], workers[i]->device_id, device_coords[0], workers[0]->device_id,
                                bytes),
                 "kestova_solver", __LINE__);
    // cudaMemcpyPeer can return before the data has arrived. This wait keeps the timer from
    // stopping early and makes the coordinates complete before the caller starts the next jobs.
    check_cuda(cudaDeviceSynchronize(), "kestova_solver", 960);
  }
  timer_record_stop(getset_timing->send);
}

// Zeroes the force vector of each worker's device, including devices that have no elements. Call
// it before the force jobs of a step are queued, since it wipes whatever the vectors hold.
void GpuSolver::clear_forces() {
  start(forces_timing->send);
  const size_t bytes = static_cast<size_t>(dof_count) * 8;
  for (size_t i = 0; i < workers.size(); ++i) {
    double* block = device_forces[i];
    // Nothing waits here. The clearing comes ahead of force jobs queued later on the same worker,
    // and the timer therefore covers only the queueing. All zero bytes read as 0.0 in a double.
    workers[i]->enqueue([block, bytes] { return cudaMemset(block, 0, bytes); });
  }
  timer_record_stop(forces_timing->send);
}

// Overwrites the host force array with the devices' forces, so host contributions must be added
// after this call. With peer access the sum is complete on return. Otherwise wait_and_add_forces
// has to follow to add the parts of the other devices.
void GpuSolver::gather_forces(double* forces, double* damping_total) {
  const size_t bytes = static_cast<size_t>(dof_count) * 8;
  register_host_memory(forces, static_cast<uint64_t>(dof_count), 8, "kestova_solver", 999);
  start(forces_timing->receive);
  // The damping work is added to the caller's total, which is not reset here. The values sit in
  // the host objects, so this needs no transfer.
  for (int32_t family = 1; family <= 9; ++family)
    for (ElementProcessing* object : element_processors(family))
      *damping_total += static_cast<double>(object->damping_work);
  if (peer_enabled && element_gpu_count == 2) {
    select_device(workers[0]->device_id);
    // Device 0 reads its partner's vector through the peer access enabled in setup, so only one
    // vector has to travel to the host.
    launch_vector_add(device_forces[0], device_forces[1], static_cast<uint64_t>(dof_count), nullptr);
    check_cuda(cudaMemcpy(forces, device_forces[0], bytes, cudaMemcpyDeviceToHost), "kestova_solver", __LINE__);
  } else if (peer_enabled && element_gpu_count == 4) {
    // Each pair adds its two vectors on its first device, and the add and the copy share a stream
    // to keep their order. The host then receives two vectors, not four.
    cudaStream_t streams[2] = {};
    for (size_t p = 0; p < 2; ++p) {
      select_device(workers[2 * p]->device_id);
      check_cuda(cudaStreamCreate(&streams[p]), "kestova_solver", __LINE__);
      launch_vector_add(device_forces[2 * p], device_forces[2 * p + 1], static_cast<uint64_t>(dof_count),
                        streams[p]);
      // The first pair's sum goes straight into the host array. The second needs a staging vector,
      // as both copies are under way at the same time and would overwrite each other.
      void* target = p == 0 ? static_cast<void*>(forces) : pinned_forces[1];
      check_cuda(cudaMemcpyAsync(target, device_forces[2 * p], bytes, cudaMemcpyDeviceToHost, streams[p]),
                 "kestova_solver", __LINE__);
    }
    for (size_t p = 0; p < 2; ++p) {
      select_device(workers[2 * p]->device_id);
      check_cuda(cudaStreamSynchronize(streams[p]), "kestova_solver", __LINE__);
      check_cuda(cudaStreamDestroy(streams[p]), "kestova_solver", __LINE__);
    }
    // Both streams are finished by now, so the staged sum of devices 2 and 3 can be added to that
    // of devices 0 and 1.
    const auto* second = static_cast<const double*>(pinned_forces[1]);
    for (int32_t k = 0; k < dof_count; ++k) forces[k] += second[k];
  } else {
    for (int64_t i = 0; i < element_gpu_count; ++i) {
      // Device 0 writes to the host array, and each other device to its own pinned vector. Those
      // stay unadded until wait_and_add_forces.
      void* target = i == 0 ? static_cast<void*>(forces) : pinned_forces[static_cast<size_t>(i)];
      double* source = device_forces[static_cast<size_t>(i)];
      workers[static_cast<size_t>(i)]->enqueue(
          [target, source, bytes] { return cudaMemcpy(target, source, bytes, cudaMemcpyDeviceToHost); });
    }
    // The first device's copy lands in the host array itself, which the
    // host phases before the wait add to: it must be complete before they
    // run. The other devices' copies go on while the host works.
    if (element_gpu_count > 0) workers[0]->wait_idle();
    // Marks that staged copies of this step exist. The pointer is only tested for null. The
    // additions go to the array passed to wait_and_add_forces, which should be the same one.
    pending_forces_ = forces;
  }
  timer_record_stop(forces_timing->receive);
}

void GpuSolver::wait_and_add_forces(double* forces) {
  // With peer access, gather_forces has already summed all parts, so nothing is left to wait for
  // or add.
  if (peer_enabled) return;
  start(forces_timing->receive);
  // The waiting counts as receive time and the adding below as compute time, which is why the
  // timer changes slot in between.
  for (int64_t i = 0; i < element_gpu_count; ++i) workers[static_cast<size_t>(i)]->wait_idle();
  timer_record_stop(forces_timing->receive);
  start(forces_timing->compute);
  // Only the copies of a gather of this step are added: without one the
  // staging vectors hold nothing of this step.
  if (pending_forces_ != nullptr) {
    // Starts at 1 because device 0 copied directly into the host array. Adding, not assigning,
    // keeps what the host has put into the array since the gather.
    for (int64_t i = 1; i < element_gpu_count; ++i) {
      const auto* staged = static_cast<const double*>(pinned_forces[static_cast<size_t>(i)]);
      for (int32_t k = 0; k < dof_count; ++k) forces[k] += staged[k];
    }
    // Clearing the mark stops a second call without a new gather from adding the same forces
    // twice.
    pending_forces_ = nullptr;
  }
  timer_record_stop(forces_timing->compute);
}

// ---- conjugate gradient, contact and particles ------------------------------

void GpuSolver::cg_solve(const ConjugateRuntimeParam& record) {
  // The worker is set in setup only when the component exists, so a null worker means there is
  // nothing to solve. It is one of the element workers, so this job shares its queue with the
  // element jobs of that device.
  if (conjugate_worker == nullptr) return;
  ConjugateGradient* component = conjugate_gradient;
  conjugate_worker->execute([component, record] { return component->solve(record); });
}

void GpuSolver::cg_copy(float* values) {
  if (conjugate_worker == nullptr) return;
  ConjugateGradient* component = conjugate_gradient;
  // execute returns only after the job has run, so the caller's array is needed no longer than
  // this call.
  conjugate_worker->execute([component, values] { return component->update_values(values); });
}

void GpuSolver::particles_step(const ParticlesPPCollisionParam& record) {
  if (particles_worker == nullptr) return;
  Particles* component = particles;
  // The record is captured by value, while the arrays it points to stay the caller's. Like the
  // solver above, the particles use an element worker.
  particles_worker->execute([component, record] { return component->step_job(record); });
}

void GpuSolver::contact_prepare(const ContactPreParam& record) {
  if (contact_worker == nullptr) return;
  // prepare_points runs on the calling thread, which therefore has to select the contact device
  // first.
  select_device(contact_worker->device_id);
  contact->prepare_points(record);
  Contact* component = contact;
  // The slot count to clear is taken here, before the search of this step
  // changes it.
  const int32_t slots = contact->slots_to_clear();
  // The clearing is queued without waiting, so the host can go on to the search while it runs.
  // Later jobs on this worker come after it.
  contact_worker->enqueue([component, record, slots] { return component->clear_results(record, slots); });
}

void GpuSolver::contact_search(const ContactSearchParam& record) {
  if (contact_worker == nullptr) return;
  select_device(contact_worker->device_id);
  // Also runs on the calling thread and not through the queue, so the clearing job from
  // contact_prepare may still be running alongside.
  contact->search(record);
}

void GpuSolver::contact_forces(int32_t* a, int32_t* b, int32_t* c, float* d) {
  if (contact_worker == nullptr) return;
  Contact* component = contact;
  // Going through the contact worker's queue places this after the clearing job, and execute holds
  // the caller until the four host arrays are done with.
  contact_worker->execute([component, a, b, c, d] { return component->update_polygons(a, b, c, d); });
}

// Between the contact jobs of a step, on the host thread: the clearing job
// does not read what it changes.
void GpuSolver::contact_forget_gaps() {
  if (contact_worker == nullptr) return;
  contact->forget_gaps();
}

void GpuSolver::contact_sync() {
  if (contact_worker == nullptr) return;
  // Lets the queued contact jobs finish before the component's own sync runs on the worker thread.
  contact_worker->wait_idle();
  Contact* component = contact;
  contact_worker->execute([component] { return component->sync(); });
}

// ---- timing report -----------------------------------------------------------

float GpuSolver::print_timing() {
  // Appends the report to the log and returns the total time. If the log cannot be opened, the
  // report is skipped and 0 is returned, so a result of 0 need not mean that no time was spent.
  std::FILE* file = std::fopen(log_path.c_str(), "a");
  if (file == nullptr) return 0.0f;
  std::fprintf(file, "\n[ GPU TIMING INFO ]\n\n");
  const char* dashes = "  --------------------------------------------------------------------\n";
  std::fputs(dashes, file);
  std::fputs("  MODULE                     TOTAL     COMPUTE        SEND     RECEIVE\n", file);
  std::fputs(dashes, file);
  // Adds the three parts of a timing record to give the TOTAL column.
  auto row_total = [](const TimingRecord* r) { return r->totals[0] + r->totals[1] + r->totals[2]; };
  float element_total = 0.0f;
  for (int32_t slot = 0; slot < 9; ++slot) {
    // Families without a prototype were not set up and have no objects to add. The sum covers the
    // objects of all devices, so work done side by side counts once per device.
    if (family_prototypes[static_cast<size_t>(slot)] == nullptr) continue;
    for (const ElementProcessing* object : family_objects[static_cast<size_t>(slot)])
      element_total += object->timing_total();
  }
  const float general = row_total(forces_timing) + row_total(getset_timing);
  std::fprintf(file, "  %-22s%10.3f\n", "General", static_cast<double>(general));
  // Flushing pushes the buffered rows out before the timers write their own lines, which could
  // otherwise land in the log ahead of the row they belong to.
  std::fflush(file);
  getset_timing->write("get/set");
  forces_timing->write("forces");
  std::fflush(file);
  // Without element time the whole section is left out, including the lines of the single objects.
  if (element_total != 0.0f) {
    std::fprintf(file, "  %-22s%10.3f\n", "Element processing", static_cast<double>(element_total));
    std::fflush(file);
    for (int32_t slot = 0; slot < 9; ++slot) {
      if (family_prototypes[static_cast<size_t>(slot)] == nullptr) continue;
      for (const ElementProcessing* object : family_objects[static_cast<size_t>(slot)]) object->print_timing();
    }
    std::fflush(stdout);
  }
  float contact_total = 0.0f;
  // Contact, particles and time integration may each be absent. Their totals then stay 0 and their
  // rows are not printed.
  if (contact != nullptr) {
    contact_total = contact->total_time();
    std::fprintf(file, "  %-22s%10.3f\n", "Contact", static_cast<double>(contact_total));
    std::fflush(file);
    contact->print_timing((options & option_contact_ascii) != 0);
  }
  float particles_total = 0.0f;
  if (particles != nullptr) {
    particles_total = particles->total_time();
    std::fprintf(file, "  %-22s%10.3f\n", "Particles", static_cast<double>(particles_total));
    std::fflush(file);
    particles->print_timing();
  }
  float cg_total = 0.0f;
  if (conjugate_gradient != nullptr) {
    cg_total = row_total(&conjugate_gradient->timing);
    std::fprintf(file, "  %-22s%10.3f\n", "Time integration", static_cast<double>(cg_total));
    std::fflush(file);
    conjugate_gradient->timing.write("sms");
  }
  // The total is the sum of the module times, not elapsed time, so modules that ran at the same
  // moment are both counted in full.
  const float total = general + element_total + cg_total + particles_total + contact_total;
  std::fprintf(file, "  %-22s%10.3f\n\n", "Total time", static_cast<double>(total));
  std::fclose(file);
  return total;
}
