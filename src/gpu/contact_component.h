// Contact: the contact search and forces on one device, driven by a worker
// of its own. This is the stand-in of the component: it plans and allocates
// a device block per contact face, journals its calls and jobs and finds no
// contact.
#pragma once

#include <cstdint>
#include <string>

#include "gpu/device_plan.h"
#include "gpu/job_records.h"
#include "platform/device_api.h"
#include "state/timers.h"

class Contact {
 public:
  Contact(const ContactInitParam& record, int32_t options, bool setting, bool log_enabled,
          const std::string& log_path);
  // Writes the contact statistics (journalled).
  ~Contact();
  Contact(const Contact&) = delete;
  Contact& operator=(const Contact&) = delete;

  void allocate(bool counting);
  cudaError_t setup_job();
  cudaError_t plan_job(DevicePlan plan);
  cudaError_t coords_job(double* device_coords);
  void prepare_points(ContactPreParam record);
  cudaError_t prepare_job(ContactPreParam record);
  void search(ContactSearchParam record);
  cudaError_t sync_job();
  cudaError_t forces_job(int32_t* a, int32_t* b, int32_t* c, float* d);
  cudaError_t release_job();

  // Total of the setup, sort, broad, fine and ascii rows; writes the rows.
  float total_time() const;
  void print_timing(bool ascii) const;

  TimingRecord setup_timing, group_timing, sort_timing, broad_timing, fine_timing, ascii_timing;

 private:
  ContactInitParam record_;
  DevicePlan plan_{};
  void* device_block_ = nullptr;
  double* coords_ = nullptr;
};
