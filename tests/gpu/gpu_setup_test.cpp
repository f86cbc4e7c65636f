// GPU set-up (memory plan, element slices), element job dispatch, element
// array transfers, force gathering, the component job entries, the
// shutdown and the timing report, with the component stand-ins.
#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

#include "contact_test_model.h"
#include "gpu_solver_support.h"

namespace {

using gpu_solver_test::FamilyArrays;
using gpu_solver_test::SolverTest;

class GpuSetUp : public SolverTest {};

// The family has 10 elements of 4 nodes and one integration point, with three history values an
// element. The slice from 6 with 4 elements thus starts at history value 18 and is 12 long. The
// last case asks for 5 elements from 8 on and is cut to the 2 that remain, 6 values from 24.
TEST_F(GpuSetUp, SlicesOfAFamily) {
  FamilyArrays family(10, 4, 1, 20);
  const ElemProcessInitParam& r = family.record;
  struct Case {
    int32_t first, count, n_elem, history_offset, history_length;
  };
  const Case cases[] = {{0, 3, 3, 0, 9}, {3, 3, 3, 9, 9}, {6, 4, 4, 18, 12}, {8, 5, 2, 24, 6}};
  for (const Case& c : cases) {
    const ElemProcessInitParam s = slice_element_params(r, 1, c.first, c.count);
    EXPECT_EQ(s.n_elem, c.n_elem);
    EXPECT_EQ(s.first_elem, c.first);
    EXPECT_EQ(s.node, r.node + 4 * c.first);
    EXPECT_EQ(s.lochis, r.lochis + c.first);
    EXPECT_EQ(s.history, r.history + c.history_offset);
    EXPECT_EQ(s.history_length, c.history_length);
  }
  // A slice at the family's end: no elements, the history stays, length 0.
  const ElemProcessInitParam end = slice_element_params(r, 1, 10, 3);
  EXPECT_EQ(end.n_elem, 0);
  EXPECT_EQ(end.history, r.history);
  EXPECT_EQ(end.history_length, 0);
  // Widths of the moved fields: a hexahedron slice at element 100.
  ElemProcessInitParam hex{};
  // One value is enough for the arrays whose addresses alone are compared. lochis gets an entry
  // for each of the 220 elements.
  std::vector<double> values(1);
  std::vector<int32_t> lochis(220, 1);
  hex.dxi_dy = hex.size_sf = hex.stress = values.data();
  hex.lochis = lochis.data();
  hex.history = values.data();
  hex.n_elem = 220;
  hex.ips_per_elem = 8;
  hex.nodes_per_elem = 8;
  const ElemProcessInitParam h = slice_element_params(hex, 2, 100, 120);
  // Arrays kept per integration point move by 100 elements * 8 points = 800 points times their
  // width, 9 here and 6 for the stress. size_sf is kept per element, so it moves by 100 times its
  // width.
  EXPECT_EQ(h.dxi_dy, hex.dxi_dy + 9 * 800);
  EXPECT_EQ(h.size_sf, hex.size_sf + 4 * 100);
  EXPECT_EQ(h.stress, hex.stress + 6 * 800);
  // An offset added to a null pointer would make an absent array look present, so the null has to
  // be passed on unchanged.
  EXPECT_EQ(h.uinv, nullptr) << "an absent array stays absent";
  const ElemProcessInitParam t = slice_element_params(hex, 1, 100, 120);
  EXPECT_EQ(t.size_sf, hex.size_sf + 2 * 100) << "tetrahedra: two values an element";
}

// Gives the element count of each object of a family, in the order of the solver's devices, so a
// division can be compared as one list.
std::vector<int32_t> slice_counts(GpuSolver& solver, int32_t family) {
  std::vector<int32_t> counts;
  for (ElementProcessing* o : solver.element_processors(family)) counts.push_back(o->record().n_elem);
  return counts;
}

TEST_F(GpuSetUp, ElementsAreDividedAmongTheDevices) {
  use_devices(3, 512);
  FamilyArrays ten(10, 4, 1, 20), two(2, 4, 1, 20);
  GpuSolver& solver = create(20, 3);
  solver.create_element_processing(1, ten.record);
  solver.create_element_processing(3, two.record);
  solver.setup();
  // Ten elements over three devices are 3 each, and the last device takes the remainder: 3, 3, 4.
  // The family of two has fewer elements than there are devices and goes whole to the first one.
  EXPECT_EQ(slice_counts(solver, 1), (std::vector<int32_t>{3, 3, 4}));
  EXPECT_EQ(slice_counts(solver, 3), (std::vector<int32_t>{2, 0, 0}));
  const std::vector<ElementProcessing*> tetq = solver.element_processors(3);
  // An empty slice keeps the family's history pointer unmoved and has length 0, so nothing points
  // beyond the array.
  EXPECT_EQ(tetq[1]->record().history, two.record.history);
  EXPECT_EQ(tetq[2]->record().history_length, 0);
  EXPECT_FALSE(solver.peer_enabled) << "three element devices";
  // The 12 MB are two nodal vectors on each of three devices. A vector of 60 doubles is far
  // smaller than a 2 MB block but takes up a whole one.
  EXPECT_NE(log().find("  General:                   12 MB [device 0 (33%), 1 (33%), 2 (33%)]\n"
                       "  Element processing:         4 MB [device 0 (33%), 1 (33%), 2 (33%)]\n"
                       "  Total:                     16 MB\n"),
            std::string::npos)
      << log();
  // Uploads of every family's objects, hexl order: tetl before tetq.
  const std::vector<std::string> lines = journal_lines();
  // Two families times three devices: the objects with empty slices upload as well.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].rfind("family 1 upload", 0), 0u);
  EXPECT_EQ(lines[5].rfind("family 3 upload", 0), 0u);
}

// Two equal devices share the elements evenly. Unlike the three devices above, a pair turns peer
// access on, which the log marks with (P2P).
TEST_F(GpuSetUp, WithoutTheManagementLibraryElementsGoToTheDevices) {
  use_devices(2, 512);
  FamilyArrays family(6, 4, 1, 20);
  GpuSolver& solver = create(20, 2);
  solver.create_element_processing(1, family.record);
  solver.setup();
  EXPECT_EQ(slice_counts(solver, 1), (std::vector<int32_t>{3, 3}));
  EXPECT_TRUE(solver.peer_enabled);
  EXPECT_NE(log().find(" MB [device 0 (50%), 1 (50%)] (P2P)\n"), std::string::npos) << log();
}

// Kept as a function because it is run both inside a death test, where it ends the child process,
// and directly, where it has to return.
void plan_too_much(GpuSolver& solver, FamilyArrays& family) {
  solver.create_element_processing(2, family.record);
  solver.setup();
}

TEST_F(GpuSetUp, AMemoryPlanBeyondTheDeviceIsReportedWithTheLogOn) {
  use_devices(1, 5);
  FamilyArrays family(10, 8, 8, 65536);
  // 196,608 degrees of freedom: one 2 MiB block a vector, 4 MB planned.
  GpuSolver& solver = create(65536, 1);
  // The anchors make this line the whole of the child's stderr. The child writes the details to
  // the same log file, which the parent reads afterwards.
  EXPECT_EXIT(plan_too_much(solver, family), testing::ExitedWithCode(1),
              "^ GPU memory allocation error. Please check gpu.info for information.$");
  const std::string text = log();
  const size_t at = text.find("[ MEMORY ALLOCATION ERROR ]");
  ASSERT_NE(at, std::string::npos) << text;
  // The plan needs 4 + 2 = 6 MB and the device has 5. The text is compared up to its end, so
  // nothing may follow the table. The reserve reads 0 MB because a single device sets none.
  EXPECT_EQ(text.substr(at),
            "[ MEMORY ALLOCATION ERROR ]\n\n"
            "  The total amount of required GPU memory exceeds the available memory\n"
            "  for the specific device. If the reported available memory is larger\n"
            "  than the required, but the error still persists, one of the following\n"
            "  reasons might explain the problem:\n\n"
            "  - Another process might have claimed some memory while this simulation was still initializing.\n"
            "  - The reported amount of required memory (below) is an approximation and not 100% accurate.\n"
            "  - For TCC-enabled multi-GPU systems, the solver reserves some memory (0 MB) for each device.\n"
            "    This is due to prevent the CUDA context from failing when starting additional simulations.\n\n"
            "  Required GPU memory:\n"
            "    General:                    4 MB\n"
            "    Element processing:         2 MB\n"
            "    Total:                      6 MB\n");
}

// The same 6 MB plan on the same 5 MB device: with the log switched off, setup returns and all ten
// elements go to the one device.
TEST_F(GpuSetUp, WithTheLogOffThePlanIsNotChecked) {
  use_devices(1, 5);
  FamilyArrays family(10, 8, 8, 65536);
  GpuSolver& solver = create(65536, 1, 0);
  plan_too_much(solver, family);
  EXPECT_EQ(slice_counts(solver, 2), (std::vector<int32_t>{10}));
}

// A component placed on device 5, which has no plan: the devices in use
// are 0 and 1.
void place_on_missing_device(const std::string& folder, int32_t group) {
  int32_t table[50];
  for (int32_t& id : table) id = -1;
  // Elements are placed on device 0, so the one number that cannot be found is the 5 of the group
  // under test.
  table[10] = 0;
  table[10 * group] = 5;
  gpu_solver_create(10, "1", (folder + "/").c_str(), 1, -1, 0, table, 0, 0, 1);
  // Static storage keeps the arrays in place until the process ends, so pointers held by a
  // component stay valid during setup.
  static float values[4];
  static int32_t ints[4] = {1, 1, 1, 1};
  // Only the component of the group under test is created: 0 is the conjugate gradient, 2 the
  // particles and 3 contact. Another component would not be sent to device 5 and would not help
  // the test.
  if (group == 0) gpu_create_conjugate_gradient(values, ints, ints, 4, 3);
  void* const a3[3] = {};
  void* const a9[9] = {};
  if (group == 2) gpu_create_particles(1, 1, 1, 1.0, a3, 0, a9);
  // Contact asks for the nodes of a face through this hook. Each face is a triangle on nodes 1, 2
  // and 3, and the other 13 of the 16 places are zero.
  contact_face_node_source = [](int32_t, int32_t nodes[16]) {
    for (int32_t k = 0; k < 16; ++k) nodes[k] = k < 3 ? k + 1 : 0;
  };
  if (group == 3) gpu_create_contact(1, 10, 1, 1, 1, 1, ints, ints, ints, ints, ints, ints, values, nullptr);
  gpu_solver_setup();
}

TEST_F(GpuSetUp, AComponentDeviceNotInUseStopsNamingIt) {
  use_devices(2, 64);
  // Group 1 is left out because its entries place the elements themselves. Each group runs in a
  // child process of its own, so the solvers do not meet.
  for (int32_t group : {0, 2, 3}) {
    SCOPED_TRACE(group);
    EXPECT_EXIT(place_on_missing_device(folder_.string(), group), testing::ExitedWithCode(1),
                "GPU device 5 asked for the .* is not among the devices in use");
  }
}

// Forces of the devices (a fixed pattern each, written into each device's
// force vector on its worker) on 1 to 4 devices, gathered into the host's
// force array, with the forces of host phases that run between the gather
// and the wait.
TEST_F(GpuSetUp, GatheredForcesAreTheHostsPlusEveryDevicesExactly) {
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    use_devices(n, 512);
    // Both switches belong to the emulation as a whole, not to this solver, so they are set anew
    // in each round and turned off at its end.
    device_emulation::set_cross_device_check(true);
    device_emulation::set_deferred_streams(true);
    current_device_cache = -1;
    const int32_t nodes = 30;
    // 23 elements do not divide evenly by 2, 3 or 4, so the slices differ in size, for instance 7,
    // 7 and 9. Their halved counts still have to add up to 11.5.
    FamilyArrays family(23, 4, 1, nodes);
    GpuSolver& solver = create(nodes, n);
    solver.create_element_processing(1, family.record);
    solver.setup();
    // Peer access is on for two or four devices and off for one or three, so the loop takes the
    // gather through both ways of working.
    EXPECT_EQ(solver.peer_enabled, n == 2 || n == 4);
    // Device i adds (i + 1) (k + 1) to entry k; each slice's damping work
    // is its element count halved.
    std::vector<std::vector<double>> patterns(static_cast<size_t>(n), std::vector<double>(3 * nodes));
    std::vector<double> expected(3 * nodes, 0.0);
    for (int i = 0; i < n; ++i)
      for (int32_t k = 0; k < 3 * nodes; ++k) {
        // The patterns are small whole numbers, which doubles add exactly in any order, so the
        // sums can be compared without a tolerance. With four devices entry 0 gets 1 + 2 + 3 + 4 =
        // 10.
        patterns[static_cast<size_t>(i)][static_cast<size_t>(k)] = (i + 1.0) * (k + 1.0);
        expected[static_cast<size_t>(k)] += (i + 1.0) * (k + 1.0);
      }
    for (ElementProcessing* o : solver.element_processors(1)) o->damping_work = 0.5f * o->record().n_elem;
    // The second step expects the same totals as the first, which fails if forces of the first
    // step are left on a device or in the staging memory.
    for (int step = 0; step < 2; ++step) {
      // The gather overwrites the host's array instead of adding to it, so the -5 must vanish: on
      // one device entry 0 ends as 1001, not 996.
      std::vector<double> coords(3 * nodes, 1.0), forces(3 * nodes, -5.0);
      gpu_send_nodal_vector(coords.data());
      gpu_clear_forces();
      for (int i = 0; i < n; ++i) {
        double* target = solver.device_forces[static_cast<size_t>(i)];
        const double* source = patterns[static_cast<size_t>(i)].data();
        // Each copy runs on the worker of the device that owns the target. 24 bytes a node are
        // three doubles. The source arrays outlive the job, as the workers are waited for below.
        solver.workers[static_cast<size_t>(i)]->enqueue(
            [target, source, nodes] { return cudaMemcpy(target, source, 24 * nodes, cudaMemcpyHostToDevice); });
      }
      // As the force job entry does: the devices' work is done.
      for (ThreadWorker* w : solver.workers) w->wait_idle();
      // The first device is slow to finish: its copy must still come
      // before the host phases add to the array.
      solver.workers[0]->enqueue([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return cudaSuccess;
      });
      double damping = 1.0;
      gpu_gather_forces(forces.data(), &damping);
      // The gather adds the damping work of every slice to the value passed in: 1 + 11.5 = 12.5.
      EXPECT_EQ(damping, 1.0 + 0.5 * 23);
      // Stands for the host phases. If the first device's copy arrived after this line, it would
      // wipe out the 1000 just added.
      for (double& f : forces) f += 1000.0;
      // The wait adds what the gather has not yet put into the array. It must come after the
      // gather and before the sums are read.
      gpu_wait_and_add_forces(forces.data());
      for (int32_t k = 0; k < 3 * nodes; ++k) ASSERT_EQ(forces[k], 1000.0 + expected[k]) << "entry " << k;
    }
    std::vector<ThreadWorker*> workers = solver.workers;
    gpu_solver_destroy();
    for (ThreadWorker* w : workers) delete w;
    device_emulation::set_cross_device_check(false);
    device_emulation::set_deferred_streams(false);
  }
}

// The staging memory of the second device is filled by hand with 7. The wait must add it only when
// a gather has been started; otherwise stale forces of an earlier step would enter the sum.
TEST_F(GpuSetUp, AWaitWithoutAGatherAddsNothing) {
  use_devices(2, 64);
  GpuSolver& solver = create(4, 2);
  solver.setup();
  ASSERT_EQ(solver.pinned_forces.size(), 2u);
  auto* staged = static_cast<double*>(solver.pinned_forces[1]);
  for (int k = 0; k < 12; ++k) staged[k] = 7.0;
  std::vector<double> forces(12, 0.0);
  gpu_wait_and_add_forces(forces.data());
  EXPECT_EQ(forces, std::vector<double>(12, 0.0));
}

TEST_F(GpuSetUp, JobsAndTransfersReachEachDevicesSlice) {
  use_devices(2, 512);
  GpuSolver& solver = create(20, 2);
  // Setup runs before the family exists, so it divides no elements. The family is divided by hand
  // below, with shares chosen to be unequal.
  solver.setup();
  // A hexahedron family of 100 + 120 elements (all on node 1, no geometry).
  std::vector<int32_t> node(220 * 8, 1), lochis(220, 1);
  std::vector<double> history(1), weights(8, 1.0), table(8 * 8 * 3, 0.0);
  ElemProcessInitParam record{};
  record.node = node.data();
  record.lochis = lochis.data();
  record.history = history.data();
  record.ip_weights = weights.data();
  record.ip_table = table.data();
  record.n_elem = 220;
  record.nodes_per_elem = 8;
  record.ips_per_elem = 8;
  record.n_nodes = 20;
  solver.create_element_processing(2, record);
  // The shares are fractions of the family: 100/220 and 120/220 have to come out as exactly 100
  // and 120 elements despite the rounding of floats. Family 2 sits at index 1 of family_objects.
  solver.init_element_processing(2, {100.0f / 220.0f, 120.0f / 220.0f}, record, solver.family_objects[1]);
  EXPECT_EQ(slice_counts(solver, 2), (std::vector<int32_t>{100, 120}));
  // The sizes show what each array is kept by: 9 and 6 values or 1 value for each integration
  // point, and one value or flag for each element.
  std::vector<double> jacobian(220 * 8 * 9), strain(220 * 8 * 6), volume(220 * 8), size(220);
  std::vector<int32_t> fail(220);
  gpu_element_kinematics(2, fail.data(), history.data(), size.data(), jacobian.data(), volume.data(),
                         strain.data(), history.data());
  const std::vector<ElementProcessing*> objects = solver.element_processors(2);
  EXPECT_EQ(objects[0]->last_kinematics.jacobian_inv, jacobian.data());
  EXPECT_EQ(objects[1]->last_kinematics.jacobian_inv, jacobian.data() + 9 * 800);
  EXPECT_EQ(objects[1]->last_kinematics.fail, fail.data() + 100);
  EXPECT_EQ(objects[1]->last_kinematics.strain_inc, strain.data() + 6 * 800);
  EXPECT_EQ(objects[1]->last_kinematics.coords, history.data()) << "not moved";
  gpu_element_stress(2, fail.data(), strain.data(), jacobian.data(), strain.data(), history.data(), history.data(),
                     nullptr, 1, 0, 0.25, 3.0);
  EXPECT_EQ(objects[1]->last_stress.rotation, jacobian.data() + 9 * 800);
  // The stiffness has six values an element, so it moves by 600, while the strain above has six a
  // point and moves by 4800.
  EXPECT_EQ(objects[1]->last_stress.stiffness, strain.data() + 6 * 100);
  EXPECT_EQ(objects[1]->last_stress.time_step, 0.25);
  EXPECT_EQ(objects[1]->last_stress.sim_time, 3.0);
  // The family's stretch goes out in two slices and comes back whole; one
  // element's values come from the device that holds it.
  std::vector<double> stretch(220 * 8 * 6), back(220 * 8 * 6, -1.0);
  // The values repeat after 997 entries, which matches neither the 48 values of an element nor the
  // start of the second slice, 4800. A slice copied to the wrong place therefore differs, and no
  // value equals the -1 used as filler.
  for (size_t k = 0; k < stretch.size(); ++k) stretch[k] = 1.0 + 0.001 * static_cast<double>(k % 997);
  gpu_set_element_array(2, 4, stretch.data());
  gpu_get_element_array(2, 4, back.data());
  EXPECT_EQ(back, stretch);
  std::vector<double> value(48, -1.0);
  // Elements are counted from 1 here: 101 is index 100, the first element on the second device,
  // and its 48 values start at 4800.
  gpu_get_element_data(2, 4, 101, value.data());
  EXPECT_EQ(value, std::vector<double>(stretch.begin() + 48 * 100, stretch.begin() + 48 * 101));
  std::fill(value.begin(), value.end(), -1.0);
  // With 220 elements, 221 is the first number beyond the family, the tightest test of the upper
  // bound.
  gpu_get_element_data(2, 4, 221, value.data());
  EXPECT_EQ(value, std::vector<double>(48, -1.0)) << "an element beyond the family copies nothing";
  EXPECT_GT(solver.getset_timing->totals[1], 0.0f) << "a write adds to the send total";
}

TEST_F(GpuSetUp, ComponentJobsShutdownAndTheTimingReport) {
  use_devices(2, 512);
  GpuSolver& solver = create(20, 2, 1, option_contact_ascii);
  FamilyArrays family(4, 4, 1, 20);
  solver.create_element_processing(1, family.record);
  std::vector<float> values(4);
  // 20 nodes have 60 degrees of freedom, and a row table needs one entry more than it has rows,
  // hence 61. All of them zero means that every row is empty.
  std::vector<int32_t> rows(61), columns(4);  // an empty matrix over 20 nodes
  gpu_create_conjugate_gradient(values.data(), rows.data(), columns.data(), 4, 60);
  // Two facing squares of one face each: four polygons, twelve points.
  contact_test::Model model;
  model.add_square(1, 0.0, 1.0, 0.0, true, 1, 1);
  model.add_square(1, 0.0, 1.0, 0.001, false, 2, 2);
  model.install();
  contact_face_node_source = contact_test::model_face_nodes;
  gpu_create_contact(904, 20, 2, model.polygon_count(), 0, 0, model.conn.data(), model.edges.data(),
                     model.surface.data(), model.faces.data(), model.face_records.data(), model.ranges.data(),
                     model.parloc.data(), model.xi.data());
  solver.setup();
  // Contact has a worker of its own beside those in workers, which is why it is also deleted
  // separately at the end.
  ASSERT_NE(solver.contact_worker, nullptr);
  EXPECT_EQ(solver.contact_worker->device_id, 1) << "the last device in use";
  EXPECT_EQ(solver.conjugate_worker, solver.workers[1]);
  std::vector<double> a(60);
  std::vector<int32_t> mask(60);
  // Drops the lines written during setup, so the counts below begin with the solve.
  journal_clear();
  gpu_cg_solve(a.data(), a.data(), mask.data());
  EXPECT_EQ(journal_lines().size(), 1u) << "the solve was waited for";
  gpu_cg_copy(values.data());
  EXPECT_EQ(journal_lines().size(), 2u);
  contact_test::StepArrays step(model);
  // The arrays are enlarged before prepare and search collect their addresses. A later resize
  // could move the storage and leave those addresses dangling.
  step.coords.resize(60, 0.0);  // the solver's 20 nodes
  step.force.resize(60, 0.0f);
  step.node_active.resize(20, 0);
  const ContactPreParam prepare = step.prepare(1.0, 1.0, 1, false);
  const ContactSearchParam search = step.search(1, 1.0, 1.0);
  void* a13[13];
  void* a14[14];
  std::copy(std::begin(prepare.arrays), std::end(prepare.arrays), a13);
  std::copy(std::begin(search.arrays), std::end(search.arrays), a14);
  gpu_contact_prepare(a13, 1, prepare.array, 1.0, 1.0);
  gpu_contact_sync();
  // 1e300 is far beyond the range of a float, and the inf in the expected journal shows that the
  // value is narrowed to one on its way to the search.
  gpu_contact_search(a14, 1e300, search.arrays_b[0], nullptr, 1, 1.0, 1.0);
  EXPECT_EQ(journal_lines(), (std::vector<std::string>{"conjugate gradient solve", "conjugate gradient values",
                                                       "contact prepare points", "contact clear results",
                                                       "contact sync", "contact search inf"}));
  // The timing report with fixed totals.
  for (TimingRecord* r : {solver.getset_timing, solver.forces_timing}) {
    r->totals[0] = 1.0f;
    r->totals[1] = 0.5f;
    r->totals[2] = 0.25f;
  }
  for (TimingRecord* r : {&solver.contact->setup_timer, &solver.contact->group_timer, &solver.contact->sort_timer,
                          &solver.contact->broad_timer, &solver.contact->fine_timer, &solver.contact->ascii_timer})
    r->totals[0] = r->totals[1] = r->totals[2] = 0.0f;
  // The one contact timer that is not zero, so the 2.000 of the Contact line can come from nowhere
  // else.
  solver.contact->broad_timer.totals[0] = 2.0f;
  // The solve above ran for real: its measured send and compute times are
  // replaced too, so the report's figures do not depend on the machine.
  solver.conjugate_gradient->timing.totals[0] = 0.0f;
  solver.conjugate_gradient->timing.totals[1] = 0.0f;
  // With the 4 seconds received here, the report's total is 3.5 + 2 + 4 = 9.5.
  solver.conjugate_gradient->timing.totals[2] = 4.0f;
  // The log already holds the setup's text. Its length is noted so that the comparison covers just
  // what the shutdown appends.
  const std::string before = log();
  // The worker pointers are taken out before the solver goes, as they cannot be read from it
  // afterwards.
  std::vector<ThreadWorker*> workers = solver.workers;
  ThreadWorker* contact_worker = solver.contact_worker;
  journal_clear();
  gpu_solver_destroy();
  delete contact_worker;
  for (ThreadWorker* w : workers) delete w;
  EXPECT_EQ(log().substr(before.size()),
            "\n[ GPU TIMING INFO ]\n\n"
            "  --------------------------------------------------------------------\n"
            "  MODULE                     TOTAL     COMPUTE        SEND     RECEIVE\n"
            "  --------------------------------------------------------------------\n"
            "  General                    3.500\n"
            "   get/set                   1.750       1.000       0.500       0.250\n"
            "   forces                    1.750       1.000       0.500       0.250\n"
            "  Contact                    2.000\n"
            "   setup                     0.000       0.000       0.000       0.000\n"
            "   group                     0.000       0.000       0.000       0.000\n"
            "   sort                      0.000       0.000       0.000       0.000\n"
            "   broad                     2.000       2.000       0.000       0.000\n"
            "   fine                      0.000       0.000       0.000       0.000\n"
            "   ascii                     0.000       0.000       0.000       0.000\n"
            "  Time integration           4.000\n"
            "   sms                       4.000       0.000       0.000       4.000\n"
            "  Total time                 9.500\n\n");
  // Every component releases its device storage before the first object is deleted. Two element
  // objects are released, one on each device, while three are deleted.
  EXPECT_EQ(journal_lines(),
            (std::vector<std::string>{"family 1 release on device 0", "family 1 release on device 1",
                                      "conjugate gradient release", "contact release", "contact statistics",
                                      "conjugate gradient deleted", "family 1 element object deleted",
                                      "family 1 element object deleted", "family 1 element object deleted"}));
}

}  // namespace
