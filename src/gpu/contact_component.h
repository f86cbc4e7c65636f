// Contact: the device side of the *CONTACT search on one device, driven by a
// worker thread of its own. It holds the contact triangles ("polygons"),
// the contact points on the contact faces, single-precision nodal
// coordinates and the work arrays of the broad and fine search; each
// contact step it recomputes the points, normals and heights, runs the
// search and returns the contact slots of every point to the host, which
// computes the forces. One object per run.
//
// Set-up jobs on the contact worker (each waited for): setup_memory,
// set_plan, initialize. Each step: prepare_points (host thread), the
// clear_results job, update_polygons when the host changed polygons,
// search (host thread), the sync job; at the end the release job, then
// the destructor. Device work is ordered by four streams and three events:
// stream 0 normals, heights, uploads and result copies (event 0 after the
// normals, then after the result copies), stream 1 node and point positions
// (event 1), stream 2 the fine search (waits for event 2, the polygon
// upload), stream 3 clears.
#pragma once

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "gpu/cached_allocator.h"
#include "gpu/device_plan.h"
#include "gpu/job_records.h"
#include "gpu/kernels/contact_geometry.h"
#include "platform/device_api.h"
#include "state/timers.h"

// The creation record by name: values then host arrays, in the record's
// order (job_records.h holds them as two plain arrays).
struct ContactCreateParam {
  int32_t analysis;      // 900 transient explicit, 901 forming ... 905 accurate
  int32_t node_count;
  int32_t face_count;    // exterior faces
  int32_t polygon_count;
  int32_t aux_count_1;   // carried, not read
  int32_t point_count;
  int32_t aux_count_2;   // carried, not read
  const int32_t* polygon_connectivity;  // three 1-based nodes per polygon
  const int32_t* polygon_edges;         // three edge flags per polygon, 1 a contact edge
  const int32_t* polygon_surface_ids;   // one surface id per polygon
  const int32_t* polygon_faces;         // 1-based exterior face per polygon
  const int32_t* face_records;          // six per face, the fifth the face type code
  const int32_t* point_ranges;          // P + 1: polygon p owns points [r(p), r(p+1)) (1-based)
  const float* polygon_face_coords_host;  // six per polygon: (xi, eta) of the three corners
  const double* point_local_coords;       // three per point: xi, eta, unused
  static ContactCreateParam from(const ContactInitParam& record);
};

// The step record of the point preparation by name.
struct ContactPrepareView {
  int32_t* collision_count_out;
  float* contact_force;
  float* slot_distance;
  float* polygon_normals;
  float* polygon_heights;
  float* polygon_h1;
  float* polygon_h2;
  float* polygon_h3;
  double* node_velocity;
  double* point_coords;
  double* point_coords_first;
  double* contact_rdat;
  double* travel_out;
  int32_t force_search;
  int32_t* search_request_out;
  double max_speed;
  double time_step;
  double sim_time;
  static ContactPrepareView from(const ContactPreParam& record);
};

// The search record by name.
struct ContactSearchView {
  int32_t* slot_polygon_out;   // polygon + 1 per slot, slot-major
  float* slot_data_out;        // four floats per slot, slot-major
  int32_t* polygon_active;
  int32_t* polygon_connectivity;
  int32_t* node_active;
  double* node_velocity;
  double* node_coordinates;
  float* polygon_curvature;    // outward, inward per polygon
  float* polygon_thickness;
  float* polygon_normals;      // four per polygon, the fourth the area
  float* polygon_h1;
  float* polygon_h2;
  float* polygon_h3;
  int32_t* polygon_element;    // two per polygon
  float search_width;
  int32_t* slot_count;         // in: the previous call's count; out: this call's
  void* counter;
  int32_t force_flag;
  double time_step;
  double sim_time;
  static ContactSearchView from(const ContactSearchParam& record);
};

// The contact points of one face type.
struct PointBatch {
  int32_t batch_face_type;  // face type code 1 to 6
  int32_t first_sorted;
  int32_t first_point;
  int32_t polygon_count;
  int32_t point_count;
};

// A device-to-host copy deferred into the search.
struct PendingCopy {
  int64_t count;
  int32_t item_bytes;
  const void* source;
  void* destination;
};

// One size group of a broad search.
struct SearchGroup {
  int32_t group;
  float width;
  int32_t first;
  int32_t count;
  uint32_t* sort_index;
  contact::Vec4* sorted_box;
  int32_t* sorted_active;
};

// Starts a slot of a timing record (timer_record_stop ends it).
inline void timer_start_slot(TimerSlot& slot) { slot.start = std::chrono::steady_clock::now(); }

// The face nodes of an exterior face (corners, then the extra nodes; the
// rest 0): the database's face_nodes unless a test installs its own.
using ContactFaceNodeSource = void (*)(int32_t face, int32_t nodes[16]);
inline ContactFaceNodeSource contact_face_node_source = nullptr;

class Contact {
 public:
  Contact(const ContactInitParam& record, int32_t options, bool setting, bool log_enabled,
          const std::string& log_path);
  // Appends the closing block of the statistics and frees the cached blocks.
  ~Contact();
  Contact(const Contact&) = delete;
  Contact& operator=(const Contact&) = delete;

  // Memory plan and allocation (counting when `real` is false).
  void allocate(bool real);
  void allocate_host();

  // Jobs of the contact worker.
  cudaError_t setup_memory();
  cudaError_t set_plan(DevicePlan record);
  cudaError_t initialize(double* node_coordinates);
  // Clears the host forces and the `slots` slot distances that the host
  // used (the slot count of the search before, passed by the caller so the
  // job does not read what the running search writes).
  cudaError_t clear_results(ContactPreParam record, int32_t slots);
  cudaError_t update_polygons(int32_t* active, int32_t* connectivity, int32_t* edges, float* face_coords);
  cudaError_t sync();
  cudaError_t release();

  // Direct calls on the host thread with the contact device current.
  cudaError_t prepare_points(const ContactPreParam& record);
  cudaError_t search(ContactSearchParam record);
  // The host renewed its search margin: the slots of the next search start
  // from gap 0, none takes a gap the host kept before.
  void forget_gaps() { kept_slots_ = 0; }

  // Total of the setup, sort, broad, fine and ascii rows; writes the rows.
  float total_time() const;
  void print_timing(bool ascii) const;

  // Point layout, polygon records and search steps.
  void setup_points();
  void build_face_node_lists(std::vector<int32_t>& nodes, std::vector<int32_t>& face_start) const;
  void upload_point_xi();
  void build_polygon_nodes(const int32_t* connectivity, const int32_t* edges);
  int32_t broad_search(const ContactSearchView& s);
  void polygon_boxes(const ContactSearchView& s);
  void build_groups();
  void search_group(const ContactSearchView& s, const SearchGroup& group);
  void setup_grid(float half_tolerance, float width, double time_step, double sim_time, int32_t count,
                  int32_t group, contact::ContactGridParams& grid);
  void adapt_vel_factor();
  float default_width(const int32_t* active, const double* coordinates, const float* normals) const;

  // The slot count the next clearing job must clear.
  int32_t slots_to_clear() const { return fine_slots_used; }

  TimingRecord setup_timer, sort_timer, broad_timer, fine_timer, group_timer, ascii_timer;

  // Counts, limits and search state.
  int32_t vel_factor = 1;
  int32_t vel_factor_base = 8;
  int32_t polygon_count = 0;
  int32_t max_grid_cells = 0;
  int32_t node_count = 0;
  int32_t face_count = 0;
  int32_t point_count = 0;
  int32_t fine_values = 4;
  int32_t fine_slots_used = 0;
  int32_t broad_max = 0;
  int32_t candidate_capacity = 10;
  int32_t group_count_min = 2;
  int32_t group_count_max = 3;
  int32_t group_count = 2;
  int32_t width_bins_max = 1000;
  int32_t width_bins = 1000;
  int32_t stream_count = 6;
  int32_t event_count = 6;
  float width_max = 0.0f, width_min = 0.0f;
  float max_velocity = 0.0f;
  float max_velocity_change = 0.0f;
  int32_t candidate_capacity_max = 50;
  int32_t fine_slots_peak = 0;
  int32_t broad_max_peak = 0;
  int32_t fine_slots = 4;
  int32_t broad_search_count = 0;
  int32_t fine_search_count = 0;
  int64_t broad_list_length = 0;
  int64_t fine_list_length = 0;
  int64_t face_node_count = 0;
  contact::ContactGridParams* grid_params = nullptr;
  float search_tolerance = 0.0f;
  // The budget a broad search is given per velocity factor (twice the
  // travel of the last preparation), and the host's search margin of the
  // last call: a margin that grew was renewed.
  float budget_step = 0.0f;
  float last_search_width = 0.0f;
  float width_default = 0.0f;
  int32_t analysis = 0;
  int32_t flags = 0;
  bool search_due = true;
  int32_t sync_state = 0;
  float node_box[6] = {0, 0, 0, 0, 0, 0};
  std::vector<SearchGroup> groups;
  std::vector<PointBatch> point_batches;
  std::vector<PendingCopy> pending_copies;
  // Repeated broad searches of the last call (0 to 3).
  int32_t last_repeats = 0;

  // Host arrays.
  int32_t* group_start_host = nullptr;
  int32_t* group_end_host = nullptr;
  int32_t* group_bounds = nullptr;
  int32_t* bin_count = nullptr;
  contact::Int4* polygon_nodes_host = nullptr;
  float* group_width_host = nullptr;
  float* group_cost = nullptr;
  cudaStream_t* streams = nullptr;
  cudaEvent_t* events = nullptr;

  // Device arrays.
  int32_t* polygon_surface = nullptr;
  int32_t* polygon_active = nullptr;
  contact::Int2* polygon_element = nullptr;
  int32_t* polygon_face_nodes_first = nullptr;
  contact::Int4* polygon_nodes = nullptr;
  uint32_t* cell_hash = nullptr;
  uint32_t* cell_index = nullptr;
  uint32_t* polygon_face_type = nullptr;
  float* polygon_height = nullptr;
  contact::Vec4* polygon_normal_area = nullptr;
  contact::Vec2* polygon_face_coords = nullptr;
  float* polygon_thickness = nullptr;
  contact::Vec4* polygon_box = nullptr;
  float* polygon_width = nullptr;
  float* polygon_width_all = nullptr;
  contact::Vec2* polygon_curvature = nullptr;
  contact::Vec4* node_position = nullptr;
  contact::Vec4* node_position_prev = nullptr;
  int32_t* point_order = nullptr;
  int32_t* point_polygon = nullptr;
  contact::Vec2* point_xi = nullptr;
  contact::Vec4* point_position = nullptr;
  contact::Vec4* point_position_prev = nullptr;
  double* point_coord = nullptr;
  int32_t* point_face_nodes_first = nullptr;
  int32_t* sorted_active = nullptr;
  int32_t* bin_count_dev = nullptr;
  uint32_t* sort_index = nullptr;
  uint32_t* sort_key = nullptr;
  uint32_t* group_last = nullptr;
  contact::Vec4* sorted_box = nullptr;
  float* group_width = nullptr;
  uint32_t* cell_start = nullptr;
  uint32_t* cell_end = nullptr;
  int32_t* contact_face_nodes = nullptr;
  int32_t* broad_count = nullptr;
  int32_t* fine_count = nullptr;
  int32_t* broad_candidates = nullptr;
  int32_t* fine_polygon = nullptr;
  contact::Vec4* fine_result = nullptr;

  // The solver's nodal coordinates on the contact device (not owned).
  double* node_coord = nullptr;

  DevicePlan plan{};
  std::string output_path;
  std::string colls_file, info_file;
  ContactCreateParam create{};
  std::ostringstream log_text;
  CachedAllocator allocator;

  // Entries of the start and end tables: every grid cell, the key past the
  // cells (inactive polygons) and one more; at least the six face types and
  // the size groups.
  int64_t cell_table_entries() const;

 private:
  // Appends text to a statistics file; a file that cannot be opened is
  // reported once and skipped.
  void append_statistics(const std::string& path, const std::string& text);
  void copy_async(void* destination, const void* source, size_t bytes, cudaMemcpyKind kind, int32_t stream);
  void run_pending_copy(const PendingCopy& copy, cudaStream_t stream);

  // The host's gaps of the last search's slots: kept when the next step
  // starts (before its clearing job), handed on at the wait to the slots
  // of the new search that hold the same face, so that between the host's
  // renewals a face out of reach is passed over as in the host's search.
  void keep_gaps(float* distances);
  void carry_gaps();
  std::vector<int32_t> kept_polygon_;
  std::vector<float> kept_distance_;
  int32_t kept_slots_ = 0;
  int32_t* slot_polygon_host_ = nullptr;
  float* slot_distance_host_ = nullptr;

  bool statistics_warned_ = false;
  // First-call work of this object (pinning, first copies).
  bool prepared_once_ = false;
  bool searched_once_ = false;
  bool polygons_pinned_ = false;
  bool group_records_ready_ = false;
};
