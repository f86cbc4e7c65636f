// The contact search of the contact component: broad phase (polygon boxes,
// size groups, one hash grid per group, candidates per point) when a search
// is due, fine phase every step, the result copies and the wait for them,
// and the adaptation of the velocity factor.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <string>
#include <vector>

#include "gpu/component_journal.h"
#include "gpu/contact_component.h"
#include "gpu/cuda_checks.h"
#include "gpu/device_enumeration.h"
#include "gpu/kernels/contact_search.h"
#include "gpu/kernels/contact_setup.h"
#include "gpu/kernels/vector_operations.h"
#include "gpu/kestova_solver.h"
#include "gpu/tracked_memory.h"

namespace {

// Finds, for each contact point, the polygons near it. When a search is due, broad_search computes
// polygon boxes, sorts the polygons into groups by width and collects candidates with one hash
// grid per group; the fine search then narrows the stored candidates on every call that has any.
// The candidates stay valid while search_tolerance lasts, and adapt_vel_factor decides how many
// steps the next budget covers. search expects prepare_points to have run in the same step, and
// sync must follow before the host reads the results. The cell and sort arrays are shared by
// several stages, so their order matters.
const char* const dashes = "--------------------------------------------------";

// Waiting on request makes the host meet an error right after the call that caused it, at the
// price of overlap between streams.
void sync_stream_if(bool wanted, cudaStream_t stream) {
  if (wanted) check_cuda(cudaStreamSynchronize(stream), __FILE__, __LINE__);
}

}  // namespace

// Runs the broad phase if due, then the fine phase, and starts the result copies without waiting
// for them. The steps in between reuse the candidates of the last broad phase through broad_max,
// which keeps its value across calls.
cudaError_t Contact::search(ContactSearchParam record) {
  const ContactSearchView s = ContactSearchView::from(record);
  journal("contact search " + std::to_string(s.search_width));
  const int64_t P = polygon_count, N = node_count, Pt = point_count;
  // Remembered for keep_gaps and carry_gaps, which read the slots in this host array after the
  // copy has landed.
  slot_polygon_host_ = s.slot_polygon_out;
  // The first call pins the host arrays and brings node positions and active flags to the device
  // with blocking copies. The slot arrays are pinned for four slots per point: 4 integers and 4
  // times 4 floats.
  if (!searched_once_) {
    register_host_memory(s.polygon_thickness, static_cast<uint64_t>(P), sizeof(float), __FILE__, __LINE__);
    register_host_memory(s.polygon_normals, static_cast<uint64_t>(4 * P), sizeof(float), __FILE__, __LINE__);
    register_host_memory(s.slot_polygon_out, static_cast<uint64_t>(4 * Pt), sizeof(int32_t), __FILE__, __LINE__);
    register_host_memory(s.slot_data_out, static_cast<uint64_t>(16 * Pt), sizeof(float), __FILE__, __LINE__);
    register_host_memory(s.polygon_element, static_cast<uint64_t>(2 * P), sizeof(int32_t), __FILE__, __LINE__);
    register_host_memory(s.node_coordinates, static_cast<uint64_t>(3 * N), sizeof(double), __FILE__, __LINE__);
    register_host_memory(s.polygon_active, static_cast<uint64_t>(P), sizeof(int32_t), __FILE__, __LINE__);
    register_host_memory(s.polygon_curvature, static_cast<uint64_t>(2 * P), sizeof(float), __FILE__, __LINE__);
    if (N > 0)
      check_cuda(cudaMemcpy(node_coord, s.node_coordinates, sizeof(double) * 3 * N, cudaMemcpyHostToDevice), __FILE__,
                 __LINE__);
    if (P > 0)
      check_cuda(cudaMemcpy(polygon_active, s.polygon_active, sizeof(int32_t) * P, cudaMemcpyHostToDevice), __FILE__,
                 __LINE__);
    searched_once_ = true;
  }
  timer_start_slot(setup_timer.compute);
  // The polygon upload of update_polygons runs on stream 0. Without this wait, work on stream 2
  // could read half-updated polygons.
  check_cuda(cudaStreamWaitEvent(streams[2], events[2], 0), __FILE__, __LINE__);
  // A slot that is not filled has to read 0, since carry_gaps takes the first 0 as the end of a
  // point's list.
  check_cuda(cudaMemsetAsync(fine_polygon, 0, sizeof(int32_t) * 4 * Pt, streams[2]), __FILE__, __LINE__);
  sync_stream_if(gpu_sync_checks, streams[2]);
  check_cuda(cudaMemsetAsync(fine_count, 0, sizeof(int32_t) * Pt, streams[2]), __FILE__, __LINE__);
  sync_stream_if(gpu_sync_checks, streams[2]);
  timer_record_stop(setup_timer.compute);

  // The host renews its search margin (it grew since the last call): its
  // candidate lists start again from the present positions, and so do the
  // device's, with a full budget.
  if (s.search_width > last_search_width && !search_due && budget_step > 0.0f) {
    search_due = true;
    search_tolerance = static_cast<float>(vel_factor) * budget_step;
  }
  // Stored on each call, even when the width shrank, so growth is measured against the call before
  // and not against the largest width so far.
  last_search_width = s.search_width;
  int32_t repeats = 0;
  if (search_due) {
    // These three polygon arrays are refreshed only for a broad search. They share stream 0 with
    // the box kernel, which therefore sees them complete.
    copy_async(polygon_thickness, s.polygon_thickness, sizeof(float) * P, cudaMemcpyHostToDevice, 0);
    copy_async(polygon_element, s.polygon_element, sizeof(int32_t) * 2 * P, cudaMemcpyHostToDevice, 0);
    copy_async(polygon_curvature, s.polygon_curvature, sizeof(float) * 2 * P, cudaMemcpyHostToDevice, 0);
    std::ostringstream block;
    if ((flags & 4) != 0) {
      timer_start_slot(ascii_timer.compute);
      block << dashes << "\n time:        " << s.sim_time << "\n" << std::fixed << std::setprecision(6)
            << " width:       " << width_max << " > " << width_default << " > " << width_min << "\n"
            << " tolerance:   " << search_tolerance << "\n"
            << " max_vel:     " << max_velocity << " (" << std::setprecision(4) << max_velocity_change << " %)\n"
            << " timestep:    " << std::setprecision(4) << s.time_step << "\n"
            << " vel factor:  " << vel_factor << "\n"
            << dashes << "\n";
      timer_record_stop(ascii_timer.compute);
    }
    broad_max = broad_search(s);
    bool lowered = false;
    // A count equal to the capacity means that a list is full and candidates may have been
    // dropped, so the search is repeated, at most three times. The first remedy is a shorter
    // budget, which brings in fewer polygons; the next is room for more candidates.
    while (broad_max == candidate_capacity && repeats < 3) {
      if (vel_factor > 1 && repeats == 0 && analysis != 901 && s.force_flag == 0) {
        vel_factor = std::max(vel_factor - 2, 1);
        lowered = true;
      } else {
        timer_start_slot(setup_timer.compute);
        bool grown = false;
        // Five more integers of 4 bytes per point, in units of 2^20 bytes: 1,000,000 points need
        // 20,000,000 bytes, which the shift turns into 19.
        const uint64_t added_mb = (uint64_t{5} * static_cast<uint64_t>(Pt) * 4) >> 20;
        if (candidate_capacity + 5 <= candidate_capacity_max &&
            added_mb < device_memory_info(plan.device_id, plan.pci_bus_id)) {
          candidate_capacity += 5;
          grown = true;
        }
        timer_record_stop(setup_timer.compute);
        if (!grown && analysis != 901) {
          // With the factor at 1 and no room to grow neither remedy is left, and the full lists
          // are used as they are.
          if (vel_factor <= 1) break;
          vel_factor = std::max(vel_factor - 2, 1);
        } else if (lowered) {
          // The larger lists replace the shorter budget as the remedy, so the factor goes up
          // again.
          vel_factor = std::max(vel_factor + 2, 1);
          lowered = false;
        }
      }
      // Drops the grid lines of the rejected attempt; the statistics then show the last attempt
      // only.
      log_text.str("");
      search_tolerance = static_cast<float>(s.time_step) * max_velocity * 2.0f * static_cast<float>(vel_factor);
      broad_max = broad_search(s);
      ++repeats;
    }
    // Cleared before adapt_vel_factor, which may set it again to ask for a search in the next
    // step. In the other order that request would be lost.
    search_due = false;
    if ((flags & 4) != 0) {
      timer_start_slot(ascii_timer.send);
      append_statistics(info_file, block.str() + log_text.str());
      log_text.str("");
      timer_record_stop(ascii_timer.send);
    }
    broad_max_peak = std::max(broad_max_peak, broad_max);
    adapt_vel_factor();
  } else {
    // Without a broad search nothing has waited for this step's normals and points yet, so the
    // fine search on stream 2 must do so. After a broad search the device is already idle.
    check_cuda(cudaStreamWaitEvent(streams[2], events[0], 0), __FILE__, __LINE__);
    check_cuda(cudaStreamWaitEvent(streams[2], events[1], 0), __FILE__, __LINE__);
  }
  last_repeats = repeats;

  // Sends what the groups did not take. Stream 0 is used so that the event recorded at the end of
  // search covers these copies too.
  auto run_pending = [this] {
    while (!pending_copies.empty()) {
      run_pending_copy(pending_copies.back(), streams[0]);
      pending_copies.pop_back();
    }
  };
  bool fine_ran = false;
  // No candidate at any point leaves the fine phase nothing to do, but the deferred copies still
  // have to go out.
  if (broad_max >= 1) {
    timer_start_slot(fine_timer.compute);
    const FineSearchArrays arrays{broad_candidates,   fine_polygon,       fine_result,          broad_count,
                                  fine_count,         point_polygon,      contact_face_nodes,   polygon_face_nodes_first,
                                  polygon_nodes,      polygon_face_type,  polygon_height,       polygon_thickness,
                                  polygon_face_coords, polygon_normal_area, node_position,      node_position_prev,
                                  point_position,     point_position_prev};
    fine_ran = launch_contact_fine_search(arrays, search_tolerance, static_cast<uint32_t>(Pt), broad_max, fine_slots,
                                          streams[2]);
    // Started after the fine search has been launched on another stream, so that the copies can
    // overlap with it.
    run_pending();
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
    timer_record_stop(fine_timer.compute);
    timer_start_slot(fine_timer.send);
    // For many points it pays to find the largest slot count first and copy less. With 100,000
    // points, four slots and a largest count of 2, the polygon copy shrinks from 400,000 to
    // 200,000 integers.
    const int32_t slots = Pt >= 60000 ? extreme_element_int(fine_count, static_cast<uint64_t>(Pt), allocator, streams[1])
                                      : fine_slots;
    timer_record_stop(fine_timer.send);
    // A point cannot fill more slots than it has candidates, so with at most 3 candidates a fourth
    // slot is not copied.
    fine_slots_used = std::min(slots, broad_max);
    fine_slots_peak = std::max(fine_slots_peak, fine_slots_used);
    // The host gets the number of slots to read, and polygon_boxes takes the same value at the
    // next broad search to know how much to clear.
    if (s.slot_count != nullptr) *s.slot_count = fine_slots_used;
    ++fine_search_count;
  } else {
    run_pending();
    fine_slots_used = 0;
    if (s.slot_count != nullptr) *s.slot_count = 0;
  }
  (void)fine_ran;
  if ((flags & 4) != 0) {
    timer_start_slot(ascii_timer.receive);
    char row[160];
    std::snprintf(row, sizeof row, "%2d\t%2d\t%2d\t%2d\t%2d\t%e\n", broad_max, fine_slots_used, s.force_flag, repeats,
                  vel_factor, static_cast<double>(search_tolerance));
    append_statistics(colls_file, row);
    timer_record_stop(ascii_timer.receive);
  }
  timer_start_slot(fine_timer.receive);
  if (fine_slots_used > 0) {
    // Slots are stored one after another, each for all points, so the used ones form a single
    // block at the front.
    const size_t entries = static_cast<size_t>(fine_slots_used) * static_cast<size_t>(Pt);
    copy_async(s.slot_polygon_out, fine_polygon, sizeof(int32_t) * entries, cudaMemcpyDeviceToHost, 0);
    copy_async(s.slot_data_out, fine_result, sizeof(contact::Vec4) * entries, cudaMemcpyDeviceToHost, 0);
    sync_state = 1;
  }
  // Recorded after the call's last copy whatever was copied: the wait in
  // sync then covers positions, normals and heights as well as the slots.
  check_cuda(cudaEventRecord(events[0], streams[0]), __FILE__, __LINE__);
  timer_record_stop(fine_timer.receive);
  return cudaSuccess;
}

// Has to be called after search and before the host uses slots, normals, heights or point
// coordinates. The gaps are carried over last, because they depend on the polygon numbers that
// have just arrived.
cudaError_t Contact::sync() {
  journal("contact sync");
  timer_start_slot(fine_timer.receive);
  // Every copy toward the host of this step: the slots and the deferred
  // copies on stream 0 (its event), the immediate point copies on stream 1.
  if (events != nullptr) check_cuda(cudaEventSynchronize(events[0]), __FILE__, __LINE__);
  if (streams != nullptr) check_cuda(cudaStreamSynchronize(streams[1]), __FILE__, __LINE__);
  sync_state = 0;
  carry_gaps();
  timer_record_stop(fine_timer.receive);
  return cudaSuccess;
}

// Tunes the number of steps a budget covers from how full the candidate lists were. The new factor
// takes effect when the next budget is set, not for the candidates just found.
void Contact::adapt_vel_factor() {
  if (analysis == 901) return;
  const double count = broad_max, capacity_max = candidate_capacity_max;
  if (candidate_capacity == candidate_capacity_max) {
    // With a capacity of 100, a count of 85 lowers the factor by 2 and one of 65 by 1. Both ask
    // for a new search, so the shorter budget applies from the next step.
    if (count >= 0.8 * capacity_max) {
      vel_factor -= 2;
      search_due = true;
    } else if (count >= 0.6 * capacity_max) {
      vel_factor -= 1;
      search_due = true;
    }
  } else if (0.25 * capacity_max > count && vel_factor < vel_factor_base) {
    // Lists less than a quarter full leave room for a longer budget, and thus for fewer broad
    // searches.
    vel_factor += 2;
  } else if (vel_factor == 1) {
    vel_factor = 2;
  }
  // Keeps the factor between 1 and its base: a factor of 2 lowered by 2 ends at 1, and a raise
  // stops at the base.
  vel_factor = std::min(vel_factor_base, std::max(vel_factor, 1));
}

// Takes the first active polygon with a usable normal record and returns its largest extent along
// an axis plus the tolerance. Extents of 2, 1 and 0.5 with a tolerance of 0.1 give 2.1. If no
// polygon qualifies the result is 0.
float Contact::default_width(const int32_t* active, const double* coordinates, const float* normals) const {
  for (int64_t p = 0; p < polygon_count; ++p) {
    // Written as a negated comparison so that a value that is not a number is skipped as well.
    if (active[p] != 1 || !(normals[4 * p + 3] >= 1e-20f)) continue;
    const contact::Int4& c = polygon_nodes_host[p];
    const int32_t corners[3] = {c.x, c.y, c.z};
    float widest = 0.0f;
    for (int32_t d = 0; d < 3; ++d) {
      float lo = 0.0f, hi = 0.0f;
      for (int32_t k = 0; k < 3; ++k) {
        const float x = static_cast<float>(coordinates[3 * int64_t{corners[k]} + d]);
        // The first corner sets both limits, so the starting zeros never enter the extent.
        lo = k == 0 ? x : std::min(lo, x);
        hi = k == 0 ? x : std::max(hi, x);
      }
      widest = std::max(widest, hi - lo);
    }
    return widest + search_tolerance;
  }
  return 0.0f;
}

// Resets the candidate counts, finds the box of the active nodes on the host and the polygon boxes
// on the device, and leaves the width range that build_groups divides into bins.
void Contact::polygon_boxes(const ContactSearchView& s) {
  const int64_t Pt = point_count;
  for (int32_t d = 0; d < 3; ++d) {
    // The box starts inside out, so the first active node sets all six limits.
    node_box[d] = 1e20f;
    node_box[d + 3] = -1e20f;
  }
  // Limits the clearing to the leading slots; without a slot count, or with a negative one, it is
  // 0 and both clears below cover no bytes.
  const int64_t previous = s.slot_count != nullptr ? std::max(*s.slot_count, 0) : 0;
  check_cuda(cudaMemsetAsync(broad_candidates, 0, sizeof(int32_t) * previous * Pt, streams[1]), __FILE__, __LINE__);
  sync_stream_if(gpu_sync_checks, streams[1]);
  check_cuda(cudaMemsetAsync(fine_result, 0, sizeof(contact::Vec4) * previous * Pt, streams[2]), __FILE__, __LINE__);
  sync_stream_if(gpu_sync_checks, streams[2]);
  // The groups add to these counts one after another, so they are reset here, once per broad
  // search, and not per group.
  check_cuda(cudaMemsetAsync(broad_count, 0, sizeof(int32_t) * Pt, streams[3]), __FILE__, __LINE__);
  sync_stream_if(gpu_sync_checks, streams[3]);
  for (int64_t n = 0; n < node_count; ++n) {
    if (s.node_active[n] != 1) continue;
    for (int32_t d = 0; d < 3; ++d) {
      const float x = static_cast<float>(s.node_coordinates[3 * n + d]);
      node_box[d] = std::min(node_box[d], x);
      node_box[d + 3] = std::max(node_box[d + 3], x);
    }
  }
  width_default = default_width(s.polygon_active, s.node_coordinates, s.polygon_normals);
  launch_contact_polygon_bounding_box(polygon_active, polygon_thickness, polygon_nodes, node_position, polygon_box,
                                      polygon_width, polygon_width_all, polygon_curvature, width_default,
                                      0.5f * search_tolerance, polygon_count, streams[0]);
  // The clears ran on three streams and the boxes on stream 0, while the reduction below uses
  // stream 1. It may read the widths only when all of that is done.
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
  const auto range = minmax_element_float(polygon_width_all, static_cast<uint64_t>(polygon_count), allocator, streams[1]);
  width_min = range.first;
  width_max = range.second;
}

// Works at two rates. Every tenth broad search chooses the group widths anew from a histogram of
// polygon widths; every broad search sorts the polygons into the current groups. Grouping by width
// keeps one wide polygon from forcing large grid cells on many narrow ones.
void Contact::build_groups() {
  const int32_t P = polygon_count;
  timer_start_slot(group_timer.compute);
  const float step_default = width_max / static_cast<float>(std::max(std::min(width_bins_max, max_grid_cells), 1));
  if (broad_search_count % 10 == 0) {
    const float average = reduce_sum_float(polygon_width, static_cast<uint64_t>(P), allocator, nullptr) /
                          static_cast<float>(P);
    // Widths from 1 to 20 with an average of 4 give min(4, 5) - 1 = 3 groups, before the limits
    // are applied.
    const double ratio = std::floor(std::min(average / width_min, width_max / average)) - 1.0;
    // A ratio that is not a number (all widths 0) keeps the smallest count.
    group_count = ratio == ratio ? static_cast<int32_t>(std::clamp(ratio, double(group_count_min), double(group_count_max)))
                                 : group_count_min;
    // At least one bin, and no more than max_grid_cells, since the bins use the same start and end
    // arrays as the grid cells.
    width_bins = std::max(std::min(width_bins_max, max_grid_cells), 1);
    const float step = step_default;
    // Each polygon gets its bin as sort key; after the sort the bin limits give the number of
    // polygons per bin, which the host needs for the balancing.
    launch_contact_set_box_size_order_even(polygon_width_all, sort_index, sort_key, step, width_bins, P);
    sort_by_key_on_stream(sort_key, sort_index, static_cast<uint64_t>(P), allocator, nullptr);
    launch_contact_find_start_end(cell_start, cell_end, sort_key, static_cast<uint32_t>(P),
                                  static_cast<uint32_t>(width_bins));
    launch_contact_calc_num_per_cell(bin_count_dev, cell_start, cell_end, width_bins, streams[0]);
    check_cuda(cudaMemcpyAsync(bin_count, bin_count_dev, sizeof(int32_t) * width_bins, cudaMemcpyDeviceToHost,
                               streams[0]),
               __FILE__, __LINE__);
    // Starts with groups of nearly equal bin counts: 16 bins in 3 groups give the bounds 0, 5, 10,
    // 16.
    for (int32_t g = 0; g < group_count; ++g) group_bounds[g] = g * width_bins / group_count;
    group_bounds[group_count] = width_bins;
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
    // A polygon costs more the further its bin lies below the upper bound of its group, because
    // the group's cells are sized for wider ones. Bins 2 to 4 with 10, 0 and 4 polygons cost 10 *
    // 3 + 0 * 2 + 4 * 1 = 34.
    auto cost_of = [this](int32_t g) {
      float cost = 0.0f;
      for (int32_t b = group_bounds[g]; b < group_bounds[g + 1]; ++b)
        cost += static_cast<float>(bin_count[b]) * static_cast<float>(group_bounds[g + 1] - b);
      return cost;
    };
    double before = 1e20, before_that = 1e20;
    const int32_t iterations = width_bins / group_count;
    for (int32_t it = 0; it < iterations; ++it) {
      double total = 0.0;
      for (int32_t g = 0; g < group_count; ++g) {
        group_cost[g] = cost_of(g);
        total += group_cost[g];
      }
      // Moving bounds can swing between two states. With totals 120, 100, 120, 100 the fourth
      // round equals the second and is the lower of the pair, so the loop stops there. Otherwise
      // the iteration count ends it.
      if (total < before && total == before_that) break;
      before_that = before;
      before = total;
      for (int32_t k = 0; k + 1 < group_count; ++k) {
        // A bound moves by one bin, away from the dearer group, if the costs differ by more than a
        // tenth: 50 against 40 exceeds 44, so the lower group gives up its top bin.
        if (group_cost[k] > 1.1f * group_cost[k + 1]) {
          group_bounds[k + 1] = std::max(group_bounds[k + 1] - 1, 0);
        } else if (group_cost[k + 1] > 1.1f * group_cost[k]) {
          group_bounds[k + 1] = std::min(group_bounds[k + 1] + 1, width_bins);
        } else {
          continue;
        }
        // Both costs are renewed at once, since the next pair compares against the group just
        // changed.
        group_cost[k] = cost_of(k);
        group_cost[k + 1] = cost_of(k + 1);
      }
    }
    // Turns counts into running totals: 3, 0, 2 becomes 3, 3, 5. A total less 1 is then the sorted
    // position of the last polygon up to that bin.
    for (int32_t b = 1; b < width_bins; ++b) bin_count[b] += bin_count[b - 1];
    std::vector<uint32_t> last;
    for (int32_t k = 1; k <= group_count; ++k) {
      // A group without cost holds no polygon and is dropped, except the last one.
      if (k != group_count && group_cost[k] == 0.0f) continue;
      // Looks one bin below the group's top bin, and falls back to bin 0 when the bound is too
      // small. A bound of 5 reads bin 3, and a total of 12 there gives position 11.
      int32_t b = group_bounds[k] - 2;
      if (b < 0) b = group_bounds[k] - 1;
      if (b < 0) b = 0;
      last.push_back(static_cast<uint32_t>(std::max(bin_count[b] - 1, 0)));
    }
    // The last sorted polygon is the widest. It always closes the list, as an extra entry or in
    // place of the last one when the list is full, so that some group is wide enough for it.
    const uint32_t widest = static_cast<uint32_t>(std::max(bin_count[width_bins - 1] - 1, 0));
    if (static_cast<int32_t>(last.size()) >= group_count_max) {
      last.resize(static_cast<size_t>(group_count_max));
      last.back() = widest;
    } else {
      last.push_back(widest);
    }
    // The count can differ from the one balanced above: empty groups are gone and the closing
    // entry may have been added.
    group_count = static_cast<int32_t>(last.size());
    check_cuda(cudaMemcpy(group_last, last.data(), sizeof(uint32_t) * last.size(), cudaMemcpyHostToDevice), __FILE__,
               __LINE__);
    launch_contact_get_width(group_width, sort_key, group_last, step, group_count);
    check_cuda(cudaMemcpy(group_width_host, group_width, sizeof(float) * group_count, cudaMemcpyDeviceToHost),
               __FILE__, __LINE__);
  }
  // Done on every broad search, with the group widths of the last histogram. It overwrites the
  // keys, so the widths had to be read from them before.
  launch_contact_set_box_size_order(polygon_width, sort_index, sort_key, group_width_host, group_count, P);
  sort_by_key_on_stream(sort_key, sort_index, static_cast<uint64_t>(P), allocator, nullptr);
  launch_contact_reorder_data(cell_start, cell_end, sort_key, sort_index, sorted_box, sorted_active, polygon_box,
                              polygon_active, static_cast<uint32_t>(P), static_cast<uint32_t>(group_count));
  // The group limits go to the host now because search_group reuses cell_start and cell_end for
  // its grid cells.
  check_cuda(cudaMemcpy(group_start_host, cell_start, sizeof(int32_t) * group_count, cudaMemcpyDeviceToHost), __FILE__,
             __LINE__);
  check_cuda(cudaMemcpy(group_end_host, cell_end, sizeof(int32_t) * group_count, cudaMemcpyDeviceToHost), __FILE__,
             __LINE__);
  groups.clear();
  for (int32_t g = 0; g < group_count; ++g) {
    const int32_t start = group_start_host[g], end = group_end_host[g];
    if (start == end) continue;
    // The pointers lead into the shared sorted arrays and hold only until the next call sorts them
    // again; broad_search empties the list for that reason.
    groups.push_back({g, group_width_host[g], start, end - start, sort_index + start, sorted_box + start,
                      sorted_active + start});
  }
  timer_record_stop(group_timer.compute);
}

// Lays a grid over the box of all active nodes, widened by half the tolerance on each side, with
// cells at least as wide as the group's width unless the cell limit forces another size.
void Contact::setup_grid(float half_tolerance, float width, double time_step, double sim_time, int32_t count,
                         int32_t group, contact::ContactGridParams& grid) {
  float lo[3], hi[3], size[3];
  int64_t cells[3];
  int32_t multi[3];
  for (int32_t d = 0; d < 3; ++d) {
    lo[d] = node_box[d] - half_tolerance;
    hi[d] = node_box[d + 3] + half_tolerance;
    size[d] = hi[d] - lo[d];
    // Rounding down keeps the cells wide enough: an extent of 10 and a width of 3 give 3 cells of
    // 3.33. A flat direction still gets one cell, and a width of 0 ends in the saturated count.
    cells[d] = std::max<int64_t>(contact::saturating_int(std::floor(size[d] / width)), 1);
    multi[d] = cells[d] > 1 ? 1 : 0;
  }
  const int64_t limit = std::max<int64_t>(max_grid_cells, 1);
  auto product = [&cells] {
    // Saturates instead of overflowing: the counts fit in 31 bits each.
    const double p = static_cast<double>(cells[0]) * static_cast<double>(cells[1]) * static_cast<double>(cells[2]);
    return p;
  };
  // Too many cells: first try cubes that share the volume out over the limit. For 100 x 100 x 1
  // and a limit of 1000 the edge is 2.15, which gives 46 x 46 x 1 = 2116, still too many because
  // the flat direction was raised to 1.
  if (product() > static_cast<double>(limit)) {
    const float s = std::cbrt(size[0] * size[1] * size[2] / static_cast<float>(limit));
    for (int32_t d = 0; d < 3; ++d) cells[d] = std::max<int64_t>(contact::saturating_int(std::floor(size[d] / s)), 1);
    // Every largest count goes down together until the grid fits. The
    // counts jump straight to the next smaller count (or to the largest
    // value that fits), so a degenerate box whose counts start near 2^31
    // costs a few rounds, not billions.
    while (product() > static_cast<double>(limit)) {
      // In this example two counts are tied at 46 and the rest is 1, so fit becomes 31, the whole
      // part of the square root of 1000, and 31 x 31 = 961 passes.
      const int64_t largest = std::max({cells[0], cells[1], cells[2]});
      int64_t next = 0, tied = 0;
      double rest = 1.0;
      for (int32_t d = 0; d < 3; ++d) {
        if (cells[d] == largest) {
          ++tied;
        } else {
          next = std::max(next, cells[d]);
          rest *= static_cast<double>(cells[d]);
        }
      }
      // The root is computed in floating point and can miss the exact whole number by one; the two
      // loops after it correct that in either direction.
      int64_t fit = static_cast<int64_t>(std::floor(std::pow(static_cast<double>(limit) / rest, 1.0 / tied)));
      while (fit > 0 && std::pow(static_cast<double>(fit + 1), tied) * rest <= static_cast<double>(limit)) ++fit;
      while (fit > 0 && std::pow(static_cast<double>(fit), tied) * rest > static_cast<double>(limit)) --fit;
      // Not below the next smaller count, which would then join the tie in the next round, and at
      // least one less than now, so each round makes progress.
      const int64_t target = std::min(largest - 1, std::max(fit, next));
      for (int32_t d = 0; d < 3; ++d)
        if (cells[d] == largest) cells[d] = target;
    }
  }
  grid.lo_x = lo[0];
  grid.lo_y = lo[1];
  grid.lo_z = lo[2];
  grid.hi_x = hi[0];
  grid.hi_y = hi[1];
  grid.hi_z = hi[2];
  grid.size_x = size[0];
  grid.size_y = size[1];
  grid.size_z = size[2];
  grid.cells_x = static_cast<uint32_t>(cells[0]);
  grid.cells_y = static_cast<uint32_t>(cells[1]);
  grid.cells_z = static_cast<uint32_t>(cells[2]);
  // Recomputed from the final counts, so the cells fill the widened box exactly.
  grid.cell_x = size[0] / static_cast<float>(cells[0]);
  grid.cell_y = size[1] / static_cast<float>(cells[1]);
  grid.cell_z = size[2] / static_cast<float>(cells[2]);
  grid.multi_x = multi[0];
  grid.multi_y = multi[1];
  grid.multi_z = multi[2];
  grid.time_step = static_cast<float>(time_step);
  grid.sim_time = static_cast<float>(sim_time);
  if ((flags & 4) != 0) {
    const double total = static_cast<double>(cells[0]) * static_cast<double>(cells[1]) * static_cast<double>(cells[2]);
    log_text << std::fixed << std::setprecision(5) << " " << std::setw(2) << group << " | grid_size: (" << size[0]
             << ", " << size[1] << ", " << size[2] << ")\n"
             << "    | cell size: (" << grid.cell_x << ", " << grid.cell_y << ", " << grid.cell_z << ")\n"
             << "    | boxes:     (" << cells[0] << ", " << cells[1] << ", " << cells[2] << ")\n"
             << "    | bwidth:    " << width << "\n"
             << "    | average:   " << static_cast<double>(count) / total << "\n"
             << "    | tasks:     " << count << "\n\n";
  }
}

// Hashes the group's polygons into its own grid, sorts them by cell and tests all points against
// them. grid_params, the hash arrays and the cell limits are reused, so the groups go strictly one
// after another.
void Contact::search_group(const ContactSearchView& s, const SearchGroup& group) {
  const float half = 0.5f * search_tolerance;
  timer_start_slot(sort_timer.compute);
  setup_grid(half, group.width, s.time_step, s.sim_time, group.count, group.group, *grid_params);
  // The product fits because setup_grid has brought it down to the cell limit.
  const uint32_t total = grid_params->cells_x * grid_params->cells_y * grid_params->cells_z;
  const uint32_t n = static_cast<uint32_t>(group.count);
  launch_contact_calculate_hash(cell_hash, cell_index, group.sorted_box, group.sorted_active, grid_params, n,
                                streams[0]);
  // The status is held back so that the grid data can be written to the statistics before
  // check_cuda handles a failure.
  const cudaError_t hashed = cudaStreamSynchronize(streams[0]);
  if (hashed != cudaSuccess && (flags & 4) != 0)
    append_statistics(info_file, "-------------------------------------\n" + log_text.str());
  check_cuda(hashed, __FILE__, __LINE__);
  const bool extra = (flags & 1) != 0;
  sort_by_key_on_stream(cell_hash, cell_index, n, allocator, streams[0]);
  sync_stream_if(extra, streams[0]);
  launch_contact_find_cell_start(cell_start, cell_end, cell_hash, n, total, streams[0]);
  sync_stream_if(extra, streams[0]);
  // The indices so far count within the group. This maps them through sort_index to polygon
  // numbers, since the collision kernel is given the polygon arrays in their unsorted order.
  launch_contact_set_correct_index(cell_index, group.sort_index, static_cast<int32_t>(n), streams[0]);
  check_cuda(cudaStreamSynchronize(streams[0]), __FILE__, __LINE__);
  timer_record_stop(sort_timer.compute);
  timer_start_slot(broad_timer.compute);
  // Candidates and counts are not reset between groups, so each group adds its finds to those of
  // the groups before.
  launch_contact_collision(broad_candidates, broad_count, point_polygon, cell_start, cell_end, polygon_active,
                           polygon_surface, polygon_element, polygon_nodes, polygon_thickness, polygon_curvature,
                           polygon_normal_area, polygon_box, node_position, point_position, cell_index,
                           static_cast<uint32_t>(point_count), static_cast<uint32_t>(candidate_capacity), half,
                           streams[0]);
  sync_stream_if(extra, streams[0]);
  // Sends one deferred copy on stream 1 while the collision kernel may still be busy on stream 0,
  // then waits for both. With fewer groups than copies, search sends the rest.
  if (!pending_copies.empty()) {
    run_pending_copy(pending_copies.back(), streams[1]);
    pending_copies.pop_back();
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
  }
  timer_record_stop(broad_timer.compute);
}

// Returns the largest number of candidates at any point, which search compares with the capacity
// to detect full lists. A repeated call starts from cleared counts and the current tolerance.
int32_t Contact::broad_search(const ContactSearchView& s) {
  polygon_boxes(s);
  build_groups();
  // Every group is searched, a group of one polygon too: skipping it would
  // leave that polygon nobody's candidate.
  for (const SearchGroup& group : groups)
    if (group.count >= 1) search_group(s, group);
  groups.clear();
  // The counts must be final before the reduction, which does not run on the stream that produced
  // them.
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
  timer_start_slot(sort_timer.receive);
  broad_max = extreme_element_int(broad_count, static_cast<uint64_t>(point_count), allocator, nullptr);
  timer_record_stop(sort_timer.receive);
  // Repeated attempts count too, so they also bring the next renewal of the group widths closer.
  ++broad_search_count;
  return broad_max;
}
