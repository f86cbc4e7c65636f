// GpuSolver::setup: the memory plan, its check against the free device
// memory, the nodal vectors, the placement of the components and the
// division of every element family among the element devices.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>

#include "gpu/conjugate_gradient.h"
#include "gpu/contact_component.h"
#include "gpu/cuda_checks.h"
#include "gpu/device_enumeration.h"
#include "gpu/element_processing.h"
#include "gpu/kestova_solver.h"
#include "gpu/management_library.h"
#include "gpu/particles_component.h"
#include "gpu/tracked_memory.h"
#include "state/run_control.h"

namespace {

// " 0, 1" or " 0 (50%), 1 (50%)": the device ids in ascending order.
std::string device_list(std::vector<int32_t> ids, const std::vector<float>& percent) {
  // Sorts positions instead of the ids themselves, so each percentage stays with its device. Ids
  // {1, 0} with {60, 40} give the order {1, 0} and the text " 0 (40%), 1 (60%)". The second
  // argument needs an entry for each id.
  std::vector<size_t> order(ids.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ids[a] < ids[b]; });
  std::ostringstream text;
  for (size_t k = 0; k < order.size(); ++k) {
    if (k > 0) text << ",";
    text << " " << ids[order[k]];
    // A single device gets no percentage. Shares are rounded to whole numbers, so three even parts
    // show as 33% each and need not add up to 100.
    if (ids.size() > 1) text << " (" << std::fixed << std::setprecision(0) << percent[order[k]] << "%)";
  }
  return text.str();
}

}  // namespace

// Cuts elements b to b + c - 1 out of a family's record by shifting its pointers. No data is
// copied, so the slice is valid only as long as the arrays of the full record.
ElemProcessInitParam slice_element_params(const ElemProcessInitParam& record, int32_t family, int32_t b,
                                          int32_t c) {
  ElemProcessInitParam slice = record;
  const int32_t E = record.n_elem;
  // Trims a slice that runs past the end: with 100 elements, b = 95 and c = 10, c becomes 5. A
  // start at or beyond the end gives 0, not a negative count.
  if (b + c > E) c = std::max(0, E - b);
  // First integration point of the slice. Arrays stored per point move by multiples of q, arrays
  // stored per element by multiples of b.
  const int64_t q = int64_t{b} * record.ips_per_elem;
  const int64_t w = dxi_width(family);
  // Arrays the family does not have are null and stay null, so a later null test still works.
  auto move = [](auto*& pointer, int64_t entries) {
    if (pointer != nullptr) pointer += entries;
  };
  move(slice.node, int64_t{b} * record.nodes_per_elem);
  move(slice.dxi_dy, w * q);
  move(slice.ini_fmat, 9 * q);
  move(slice.uinv, 6 * q);
  move(slice.umat, 6 * q);
  move(slice.stress, 6 * q);
  move(slice.inivol, q);
  move(slice.size_sf, int64_t{size_sf_width(family)} * b);
  move(slice.stiffness, 6 * int64_t{b});
  move(slice.damp_data, 2 * int64_t{b});
  move(slice.damp_stress, 6 * q);
  move(slice.pid, b);
  move(slice.lochis, b);
  move(slice.strain, 6 * q);
  move(slice.esize, b);
  if (b < E) {
    // The entries of lochis are history positions counted from 1. With lochis {1, 11, 31} and
    // history length 50, b = 1 moves the history by 10. One element then owns 31 - 11 = 20 values,
    // and two elements own 50 - 11 + 1 = 40.
    const int32_t start = record.lochis[b];
    // The start is read from the full record, because slice.lochis has already been shifted. Its
    // entries still hold positions in the whole family's history, not in the slice's.
    move(slice.history, int64_t{start} - 1);
    slice.history_length =
        b + c == E ? record.history_length - start + 1 : record.lochis[b + c] - start;
  } else {
    // A slice at the family's end has no elements and needs no history:
    // the history stays at the family's start, with length 0.
    slice.history_length = 0;
  }
  slice.n_elem = c;
  // The dispatch methods compute their offsets into the host arrays from first_elem, so it has to
  // match the shift applied here.
  slice.first_elem = b;
  return slice;
}

// Estimates the nodal vectors in MB, rounding each up to whole 2 MB blocks. For 300000 degrees of
// freedom, 2400000 bytes need 2 blocks, which gives 8 MB per device. That matches the two device
// vectors made in allocate_nodal_vectors; the pinned host vector is not counted.
uint64_t GpuSolver::memory_estimate_mb() const {
  if (component_count == 0) return 0;
  constexpr uint64_t block = 2097152;
  const uint64_t c = (8 * static_cast<uint64_t>(dof_count) + block - 1) / block;
  return 4 * c * static_cast<uint64_t>(gpu_count);
}

// Turns the user's device choice for a component into an index into device_plans. An entry of -1
// means no choice and gives the fallback.
int64_t GpuSolver::group_device_index(int32_t group, int64_t fallback, const char* component) const {
  const int32_t id = device_table[group][0];
  if (id == -1) return fallback;
  const int32_t index = find_device_plan(id);
  // A requested device that is not in use ends the run, so the component is not quietly moved
  // elsewhere.
  if (index < 0) {
    std::fprintf(stderr, " Error: GPU device %d asked for the %s (*GPU_ADVANCED) is not among the devices in use.\n",
                 id, component);
    std::fflush(stderr);
    exit_program(1);
  }
  return index;
}

// Picks a device for a component: the user's choice if there is one, otherwise the last device if
// its free memory suffices, otherwise the first of the leading count devices with room.
int64_t GpuSolver::place_component(int32_t group, uint64_t megabytes, int64_t count, bool skip_default,
                                   const char* component) const {
  if (device_table[group][0] != -1) return group_device_index(group, 0, component);
  const int64_t chosen = gpu_count - 1;
  const DevicePlan& plan = device_plans[static_cast<size_t>(chosen)];
  if (megabytes <= device_memory_info(plan.device_id, plan.pci_bus_id)) return chosen;
  for (int64_t k = 0; k < count; ++k) {
    // The last device was already found too small, so callers may leave it out of the search. The
    // contact search keeps it in and reads its free memory again.
    if (skip_default && k == chosen) continue;
    const DevicePlan& other = device_plans[static_cast<size_t>(k)];
    if (device_memory_info(other.device_id, other.pci_bus_id) > megabytes) return k;
  }
  // If no device has enough room, the last one is still returned. A valid index is therefore no
  // promise that the component fits.
  return chosen;
}

// Gives each worker a pinned host vector and two device vectors. They are appended in worker
// order, and the rest of the solver relies on entry i belonging to worker i.
void GpuSolver::allocate_nodal_vectors() {
  const size_t bytes = static_cast<size_t>(dof_count) * 8;
  for (ThreadWorker* worker : workers) {
    void* pinned = nullptr;
    void* coords = nullptr;
    void* forces = nullptr;
    worker->source_file = "kestova_solver";
    worker->source_line = 593;
    // The job writes to local variables by reference, which works only because execute waits for
    // it. With enqueue, the loop pass could end before the pointer is written.
    worker->execute([&] { return cudaMallocHost(&pinned, bytes); });
    worker->source_line = 595;
    worker->execute([&] { return cudaMalloc(&coords, bytes); });
    worker->source_line = 597;
    worker->execute([&] { return cudaMalloc(&forces, bytes); });
    pinned_forces.push_back(pinned);
    device_coords.push_back(static_cast<double*>(coords));
    device_forces.push_back(static_cast<double*>(forces));
  }
}

// Gives the coordinates a defined start value before the components receive pointers to them. The
// first send_nodal_vector replaces the zeros.
void GpuSolver::zero_device_coords() {
  getset_timing->compute.start = std::chrono::steady_clock::now();
  const size_t bytes = static_cast<size_t>(dof_count) * 8;
  for (size_t i = 0; i < workers.size(); ++i) {
    double* block = device_coords[i];
    workers[i]->execute([block, bytes] { return cudaMemset(block, 0, bytes); });
  }
  timer_record_stop(getset_timing->compute);
}

// Divides one family among the first n devices and builds an object for each. The slices follow
// one another without gaps, and together they cover the whole family.
void GpuSolver::init_element_processing(int32_t family, const std::vector<float>& shares,
                                        const ElemProcessInitParam& record, std::vector<ElementProcessing*>& objects) {
  const int32_t n = static_cast<int32_t>(shares.size());
  int32_t first = 0;
  for (int32_t j = 0; j < n; ++j) {
    // A family with no more elements than devices goes to the first device whole: with 3 elements
    // on 4 devices the counts are 3, 0, 0, 0. Otherwise the share is rounded to the nearest whole
    // number.
    int32_t count = record.n_elem <= n
                        ? record.n_elem
                        : static_cast<int32_t>(std::floor(record.n_elem * static_cast<double>(shares[j]) + 0.5));
    // Rounding up several times could hand out more elements than exist, so the count is limited
    // to what is left.
    count = std::min(count, record.n_elem - first);
    // The last device takes the remainder, which absorbs rounding and shares that do not add up to
    // 1. Ten elements in three even shares give 3, 3 and 4.
    if (j == n - 1) count = record.n_elem - first;
    const ElemProcessInitParam slice = slice_element_params(record, family, first, count);
    // The object is created even for an empty slice, so that object j keeps matching worker j. It
    // gets device j's own coordinate and force vectors.
    auto* object = new ElementProcessing(
        family, n, slice,
        ElementSolverRecord{device_coords[static_cast<size_t>(j)], device_forces[static_cast<size_t>(j)],
                            getset_timing, options, setting},
        log_path);
    ThreadWorker* worker = workers[static_cast<size_t>(j)];
    const DevicePlan plan = device_plans[static_cast<size_t>(j)];
    // Plan, material groups and allocation run one after another, each finished before the next.
    // Only the upload is queued without waiting, so the devices can upload at the same time.
    worker->execute([object, plan] { return object->set_plan(plan); });
    worker->execute([object, slice] { return object->build_material_groups(slice); });
    worker->execute([object] { return object->allocate_job(); });
    worker->enqueue([object] { return object->upload_model(); });
    first += count;
    objects.push_back(object);
  }
  // The uploads must be complete before setup goes on, as the caller moves straight to the next
  // family.
  for (int32_t j = 0; j < n; ++j) workers[static_cast<size_t>(j)]->wait_idle();
}

// Counts the memory first, checks it against the devices, and only then allocates. The other
// components are placed before the elements are divided, so that the division works with the
// memory they leave free.
void GpuSolver::setup() {
  select_devices(requested_device, priority);

  // The memory plan: every component's allocation, counted.
  uint64_t element_mb = 0, contact_mb = 0, sms_mb = 0, particles_mb = 0;
  bool any_elements = false;
  // While this flag is set, the allocate calls only add up sizes. It has to be off again before
  // the real allocations further down.
  gpu_memory_counting_mode = true;
  for (int32_t slot = 0; slot < 9; ++slot) {
    ElementProcessing* prototype = family_prototypes[static_cast<size_t>(slot)];
    if (prototype == nullptr) continue;
    prototype->allocate(true);
    // The module's tally is read right after each prototype's counting pass and added to the
    // element total.
    element_mb += static_cast<uint64_t>(tracked_memory_mb("element_processing"));
    if (prototype->record().n_elem > 0) any_elements = true;
  }
  // Small models can round down to 0 MB. At least 1 MB is needed here, because the element
  // division below is skipped when the estimate is 0.
  if (element_mb == 0 && any_elements) element_mb = 1;
  const uint64_t general_mb = memory_estimate_mb();
  if (particles != nullptr) {
    particles->allocate(true);
    particles_mb = static_cast<uint64_t>(tracked_memory_mb("particles"));
  }
  if (conjugate_gradient != nullptr) {
    conjugate_gradient->allocate(true);
    sms_mb = static_cast<uint64_t>(tracked_memory_mb("conjugate_gradient"));
  }
  if (contact != nullptr) {
    contact->allocate(true);
    contact_mb = static_cast<uint64_t>(tracked_memory_mb("contact"));
  }
  gpu_memory_counting_mode = false;
  const uint64_t total_mb =
      static_cast<uint64_t>(process_memory_mb) + contact_mb + particles_mb + sms_mb + element_mb + general_mb;

  // The free memory of the devices in use.
  uint64_t free_sum = 0;
  for (int64_t k = 0; k < gpu_count; ++k) {
    const DevicePlan& plan = device_plans[static_cast<size_t>(k)];
    // Free memory is summed over all devices in use. A model that passes may still have a
    // component too large for one device, which place_component and the element division deal with
    // separately.
    free_sum += device_memory_info(plan.device_id, plan.pci_bus_id);
  }
  if (total_mb > free_sum && log_enabled) {
    if (std::FILE* file = std::fopen(log_path.c_str(), "a")) {
      std::fprintf(file, "[ MEMORY ALLOCATION ERROR ]\n\n");
      std::fprintf(file, "  The total amount of required GPU memory exceeds the available memory\n");
      std::fprintf(file, "  for the specific device. If the reported available memory is larger\n");
      std::fprintf(file, "  than the required, but the error still persists, one of the following\n");
      std::fprintf(file, "  reasons might explain the problem:\n\n");
      std::fprintf(file, "  - Another process might have claimed some memory while this simulation was still initializing.\n");
      std::fprintf(file, "  - The reported amount of required memory (below) is an approximation and not 100%% accurate.\n");
      std::fprintf(file, "  - For TCC-enabled multi-GPU systems, the solver reserves some memory (%d MB) for each device.\n",
                   static_cast<int>(tcc_reserve_mb));
      std::fprintf(file, "    This is due to prevent the CUDA context from failing when starting additional simulations.\n\n");
      std::fprintf(file, "  Required GPU memory:\n");
      // Leaves out modules that need no memory, so the table shows only what this model uses.
      auto row = [file](const char* label, uint64_t value) {
        if (value != 0) std::fprintf(file, "    %-24s%5d MB\n", label, static_cast<int>(value));
      };
      row("CUDA context:", static_cast<uint64_t>(process_memory_mb));
      row("General:", general_mb);
      row("Element processing:", element_mb);
      row("Contact:", contact_mb);
      row("Selective mass scaling:", sms_mb);
      row("Particles:", particles_mb);
      std::fprintf(file, "    %-24s%5d MB\n", "Total:", static_cast<int>(total_mb));
      std::fclose(file);
    }
    std::fprintf(stderr, " GPU memory allocation error. Please check gpu.info for information.");
    std::fflush(stderr);
    exit_program(1);
  }

  allocate_nodal_vectors();
  zero_device_coords();

  std::vector<int32_t> element_ids;
  // Lists the element devices as they stand before the division below, which may reduce their
  // number.
  for (int64_t k = 0; k < element_gpu_count && k < gpu_count; ++k)
    element_ids.push_back(device_plans[static_cast<size_t>(k)].device_id);
  // The context and general lines show even percentages. The empty case is caught first to avoid a
  // division by zero.
  const std::vector<float> even(element_ids.size(),
                                element_ids.empty() ? 0.0f : 100.0f / static_cast<float>(element_ids.size()));
  // The report is collected in a stream during setup and written to the file in one go at the end.
  log << "[ INITIAL MEMORY USAGE ]\n\n";
  if (process_memory_mb > 0)
    log << "  CUDA context            " << std::setw(5) << process_memory_mb << " MB [device"
        << device_list(element_ids, even) << "]\n";
  if (general_mb > 0)
    log << "  General:                " << std::setw(5) << general_mb << " MB [device"
        << device_list(element_ids, even) << "]\n";

  if (contact != nullptr) {
    // Contact may go on any device in use, while the two components below search only the element
    // devices when the last device is too small.
    const int64_t index = place_component(3, contact_mb, gpu_count, false, "contact");
    const DevicePlan plan = device_plans[static_cast<size_t>(index)];
    // Contact gets a worker of its own, even on a device that also has an element worker. Its
    // queued jobs can therefore run while the element jobs do.
    contact_worker = new ThreadWorker(plan.device_id);
    double* coords = device_coords[static_cast<size_t>(index)];
    contact_worker->execute([this] { return contact->setup_memory(); });
    contact_worker->execute([this, plan] { return contact->set_plan(plan); });
    // Contact reads the coordinates in its device's nodal vector, so that vector must exist by now
    // and must stay allocated as long as contact uses it.
    contact_worker->execute([this, coords] { return contact->initialize(coords); });
  }
  if (conjugate_gradient != nullptr) {
    const int64_t index = place_component(0, sms_mb, element_gpu_count, true, "time integration");
    // Reuses the element worker of the chosen device, so no further thread is created and the jobs
    // of both take turns.
    conjugate_worker = workers[static_cast<size_t>(index)];
    const DevicePlan plan = device_plans[static_cast<size_t>(index)];
    // Each job ends before the next one starts, so the plan arrives after the first set-up job and
    // before the second.
    conjugate_worker->execute([this] { return conjugate_gradient->setup_job(); });
    conjugate_worker->execute([this, plan] { return conjugate_gradient->plan_job(plan); });
    conjugate_worker->execute([this] { return conjugate_gradient->second_setup_job(); });
  }
  if (particles != nullptr) {
    // Follows the same steps as the time integration, with the particles' own device group and
    // memory estimate.
    const int64_t index = place_component(2, particles_mb, element_gpu_count, true, "particles");
    particles_worker = workers[static_cast<size_t>(index)];
    const DevicePlan plan = device_plans[static_cast<size_t>(index)];
    particles_worker->execute([this] { return particles->setup_job(); });
    particles_worker->execute([this, plan] { return particles->plan_job(plan); });
    particles_worker->execute([this] { return particles->second_setup_job(); });
  }

  if (element_mb > 0) {
    std::vector<float> shares;
    int64_t n = element_gpu_count;
    // Looks for the largest number of devices that can share the elements evenly. An even split is
    // limited by the device with the least free memory, so m is the minimum over the first n
    // devices.
    while (n > 0) {
      uint64_t m = 65536;
      for (int64_t k = 0; k < n; ++k) {
        const DevicePlan& plan = device_plans[static_cast<size_t>(k)];
        m = std::min(m, device_memory_info(plan.device_id, plan.pci_bus_id));
      }
      // Takes 9000 MB and devices with 4000, 5000 and 2000 MB free. Three devices fail (3000
      // against 2000), then two (4500 against 4000), then one (9000 against 4000), and n reaches
      // 0.
      if (element_mb / static_cast<uint64_t>(n) < m) {
        shares.assign(static_cast<size_t>(n), 1.0f / static_cast<float>(n));
        break;
      }
      --n;
    }
    // No even split fits, so the devices are filled in turn up to a part of their free memory. In
    // the same example, with a factor of 0.9, the first takes 3600 MB, the second 4500 MB and the
    // third the last 900 MB, giving shares of 0.4, 0.5 and 0.1.
    if (n == 0) {
      uint64_t rest = element_mb;
      for (int64_t k = 0; k < element_gpu_count; ++k) {
        const DevicePlan& plan = device_plans[static_cast<size_t>(k)];
        // A device with a kernel timeout keeps more memory back: of 1000 MB free, 750 MB are used
        // instead of 900 MB.
        const float factor = plan.kernel_timeout != 0 ? 0.75f : 0.9f;
        const auto t = static_cast<uint64_t>(
            std::floor(static_cast<float>(device_memory_info(plan.device_id, plan.pci_bus_id)) * factor));
        if (t == 0) continue;
        if (t >= rest) {
          shares.push_back(static_cast<float>(rest) / static_cast<float>(element_mb));
          break;
        }
        shares.push_back(static_cast<float>(t) / static_cast<float>(element_mb));
        rest -= t;
      }
    }
    if (shares.empty()) {
      // No element device has free memory: the elements would stay nowhere
      // while the host steps on without them.
      std::fprintf(stderr, " Error: no GPU device has free memory for the element processing (%d MB).\n",
                   static_cast<int>(element_mb));
      std::fflush(stderr);
      exit_program(1);
    }
    // From here on only the devices that received a share count as element devices. The dispatch
    // and force methods loop up to this number.
    element_gpu_count = static_cast<int64_t>(shares.size());
    for (int32_t slot = 0; slot < 9; ++slot) {
      ElementProcessing* prototype = family_prototypes[static_cast<size_t>(slot)];
      if (prototype == nullptr) continue;
      // The same shares apply to each family, so every family is split in these proportions over
      // the same devices.
      init_element_processing(family_order[slot], shares, prototype->record(),
                              family_objects[static_cast<size_t>(slot)]);
    }
    peer_enabled = false;
    // Peer transfers work in pairs, (0,1) and (2,3), which is why only two or four element devices
    // qualify. One pair without access turns the mode off for all, since the transfer methods have
    // no mixed route.
    if (element_gpu_count == 2 || element_gpu_count == 4) {
      bool every_pair = true;
      for (int64_t p = 0; p < element_gpu_count; p += 2) {
        int can = 0;
        // Asks whether the first device of a pair can reach the second, the direction in which
        // gather_forces reads.
        check_cuda(cudaDeviceCanAccessPeer(&can, device_plans[static_cast<size_t>(p)].device_id,
                                           device_plans[static_cast<size_t>(p + 1)].device_id),
                   "kestova_solver", 1522);
        if (can == 0) every_pair = false;
      }
      if (every_pair) {
        for (int64_t p = 0; p < element_gpu_count; p += 2) {
          // Each pair's first device reads its partner's forces.
          select_device(device_plans[static_cast<size_t>(p)].device_id);
          // Access that is already enabled is no failure here. The error is fetched once to clear
          // it, so that a later check does not report it.
          const cudaError_t code = cudaDeviceEnablePeerAccess(device_plans[static_cast<size_t>(p + 1)].device_id, 0);
          if (code != cudaErrorPeerAccessAlreadyEnabled) check_cuda(code, "kestova_solver", 1537);
          else cudaGetLastError();
        }
        peer_enabled = true;
      }
    }
    // These percentages are the shares in use, which can be uneven, unlike the even ones in the
    // context and general lines.
    std::vector<int32_t> ids;
    std::vector<float> percent;
    for (size_t k = 0; k < shares.size(); ++k) {
      ids.push_back(device_plans[k].device_id);
      percent.push_back(shares[k] * 100.0f);
    }
    log << "  Element processing:     " << std::setw(5) << element_mb << " MB [device" << device_list(ids, percent)
        << "]" << (peer_enabled ? " (P2P)" : "") << "\n";
  }
  auto component_line = [this](const char* label, uint64_t mb, int32_t device) {
    log << label << std::setw(5) << mb << " MB [device " << device << "]\n";
  };
  if (contact != nullptr) component_line("  Contact:                ", contact_mb, contact_worker->device_id);
  if (conjugate_gradient != nullptr)
    component_line("  Selective mass scaling: ", sms_mb, conjugate_worker->device_id);
  if (particles != nullptr) component_line("  Particles:              ", particles_mb, particles_worker->device_id);
  if (total_mb != 0) log << "  Total:                  " << std::setw(5) << total_mb << " MB\n";
  if (log_enabled) {
    if (std::FILE* file = std::fopen(log_path.c_str(), "a")) {
      std::fputs(log.str().c_str(), file);
      std::fclose(file);
    }
    // Emptied after writing, so that later text in the stream does not repeat this report in the
    // log.
    log.str("");
  }
}
