// The contact points and polygons of the contact component: the point
// layout and polygon records built at set-up, the per-step point
// preparation with its travel budget, the clearing job and the polygon
// update.
#include <algorithm>
#include <utility>
#include <vector>

#include "gpu/component_journal.h"
#include "gpu/contact_component.h"
#include "gpu/cuda_checks.h"
#include "gpu/kernels/contact_point.h"
#include "gpu/kernels/contact_search.h"
#include "gpu/kernels/contact_setup.h"
#include "gpu/kernels/vector_operations.h"
#include "gpu/kestova_solver.h"
#include "gpu/tracked_memory.h"

namespace {

// Builds the contact point and polygon tables once, then readies positions for each step.
// initialize clears the device arrays, fills the polygon records and calls setup_points, which
// cuts the points into one batch per face type. prepare_points swaps present and previous
// positions, runs one kernel per batch and spends the search budget; its host copies start at
// once, or wait in pending_copies when a search is due. Polygon work goes through stream 0 and
// point work through stream 1, with events 0 to 2 marking their progress. keep_gaps must run
// before the slots are overwritten, carry_gaps after the new ones have arrived.
constexpr const char* source = "contact";

// The copy blocks, so a host vector may go out of scope right after the call. A count of 0 or less
// does nothing, which lets callers pass the data of an empty vector.
template <typename T>
void upload(T* device, const T* host, int64_t count) {
  if (count <= 0) return;
  check_cuda(cudaMemcpy(device, host, sizeof(T) * static_cast<size_t>(count), cudaMemcpyHostToDevice), __FILE__,
             __LINE__);
}

template <typename T>
void zero(T* device, int64_t count) {
  if (count <= 0) return;
  check_cuda(cudaMemset(device, 0, sizeof(T) * static_cast<size_t>(count)), __FILE__, __LINE__);
}

}  // namespace

// Returns before the copy has finished, so the host side must stay valid and unchanged until the
// stream or a later event has been waited for. With gpu_sync_checks set it waits at once, which
// ties a failed copy to its own call.
void Contact::copy_async(void* destination, const void* source_address, size_t bytes, cudaMemcpyKind kind,
                         int32_t stream) {
  if (bytes == 0) return;
  check_cuda(cudaMemcpyAsync(destination, source_address, bytes, kind, streams[stream]), __FILE__, __LINE__);
  if (gpu_sync_checks) check_cuda(cudaStreamSynchronize(streams[stream]), __FILE__, __LINE__);
}

// Counterpart of copy_async for copies queued by prepare_points; the direction is fixed, device to
// host. The caller picks the stream, since the search runs some of these copies beside a kernel
// and the rest on stream 0.
void Contact::run_pending_copy(const PendingCopy& copy, cudaStream_t stream) {
  const size_t bytes = static_cast<size_t>(copy.count) * static_cast<size_t>(copy.item_bytes);
  if (bytes == 0) return;
  check_cuda(cudaMemcpyAsync(copy.destination, copy.source, bytes, cudaMemcpyDeviceToHost, stream), __FILE__,
             __LINE__);
  if (gpu_sync_checks) check_cuda(cudaStreamSynchronize(stream), __FILE__, __LINE__);
}

// Packs the node lists of all faces end to end and notes where each begins. Faces of 4 and 3 nodes
// give face_start {0, 4} and 7 entries in nodes. The lists come out 0-based.
void Contact::build_face_node_lists(std::vector<int32_t>& nodes, std::vector<int32_t>& face_start) const {
  nodes.clear();
  face_start.assign(static_cast<size_t>(face_count), 0);
  for (int32_t f = 1; f <= face_count; ++f) {
    face_start[static_cast<size_t>(f - 1)] = static_cast<int32_t>(nodes.size());
    int32_t list[16] = {};
    contact_face_node_source(f, list);
    // A node number of 0 ends a list, so a face with all 16 places filled needs the bound on k to
    // stop.
    for (int32_t k = 0; k < 16 && list[k] != 0; ++k) nodes.push_back(list[k] - 1);
  }
}

// Only the first two of the three stored local coordinates are used, narrowed to float.
void Contact::upload_point_xi() {
  std::vector<contact::Vec2> xi(static_cast<size_t>(point_count));
  for (int32_t i = 0; i < point_count; ++i)
    xi[static_cast<size_t>(i)] = {static_cast<float>(create.point_local_coords[3 * int64_t{i}]),
                                  static_cast<float>(create.point_local_coords[3 * int64_t{i} + 1])};
  upload(point_xi, xi.data(), point_count);
}

// Sorts the polygons by face type on the device, then writes each type's points as one contiguous
// slice of point_order, so that prepare_points can launch one kernel per type. The cell arrays of
// the search serve as scratch here, so this has to be done before a search uses them.
void Contact::setup_points() {
  const size_t P = static_cast<size_t>(polygon_count);
  auto* scratch = static_cast<uint32_t*>(tracked_cuda_malloc(std::max<size_t>(P, 1), sizeof(uint32_t), source, __LINE__));
  upload_point_xi();
  std::vector<int32_t> nodes, face_start;
  build_face_node_lists(nodes, face_start);
  std::vector<uint32_t> order(P), key(P);
  std::vector<int32_t> polygon_start(P), point_list;
  for (size_t p = 0; p < P; ++p) {
    order[p] = static_cast<uint32_t>(p);
    const int32_t face = create.polygon_faces[p] - 1;
    // Face types are stored from 1, while the sort keys run from 0 so that they can index the six
    // entries of starts and ends.
    key[p] = static_cast<uint32_t>(create.face_records[6 * int64_t{face} + 4] - 1);
    polygon_start[p] = face_start[static_cast<size_t>(face)];
  }
  // Just the length of a range matters in this loop: ranges {1, 4, 6} give the list 0, 0, 0, 1, 1,
  // the owning polygon of each point in point order.
  for (size_t p = 0; p < P; ++p)
    for (int32_t k = create.point_ranges[p]; k < create.point_ranges[p + 1]; ++k)
      point_list.push_back(static_cast<int32_t>(p));
  upload(scratch, order.data(), polygon_count);
  upload(polygon_face_type, key.data(), polygon_count);
  upload(contact_face_nodes, nodes.data(), static_cast<int64_t>(nodes.size()));
  upload(polygon_face_nodes_first, polygon_start.data(), polygon_count);
  upload(point_polygon, point_list.data(), static_cast<int64_t>(point_list.size()));
  // The polygons sorted by face type, and where each type starts and ends.
  uint32_t starts[6] = {}, ends[6] = {};
  if (P > 0) {
    // The sort moves the keys in polygon_face_type and carries the polygon numbers in scratch
    // along. Keys 2, 0, 2 become 0, 2, 2, with polygon 1 now in front.
    sort_by_key_on_stream(polygon_face_type, scratch, P, allocator, nullptr);
    launch_contact_find_cell_start(cell_start, cell_end, polygon_face_type, static_cast<uint32_t>(P), 6, nullptr);
    check_cuda(cudaMemcpy(starts, cell_start, sizeof starts, cudaMemcpyDeviceToHost), __FILE__, __LINE__);
    check_cuda(cudaMemcpy(ends, cell_end, sizeof ends, cudaMemcpyDeviceToHost), __FILE__, __LINE__);
    check_cuda(cudaMemcpy(order.data(), scratch, sizeof(uint32_t) * P, cudaMemcpyDeviceToHost), __FILE__, __LINE__);
    // The sort left the types in sorted order, but the fine search is handed this array together
    // with unsorted polygon arrays, so the original order is put back.
    upload(polygon_face_type, key.data(), polygon_count);
  }
  point_batches.clear();
  // Equal start and end mean that no polygon has the type. In the example above type 1 gets sorted
  // places 0 to 1 and type 3 places 1 to 3, so two batches result.
  for (int32_t k = 0; k < 6; ++k)
    if (starts[k] != ends[k])
      point_batches.push_back({k + 1, static_cast<int32_t>(starts[k]), 0, static_cast<int32_t>(ends[k] - starts[k]), 0});
  int32_t offset = 0;
  // Each batch takes the next free slice of the two device arrays. firsts repeats the polygon's
  // offset into the node lists for every point, so both arrays share one index.
  for (PointBatch& batch : point_batches) {
    std::vector<int32_t> points, firsts;
    for (int32_t j = batch.first_sorted; j < batch.first_sorted + batch.polygon_count; ++j) {
      const uint32_t q = order[static_cast<size_t>(j)];
      // Both bounds go down by 1 because the ranges are 1-based: a range from 4 to 7 gives the
      // points 3, 4 and 5.
      for (int32_t i = create.point_ranges[q] - 1; i < create.point_ranges[q + 1] - 1; ++i) {
        points.push_back(i);
        firsts.push_back(polygon_start[q]);
      }
    }
    upload(point_order + offset, points.data(), static_cast<int64_t>(points.size()));
    upload(point_face_nodes_first + offset, firsts.data(), static_cast<int64_t>(firsts.size()));
    batch.first_point = offset;
    batch.point_count = static_cast<int32_t>(points.size());
    offset += batch.point_count;
  }
  tracked_cuda_free(scratch, source, __LINE__);
}

// Writes into the host records that polygon_nodes is uploaded from and that default_width reads,
// so no copy from them may be in flight. Node numbers become 0-based.
void Contact::build_polygon_nodes(const int32_t* connectivity, const int32_t* edges) {
  for (int64_t p = 0; p < polygon_count; ++p) {
    contact::Int4& record = polygon_nodes_host[p];
    record.x = connectivity[3 * p] - 1;
    record.y = connectivity[3 * p + 1] - 1;
    record.z = connectivity[3 * p + 2] - 1;
    // One bit per edge, set only where the flag is exactly 1: flags 1, 0, 1 give 1 + 4 = 5.
    record.w = (edges[3 * p] == 1 ? 1 : 0) + (edges[3 * p + 1] == 1 ? 2 : 0) + (edges[3 * p + 2] == 1 ? 4 : 0);
  }
}

// The clears come first because setup_points and the uploads fill several of the same arrays.
// Errors are reported through check_cuda; the returned value is cudaSuccess whenever the end is
// reached.
cudaError_t Contact::initialize(double* node_coordinates) {
  const int64_t P = polygon_count, N = node_count, Pt = point_count;
  zero(broad_candidates, broad_list_length);
  zero(fine_polygon, fine_list_length);
  zero(fine_result, fine_list_length);
  zero(node_position, N);
  zero(node_position_prev, N);
  zero(contact_face_nodes, face_node_count);
  zero(polygon_face_nodes_first, P);
  zero(point_order, Pt);
  zero(point_face_nodes_first, Pt);
  zero(point_position, Pt);
  zero(point_coord, 3 * Pt);
  zero(point_position_prev, Pt);
  zero(polygon_width, P);
  zero(polygon_width_all, P);
  // All polygons count as active until update_polygons or the first search brings the host's own
  // flags.
  const std::vector<int32_t> all_active(static_cast<size_t>(P), 1);
  upload(polygon_active, all_active.data(), P);
  build_polygon_nodes(create.polygon_connectivity, create.polygon_edges);
  upload(polygon_nodes, polygon_nodes_host, P);
  upload(polygon_surface, create.polygon_surface_ids, P);
  upload(polygon_face_coords, reinterpret_cast<const contact::Vec2*>(create.polygon_face_coords_host), 3 * P);
  setup_points();
  // The pointer is adopted, not copied: the kernels read node positions straight from the caller's
  // array, which must outlive its use here.
  node_coord = node_coordinates;
  journal("contact initialize");
  return cudaSuccess;
}

// Sends changed polygon data on stream 0 and returns while the last copy may still be running. The
// caller must leave the arrays alone until that stream has caught up.
cudaError_t Contact::update_polygons(int32_t* active, int32_t* connectivity, int32_t* edges, float* face_coords) {
  journal("contact update polygons");
  const int64_t P = polygon_count;
  // Pinning is done once, with the arrays of the first call.
  if (!polygons_pinned_) {
    register_host_memory(face_coords, static_cast<uint64_t>(6 * P), sizeof(float), __FILE__, __LINE__);
    register_host_memory(edges, static_cast<uint64_t>(3 * P), sizeof(int32_t), __FILE__, __LINE__);
    register_host_memory(active, static_cast<uint64_t>(P), sizeof(int32_t), __FILE__, __LINE__);
    polygons_pinned_ = true;
  }
  timer_start_slot(setup_timer.send);
  copy_async(polygon_face_coords, face_coords, sizeof(float) * 6 * static_cast<size_t>(P), cudaMemcpyHostToDevice, 0);
  copy_async(polygon_active, active, sizeof(int32_t) * static_cast<size_t>(P), cudaMemcpyHostToDevice, 0);
  // The copy of the previous update may still read the host records.
  check_cuda(cudaStreamSynchronize(streams[0]), __FILE__, __LINE__);
  build_polygon_nodes(connectivity, edges);
  copy_async(polygon_nodes, polygon_nodes_host, sizeof(contact::Int4) * static_cast<size_t>(P),
             cudaMemcpyHostToDevice, 0);
  // Marks the end of the polygon upload. The search makes stream 2 wait for this event before it
  // clears its results and runs the fine phase.
  check_cuda(cudaEventRecord(events[2], streams[0]), __FILE__, __LINE__);
  timer_record_stop(setup_timer.send);
  return cudaSuccess;
}

// Works on host arrays only, and skips those the record leaves null. The distances it sets to 0
// are later refilled by carry_gaps for pairs that persist.
cudaError_t Contact::clear_results(ContactPreParam record, int32_t slots) {
  journal("contact clear results");
  const ContactPrepareView v = ContactPrepareView::from(record);
  timer_start_slot(setup_timer.compute);
  if (v.contact_force != nullptr) std::fill_n(v.contact_force, 3 * int64_t{node_count}, 0.0f);
  if (v.slot_distance != nullptr) std::fill_n(v.slot_distance, int64_t{slots} * point_count, 0.0f);
  timer_record_stop(setup_timer.compute);
  return cudaSuccess;
}

// Saves the polygon and gap of each slot so that a gap can follow its pair when the next search
// puts it in another slot. Slot k of point p sits at k * point_count + p. Nothing is kept before
// the first search, as slot_polygon_host_ is set there.
void Contact::keep_gaps(float* distances) {
  slot_distance_host_ = distances;
  kept_slots_ = 0;
  if (distances == nullptr || slot_polygon_host_ == nullptr || fine_slots_used <= 0) return;
  const size_t entries = static_cast<size_t>(fine_slots_used) * static_cast<size_t>(point_count);
  // The buffers only grow, so kept_slots_ and not their size tells how much of them is valid.
  if (kept_polygon_.size() < entries) {
    kept_polygon_.resize(entries);
    kept_distance_.resize(entries);
  }
  std::copy_n(slot_polygon_host_, entries, kept_polygon_.begin());
  std::copy_n(distances, entries, kept_distance_.begin());
  kept_slots_ = fine_slots_used;
}

// Matches by polygon number, point by point. If a point held polygons 7 and 9 with gaps 0.1 and
// 0.2 and now holds 9 and 4, slot 0 receives 0.2 and slot 1 keeps what the clearing left. It must
// run after the slot copy has finished, hence the call from sync.
void Contact::carry_gaps() {
  if (kept_slots_ <= 0 || slot_distance_host_ == nullptr || slot_polygon_host_ == nullptr) return;
  const int64_t Pt = point_count;
  for (int64_t p = 0; p < Pt; ++p) {
    for (int32_t k = 0; k < fine_slots_used; ++k) {
      const int32_t q = slot_polygon_host_[k * Pt + p];
      // Slots fill from the front, so the first 0 ends the point's list.
      if (q == 0) break;
      for (int32_t j = 0; j < kept_slots_; ++j) {
        if (kept_polygon_[j * Pt + p] != q) continue;
        slot_distance_host_[k * Pt + p] = kept_distance_[j * Pt + p];
        break;
      }
    }
  }
  // The kept gaps are used once; another sync without a new keep_gaps changes nothing.
  kept_slots_ = 0;
}

// Expects to run before search in each step: it decides whether one is due and leaves the deferred
// copies for it. The host addresses in the record must stay valid until sync returns.
cudaError_t Contact::prepare_points(const ContactPreParam& record) {
  journal("contact prepare points");
  const ContactPrepareView v = ContactPrepareView::from(record);
  // The last search's slots and the gaps the host left in them, before this
  // step's clearing job sets the gaps to 0.
  keep_gaps(v.slot_distance);
  const int64_t P = polygon_count, Pt = point_count;
  const bool first = !prepared_once_;
  if (first) {
    register_host_memory(v.point_coords, static_cast<uint64_t>(3 * Pt), sizeof(double), __FILE__, __LINE__);
    register_host_memory(v.point_coords_first, static_cast<uint64_t>(3 * Pt), sizeof(double), __FILE__, __LINE__);
    register_host_memory(v.polygon_normals, static_cast<uint64_t>(4 * P), sizeof(float), __FILE__, __LINE__);
    register_host_memory(v.polygon_heights, static_cast<uint64_t>(P), sizeof(float), __FILE__, __LINE__);
    prepared_once_ = true;
  }
  timer_start_slot(setup_timer.receive);
  // Swapping the pointers makes the last positions the previous ones without a copy. The kernels
  // below then overwrite the older arrays.
  std::swap(node_position, node_position_prev);
  std::swap(point_position, point_position_prev);
  // Normals and heights are computed on stream 0 while the points go through stream 1; the events
  // let the fine search wait for both.
  launch_contact_normal_area(polygon_nodes, node_coord, polygon_normal_area, polygon_height, polygon_count, streams[0]);
  check_cuda(cudaEventRecord(events[0], streams[0]), __FILE__, __LINE__);
  launch_contact_convert_coord_to_float(node_coord, node_position, node_count, streams[1]);
  for (const PointBatch& batch : point_batches) {
    if (batch.point_count <= 0) continue;
    launch_contact_point(point_order + batch.first_point, point_xi, point_face_nodes_first + batch.first_point,
                         contact_face_nodes, node_coord, point_position, point_coord, batch.point_count,
                         batch.batch_face_type, streams[1]);
  }
  check_cuda(cudaEventRecord(events[1], streams[1]), __FILE__, __LINE__);
  if (first) {
    // The nodes too: without a previous position the first fine search
    // would see every face moving by its whole position.
    copy_async(node_position_prev, node_position, sizeof(contact::Vec4) * static_cast<size_t>(node_count),
               cudaMemcpyDeviceToDevice, 1);
    copy_async(point_position_prev, point_position, sizeof(contact::Vec4) * static_cast<size_t>(Pt),
               cudaMemcpyDeviceToDevice, 1);
    // The host's previous point coordinates start as the present ones; a
    // continued run keeps its dumped ones, the points of the step before
    // (the contact evaluation reads each point's motion of the step from
    // them: taken as no motion, a point in contact took a part of its
    // penetration as an initial offset).
    if (v.sim_time == 0.0)
      copy_async(v.point_coords_first, point_coord, sizeof(double) * 3 * static_cast<size_t>(Pt),
                 cudaMemcpyDeviceToHost, 1);
  }
  // The travel of this step and the budget of the broad search.
  if (max_velocity != 0.0f)
    max_velocity_change = static_cast<float>((v.max_speed / static_cast<double>(max_velocity) - 1.0) * 100.0);
  // Set only after the change in percent was formed from the old value: from 2.0 to 2.5 is 25 %.
  max_velocity = static_cast<float>(v.max_speed);
  // A tenth is added to the top speed as a margin. Speed 10 and time step 0.001 give a travel of
  // 0.011.
  const double travel = static_cast<double>(max_velocity * 1.1f) * v.time_step;
  if (v.contact_rdat != nullptr) v.contact_rdat[98] = 2.0 * travel;
  if (v.travel_out != nullptr) *v.travel_out = travel;
  float step = static_cast<float>(travel);
  // Twice the travel, which covers two sides closing in on each other. In the example each step
  // costs 0.022; with a factor of 4 a fresh budget of 0.088 is used up after four more steps,
  // rounding aside.
  step = step + step;
  budget_step = step;
  search_tolerance -= step;
  // A spent budget asks for a search only when something moves: without
  // travel the last candidates stay valid (the budget of a model at rest
  // is 0 from the start and would ask every step).
  if ((step > 0.0f && search_tolerance <= 0.0f) || v.force_search != 0 || search_due) {
    // A forced search gets a budget of one step only, the others one of vel_factor steps. The flag
    // search_due then stays set until search has run.
    search_tolerance = static_cast<float>(v.force_search != 0 ? 1 : vel_factor) * step;
    if (v.search_request_out != nullptr) *v.search_request_out = 1;
    search_due = true;
  }
  if (search_due) {
    // The coordinates are queued in three pieces so that they can be spread over the groups of the
    // broad search. The queue is emptied from the back, so heights and normals leave first.
    for (int32_t third = 0; third < 3; ++third)
      pending_copies.push_back({Pt, sizeof(double), point_coord + third * Pt, v.point_coords + third * Pt});
    pending_copies.push_back({4 * P, sizeof(float), polygon_normal_area, v.polygon_normals});
    pending_copies.push_back({P, sizeof(float), polygon_height, v.polygon_heights});
  } else {
    // Each copy uses the stream that computed its data, so stream order alone keeps it behind the
    // kernel.
    copy_async(v.polygon_heights, polygon_height, sizeof(float) * static_cast<size_t>(P), cudaMemcpyDeviceToHost, 0);
    copy_async(v.polygon_normals, polygon_normal_area, sizeof(contact::Vec4) * static_cast<size_t>(P),
               cudaMemcpyDeviceToHost, 0);
    copy_async(v.point_coords, point_coord, sizeof(double) * 3 * static_cast<size_t>(Pt), cudaMemcpyDeviceToHost, 1);
  }
  timer_record_stop(setup_timer.receive);
  return cudaSuccess;
}
