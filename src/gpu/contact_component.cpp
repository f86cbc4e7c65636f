// The contact component: creation record, construction, memory plan and
// allocation, release, statistics files and timing rows.
#include "gpu/contact_component.h"

#include "gpu/component_journal.h"

#include <algorithm>
#include <cstdio>

#include "gpu/cuda_checks.h"
#include "gpu/tracked_memory.h"
#include "state/run_control.h"

namespace {

// The planned memory of the component is booked under this name.
constexpr const char* source = "contact";
// Frames the heading of the information file and opens the closing block written by the
// destructor.
const char* const dashes = "--------------------------------------------------";

// Counts below one are raised to one, so a model without polygons or points still requests a
// one-element block for each array.
template <typename T>
void device_array(T*& pointer, int64_t count, int32_t line) {
  pointer = static_cast<T*>(
      tracked_cuda_malloc(static_cast<uint64_t>(std::max<int64_t>(count, 1)), sizeof(T), source, line));
}

// Clears the pointer after the free, so release can run again without freeing a block twice.
template <typename T>
void free_device(T*& pointer) {
  if (pointer != nullptr) tracked_cuda_free(pointer, source, __LINE__);
  pointer = nullptr;
}

// For blocks from tracked_cuda_malloc_host only. The arrays from tracked_host_malloc go back
// through tracked_host_free in release.
template <typename T>
void free_pinned(T*& pointer) {
  if (pointer != nullptr) tracked_cuda_free_host(pointer, source, __LINE__);
  pointer = nullptr;
}

}  // namespace

// The meaning of each value and array rests on its position alone. The casts accept any order
// without a compile error, so a change in the record's order must be repeated here. Only pointers
// are taken over, so the host arrays have to outlive their use through this record.
ContactCreateParam ContactCreateParam::from(const ContactInitParam& r) {
  ContactCreateParam c{};
  c.analysis = r.values[0];
  c.node_count = r.values[1];
  c.face_count = r.values[2];
  c.polygon_count = r.values[3];
  c.aux_count_1 = r.values[4];
  c.point_count = r.values[5];
  c.aux_count_2 = r.values[6];
  c.polygon_connectivity = static_cast<const int32_t*>(r.arrays[0]);
  c.polygon_edges = static_cast<const int32_t*>(r.arrays[1]);
  c.polygon_surface_ids = static_cast<const int32_t*>(r.arrays[2]);
  c.polygon_faces = static_cast<const int32_t*>(r.arrays[3]);
  c.face_records = static_cast<const int32_t*>(r.arrays[4]);
  c.point_ranges = static_cast<const int32_t*>(r.arrays[5]);
  c.polygon_face_coords_host = static_cast<const float*>(r.arrays[6]);
  c.point_local_coords = static_cast<const double*>(r.arrays[7]);
  return c;
}

// The view copies pointers, not data: writing through one of its output members changes the
// caller's array directly. The search request comes from the record's separate single pointer, not
// from the numbered list.
ContactPrepareView ContactPrepareView::from(const ContactPreParam& r) {
  ContactPrepareView v{};
  v.collision_count_out = static_cast<int32_t*>(r.arrays[0]);
  v.contact_force = static_cast<float*>(r.arrays[1]);
  v.slot_distance = static_cast<float*>(r.arrays[2]);
  v.polygon_normals = static_cast<float*>(r.arrays[3]);
  v.polygon_heights = static_cast<float*>(r.arrays[4]);
  v.polygon_h1 = static_cast<float*>(r.arrays[5]);
  v.polygon_h2 = static_cast<float*>(r.arrays[6]);
  v.polygon_h3 = static_cast<float*>(r.arrays[7]);
  v.node_velocity = static_cast<double*>(r.arrays[8]);
  v.point_coords = static_cast<double*>(r.arrays[9]);
  v.point_coords_first = static_cast<double*>(r.arrays[10]);
  v.contact_rdat = static_cast<double*>(r.arrays[11]);
  v.travel_out = static_cast<double*>(r.arrays[12]);
  v.force_search = r.flag;
  v.search_request_out = static_cast<int32_t*>(r.array);
  v.max_speed = r.value;
  v.time_step = r.time_step;
  v.sim_time = r.sim_time;
  return v;
}

// Combines two pointer lists of the record: fourteen entries of the first, then the slot count and
// the counter of the second. The counter stays untyped, so its user has to know what it points to.
ContactSearchView ContactSearchView::from(const ContactSearchParam& r) {
  ContactSearchView v{};
  v.slot_polygon_out = static_cast<int32_t*>(r.arrays[0]);
  v.slot_data_out = static_cast<float*>(r.arrays[1]);
  v.polygon_active = static_cast<int32_t*>(r.arrays[2]);
  v.polygon_connectivity = static_cast<int32_t*>(r.arrays[3]);
  v.node_active = static_cast<int32_t*>(r.arrays[4]);
  v.node_velocity = static_cast<double*>(r.arrays[5]);
  v.node_coordinates = static_cast<double*>(r.arrays[6]);
  v.polygon_curvature = static_cast<float*>(r.arrays[7]);
  v.polygon_thickness = static_cast<float*>(r.arrays[8]);
  v.polygon_normals = static_cast<float*>(r.arrays[9]);
  v.polygon_h1 = static_cast<float*>(r.arrays[10]);
  v.polygon_h2 = static_cast<float*>(r.arrays[11]);
  v.polygon_h3 = static_cast<float*>(r.arrays[12]);
  v.polygon_element = static_cast<int32_t*>(r.arrays[13]);
  v.search_width = r.value;
  v.slot_count = static_cast<int32_t*>(r.arrays_b[0]);
  v.counter = r.arrays_b[1];
  v.force_flag = r.flag;
  v.time_step = r.time_step;
  v.sim_time = r.sim_time;
  return v;
}

// Derives the sizes that allocate and allocate_host use later, so both depend on the values set
// here. No device memory is requested in this constructor; that is left to the set-up job or the
// memory plan.
Contact::Contact(const ContactInitParam& record, int32_t options, bool, bool, const std::string& log_path)
    : setup_timer(log_path), sort_timer(log_path), broad_timer(log_path), fine_timer(log_path),
      group_timer(log_path), ascii_timer(log_path), output_path(log_path), create(ContactCreateParam::from(record)) {
  flags = options;
  analysis = create.analysis;
  // Negative counts from the record are treated as empty, so the sizes and loops derived from them
  // cannot go below zero.
  polygon_count = std::max(create.polygon_count, 0);
  node_count = std::max(create.node_count, 0);
  face_count = std::max(create.face_count, 0);
  point_count = std::max(create.point_count, 0);
  // Ten grid cells per polygon: 1,000 polygons give a limit of 10,000 cells, from which
  // cell_table_entries sizes the start and end tables.
  max_grid_cells = 10 * polygon_count;
  // The number of size groups depends on the model: 19,999 polygons allow 2 to 3 groups, while
  // 20,000 allow 6 to 15. The count starts at the lower bound, and group_count_max sizes the group
  // arrays.
  const bool small = polygon_count < 20000;
  group_count_min = small ? 2 : 6;
  group_count_max = small ? 3 : 15;
  group_count = group_count_min;
  // Sized with the maximum of 50 candidates per point, not the current candidate_capacity of 10:
  // 1,000 points give 50,000 entries. The factor is widened to 64 bits before the product, because
  // 50 million points would already need 2.5 billion entries.
  broad_list_length = int64_t{candidate_capacity_max} * point_count;
  // Four slots per point, so 1,000 points give 4,000 entries in both fine_polygon and fine_result.
  fine_list_length = int64_t{fine_slots} * point_count;
  // The base factor depends on the analysis code: 20 for 901 and 906, 5 for 902 and 905, 10 for
  // 903 and 904, and 8 for the others.
  switch (analysis) {
    case 901:
    case 906: vel_factor_base = 20; break;
    case 902:
    case 905: vel_factor_base = 5; break;
    case 903:
    case 904: vel_factor_base = 10; break;
    default: vel_factor_base = 8; break;
  }
  // Analysis 900 takes the base of 8 from the default case but starts with a factor of 1. The
  // other codes start at their base.
  vel_factor = analysis == 900 ? 1 : vel_factor_base;
  // The loop below calls through this pointer, so a model with faces must have a source installed
  // before construction. Without faces a null source is accepted, as the loop never runs.
  if (face_count > 0 && contact_face_node_source == nullptr) {
    std::fprintf(stderr, " Error: the contact faces of the GPU contact search are not available in this build\n");
    exit_program(1);
  }
  // Faces are numbered from 1. This pass only counts nodes, to give allocate the length of
  // contact_face_nodes.
  for (int32_t f = 1; f <= face_count; ++f) {
    // Cleared for each face, so entries the source leaves untouched read as the end of the list.
    // Nodes 5, 8, 9, 12 followed by zeros add 4 to the total, and a full list adds 16.
    int32_t nodes[16] = {};
    contact_face_node_source(f, nodes);
    int32_t k = 0;
    while (k < 16 && nodes[k] != 0) ++k;
    face_node_count += k;
  }
  // Bit 4 of the options turns on the statistics files. The destructor tests the same bit before
  // it adds the closing block.
  if ((flags & 4) != 0) {
    timer_start_slot(ascii_timer.compute);
    const size_t slash = output_path.rfind('/');
    // The slash is kept in the folder: "run/log.txt" gives "run/". A path without a slash gives an
    // empty folder, and the files land in the working directory.
    const std::string folder = slash == std::string::npos ? std::string() : output_path.substr(0, slash + 1);
    colls_file = folder + "contact_max_colls.txt";
    info_file = folder + "contact_gpu_info.txt";
    // append_statistics opens its files in append mode, so files left from an earlier run must go
    // first or the new rows would follow the old ones.
    std::remove(colls_file.c_str());
    std::remove(info_file.c_str());
    append_statistics(colls_file, "broad\tfine\tforce\trsearch\tfac\ttol\n");
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s\n Contact information\n%s\n Analysis: %d\n Points:   %d\n Polygons: %d\n Multiple: %d\n\n",
                  dashes, dashes, analysis, point_count, polygon_count, candidate_capacity);
    append_statistics(info_file, text);
    timer_record_stop(ascii_timer.compute);
  }
}

// Frees only the blocks of the cached allocator. The device arrays, host arrays, streams and
// events must already have been given back by the release job.
Contact::~Contact() {
  if ((flags & 4) != 0) {
    // No fine search yet: no share to print.
    const double share = fine_search_count == 0
                             ? 0.0
                             : static_cast<double>(100.0f * static_cast<float>(broad_search_count) /
                                                   static_cast<float>(fine_search_count));
    char text[512];
    // The share is the number of broad searches in percent of the fine ones: 5 broad and 200 fine
    // searches print 2.50.
    std::snprintf(text, sizeof text,
                  "%s\n\n Maximum collisions: %7d (%d)\n Num broad searches: %7d (%.2f)\n Num fine searches:  %7d\n",
                  dashes, fine_slots_peak, broad_max_peak, broad_search_count, share, fine_search_count);
    append_statistics(info_file, text);
  }
  allocator.free_all();
  journal("contact statistics");
}

// The file is opened and closed on each call, so rows written so far are handed to the system even
// if the run stops later. The warning flag is shared by both statistics files: once one has
// failed, a failure of the other is silent.
void Contact::append_statistics(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) {
    if (!statistics_warned_) {
      std::printf(" Warning: the contact statistics file %s cannot be written; its rows are skipped\n",
                  path.c_str());
      std::fflush(stdout);
    }
    statistics_warned_ = true;
    return;
  }
  std::fputs(text.c_str(), file);
  std::fclose(file);
}

// The lower bound matters for tiny models: one polygon gives 10 cells and 12 entries, which is
// raised to 16. Two polygons give 22 entries, and from there the grid decides unless the group
// count is larger.
int64_t Contact::cell_table_entries() const {
  return std::max<int64_t>(int64_t{max_grid_cells} + 2, std::max<int64_t>(16, group_count_max + 1));
}

// The same list of requests serves the memory plan and the real allocation, so an array added here
// is counted as well. It also needs a matching free in release.
void Contact::allocate(bool real) {
  const bool mode = gpu_memory_counting_mode;
  // The flag is only raised here. A real allocation requested while an outer counting pass is
  // active stays in counting mode, and the previous mode returns at the end.
  if (!real) gpu_memory_counting_mode = true;
  const int64_t P = polygon_count, N = node_count, Pt = point_count;
  device_array(polygon_surface, P, __LINE__);
  device_array(polygon_active, P, __LINE__);
  device_array(polygon_element, P, __LINE__);
  device_array(polygon_face_nodes_first, P, __LINE__);
  device_array(polygon_nodes, P, __LINE__);
  device_array(cell_hash, P, __LINE__);
  device_array(cell_index, P, __LINE__);
  device_array(polygon_face_type, P, __LINE__);
  device_array(polygon_height, P, __LINE__);
  device_array(polygon_normal_area, P, __LINE__);
  // Three two-component entries per polygon, one (xi, eta) pair for each corner.
  device_array(polygon_face_coords, 3 * P, __LINE__);
  device_array(polygon_thickness, P, __LINE__);
  device_array(polygon_box, P, __LINE__);
  device_array(polygon_width, P, __LINE__);
  device_array(polygon_width_all, P, __LINE__);
  device_array(polygon_curvature, P, __LINE__);
  device_array(node_position, N, __LINE__);
  device_array(node_position_prev, N, __LINE__);
  device_array(point_order, Pt, __LINE__);
  device_array(point_polygon, Pt, __LINE__);
  device_array(point_xi, Pt, __LINE__);
  device_array(point_position, Pt, __LINE__);
  device_array(point_position_prev, Pt, __LINE__);
  device_array(point_coord, 3 * Pt, __LINE__);
  device_array(point_face_nodes_first, Pt, __LINE__);
  device_array(sorted_active, P, __LINE__);
  // The width histogram has a fixed 1,000 bins, whatever the number of polygons.
  device_array(bin_count_dev, width_bins_max, __LINE__);
  device_array(sort_index, P, __LINE__);
  device_array(sort_key, P, __LINE__);
  device_array(group_last, group_count_max, __LINE__);
  device_array(sorted_box, P, __LINE__);
  device_array(group_width, group_count_max, __LINE__);
  // The start and end tables are indexed by the same cell keys and so must have the same length.
  device_array(cell_start, cell_table_entries(), __LINE__);
  device_array(cell_end, cell_table_entries(), __LINE__);
  device_array(contact_face_nodes, face_node_count, __LINE__);
  device_array(broad_count, Pt, __LINE__);
  device_array(fine_count, Pt, __LINE__);
  device_array(broad_candidates, broad_list_length, __LINE__);
  device_array(fine_polygon, fine_list_length, __LINE__);
  device_array(fine_result, fine_list_length, __LINE__);
  // The request to the cached allocator follows the larger of the two sets: 300 polygons and 1,000
  // points give 2 * 1,000 = 2,000.
  tracked_cached_alloc(static_cast<uint64_t>(2 * std::max(P, Pt)), allocator, source, __LINE__);
  gpu_memory_counting_mode = mode;
}

// Two kinds of host memory are used: tracked_host_malloc for the group ranges and the stream and
// event handles, and tracked_cuda_malloc_host for the rest. Each kind has its own free call in
// release, so moving an array from one to the other means changing both places.
void Contact::allocate_host() {
  group_start_host = static_cast<int32_t*>(tracked_host_malloc(sizeof(int32_t) * width_bins_max, source, __LINE__));
  group_end_host = static_cast<int32_t*>(tracked_host_malloc(sizeof(int32_t) * width_bins_max, source, __LINE__));
  // The allocation may come back null, so the fill is guarded. Only these two arrays are cleared
  // here.
  if (group_start_host != nullptr) std::fill_n(group_start_host, width_bins_max, 0);
  if (group_end_host != nullptr) std::fill_n(group_end_host, width_bins_max, 0);
  group_bounds = static_cast<int32_t*>(tracked_cuda_malloc_host(group_count_max + 1, sizeof(int32_t), source, __LINE__));
  bin_count = static_cast<int32_t*>(tracked_cuda_malloc_host(width_bins_max, sizeof(int32_t), source, __LINE__));
  polygon_nodes_host = static_cast<contact::Int4*>(
      tracked_cuda_malloc_host(std::max(polygon_count, 1), sizeof(contact::Int4), source, __LINE__));
  group_width_host = static_cast<float*>(tracked_cuda_malloc_host(width_bins_max, sizeof(float), source, __LINE__));
  group_cost = static_cast<float*>(tracked_cuda_malloc_host(group_count_max, sizeof(float), source, __LINE__));
  grid_params = static_cast<contact::ContactGridParams*>(
      tracked_cuda_malloc_host(1, sizeof(contact::ContactGridParams), source, __LINE__));
  streams = static_cast<cudaStream_t*>(tracked_host_malloc(sizeof(cudaStream_t) * stream_count, source, __LINE__));
  events = static_cast<cudaEvent_t*>(tracked_host_malloc(sizeof(cudaEvent_t) * event_count, source, __LINE__));
  // Handles are created only when both arrays exist. release tests the same condition before it
  // destroys any.
  if (streams == nullptr || events == nullptr) return;
  for (int32_t k = 0; k < stream_count; ++k) check_cuda(cudaStreamCreate(&streams[k]), __FILE__, __LINE__);
  for (int32_t k = 0; k < event_count; ++k) check_cuda(cudaEventCreate(&events[k]), __FILE__, __LINE__);
}

// The host part runs first and creates the streams and events; the device arrays follow. This is
// the real allocation, unlike the counting pass of the memory plan.
cudaError_t Contact::setup_memory() {
  allocate_host();
  allocate(true);
  journal("contact set-up");
  return cudaSuccess;
}

cudaError_t Contact::set_plan(DevicePlan record) {
  plan = record;
  journal("contact plan: device " + std::to_string(plan.device_id));
  return cudaSuccess;
}

// Undoes allocate_host and allocate. The streams and events are destroyed before the arrays that
// hold their handles are freed. The cached allocator keeps its blocks until the destructor.
cudaError_t Contact::release() {
  if (streams != nullptr && events != nullptr) {
    for (int32_t k = 0; k < stream_count; ++k) {
      check_cuda(cudaStreamDestroy(streams[k]), __FILE__, __LINE__);
      check_cuda(cudaEventDestroy(events[k]), __FILE__, __LINE__);
    }
  }
  // In counting mode the plain host arrays are not handed to tracked_host_free, but their pointers
  // are cleared below in either mode.
  if (!gpu_memory_counting_mode) {
    tracked_host_free(streams);
    tracked_host_free(events);
    tracked_host_free(group_start_host);
    tracked_host_free(group_end_host);
  }
  // Null handle arrays make a second call skip the destroy loop above.
  streams = nullptr;
  events = nullptr;
  group_start_host = group_end_host = nullptr;
  free_pinned(group_bounds);
  free_pinned(bin_count);
  free_pinned(polygon_nodes_host);
  free_pinned(group_width_host);
  free_pinned(group_cost);
  free_pinned(grid_params);
  // From here the list follows the order of allocate, which makes it easy to compare the two when
  // an array is added or removed.
  free_device(polygon_surface);
  free_device(polygon_active);
  free_device(polygon_element);
  free_device(polygon_face_nodes_first);
  free_device(polygon_nodes);
  free_device(cell_hash);
  free_device(cell_index);
  free_device(polygon_face_type);
  free_device(polygon_height);
  free_device(polygon_normal_area);
  free_device(polygon_face_coords);
  free_device(polygon_thickness);
  free_device(polygon_box);
  free_device(polygon_width);
  free_device(polygon_width_all);
  free_device(polygon_curvature);
  free_device(node_position);
  free_device(node_position_prev);
  free_device(point_order);
  free_device(point_polygon);
  free_device(point_xi);
  free_device(point_position);
  free_device(point_position_prev);
  free_device(point_coord);
  free_device(point_face_nodes_first);
  free_device(sorted_active);
  free_device(bin_count_dev);
  free_device(sort_index);
  free_device(sort_key);
  free_device(group_last);
  free_device(sorted_box);
  free_device(group_width);
  free_device(cell_start);
  free_device(cell_end);
  free_device(contact_face_nodes);
  free_device(broad_count);
  free_device(fine_count);
  free_device(broad_candidates);
  free_device(fine_polygon);
  free_device(fine_result);
  journal("contact release");
  return cudaSuccess;
}

// Adds the three slots of each of five records. The group record is left out although print_timing
// writes its row, so the printed rows can add up to more than this total.
float Contact::total_time() const {
  float total = 0.0f;
  for (const TimingRecord* r : {&sort_timer, &setup_timer, &broad_timer, &fine_timer, &ascii_timer})
    total += r->totals[0] + r->totals[1] + r->totals[2];
  return total;
}

// The flag only decides whether the ascii row is written. total_time includes that time
// regardless, so without the row the total can exceed the sum of the others.
void Contact::print_timing(bool ascii) const {
  setup_timer.write("setup");
  group_timer.write("group");
  sort_timer.write("sort");
  broad_timer.write("broad");
  fine_timer.write("fine");
  if (ascii) ascii_timer.write("ascii");
}
