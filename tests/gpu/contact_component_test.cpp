// The contact component on an emulated device: construction, memory plan,
// statistics files, polygon records, the point preparation and its search
// budget, and whole searches against a brute-force host reference.
#include "gpu/contact_component.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "contact_search_reference.h"
#include "contact_test_model.h"
#include "gpu/component_journal.h"
#include "gpu/device_enumeration.h"
#include "gpu/tracked_memory.h"
#include "gpu_test_support.h"
#include "kernel_test_support.h"

namespace {

using contact_test::Model;
using contact_test::StepArrays;
using kernel_test::DeviceArray;

// Drives the contact component on an emulated device and checks its public fields, its log files
// and the host arrays it fills. Tests of constructor results or single methods build a Contact
// from bare counts, while search tests go through start(), which sets up memory and the first
// coordinates, and then step(), which runs prepare, clear, search and wait in that order. A
// StepArrays holds the host side of a step and is only worth reading after the wait. The
// component, its device coordinates and the buffer flip are shared fixture state, so a test that
// builds several models releases the component between them.
class ContactComponent : public gpu_test::GpuTest {
 protected:
  // The kernel device and the face node source must be in place before a test builds a component.
  // The source is a global hook, which is why TearDown sets it back to null.
  void SetUp() override {
    GpuTest::SetUp();
    kernel_test::use_kernel_device();
    contact_face_node_source = contact_test::model_face_nodes;
  }
  void TearDown() override {
    // Tests that build their own local Contact leave contact_ null. Where it is set, its device
    // memory is released first, while the coordinates and the base fixture's device still exist.
    if (contact_ != nullptr) contact_->release();
    contact_.reset();
    coords_.reset();
    contact_face_node_source = nullptr;
    GpuTest::TearDown();
  }

  // The statistics files are expected beside this log, so its folder decides where they are
  // written.
  std::string log_path() const { return (folder_ / "gpu.info").string(); }

  // A component set up on the model, as the solver's set-up jobs leave it.
  Contact& start(Model& m, int32_t flags = 0) {
    // Flag value 4 turns on the statistics files; the default 0 leaves them off.
    contact_ = std::make_unique<Contact>(m.record(), flags, false, true, log_path());
    contact_->setup_memory();
    DevicePlan plan{};
    contact_->set_plan(plan);
    // The component is initialised from this device array, and step() later overwrites the same
    // array in place, so it has to live as long as the component is used.
    coords_ = std::make_unique<DeviceArray<double>>(m.coords);
    contact_->initialize(coords_->get());
    return *contact_;
  }

  // One contact step as the solver drives it: coordinates to the device,
  // preparation and clearing, search, wait.
  void step(StepArrays& s, double speed, double dt, double time, int32_t force = 0, float margin = 0.0f) {
    check_cuda(cudaMemcpy(coords_->get(), s.coords.data(), sizeof(double) * s.coords.size(), cudaMemcpyHostToDevice),
               __FILE__, __LINE__);
    // The flip picks which of the two point buffers receives this step's points: the first step of
    // a test fills point_a, the second point_b. It is not reset by start(), so it carries on
    // across the models of one test.
    const ContactPreParam pre = s.prepare(speed, dt, force, flip_);
    flip_ = !flip_;
    // The count is taken before the preparation and handed over by value, so the clearing does not
    // depend on what a later search does to the component's own slot count.
    const int32_t slots = contact_->slots_to_clear();
    contact_->prepare_points(pre);
    contact_->clear_results(pre, slots);
    ContactSearchParam search = s.search(force, dt, time);
    search.value = margin;  // the host's search margin
    contact_->search(search);
    // Copies to the host may still be under way until this returns; the StepArrays are compared
    // only afterwards.
    contact_->sync();
  }

  std::unique_ptr<Contact> contact_;
  std::unique_ptr<DeviceArray<double>> coords_;
  bool flip_ = false;
};

// A record with three counts set and the rest zero. It is enough for the constructor and for
// methods that work on plain fields, but it describes no mesh to search.
ContactInitParam counts_only(int32_t analysis, int32_t polygons, int32_t points = 0) {
  ContactInitParam r{};
  r.values[0] = analysis;
  r.values[3] = polygons;
  r.values[5] = points;
  return r;
}

TEST_F(ContactComponent, TheAnalysisTypeSetsTheVelocityFactor) {
  struct Case {
    int32_t analysis, base, start;
  };
  // Only 900 starts below its base, with factor 1 against 8. The last row, type 1, shows a code
  // outside the 900s getting the same 8 as 907.
  const Case cases[] = {{900, 8, 1}, {901, 20, 20}, {902, 5, 5}, {903, 10, 10}, {904, 10, 10},
                        {905, 5, 5}, {906, 20, 20}, {907, 8, 8}, {1, 8, 8}};
  for (const Case& c : cases) {
    const Contact contact(counts_only(c.analysis, 1), 0, false, true, log_path());
    EXPECT_EQ(contact.vel_factor_base, c.base) << c.analysis;
    EXPECT_EQ(contact.vel_factor, c.start) << c.analysis;
  }
}

TEST_F(ContactComponent, TwentyThousandPolygonsSwitchToTheLargerGroupCounts) {
  struct Case {
    int32_t polygons, min, max, count;
  };
  // The two cases sit on either side of the threshold, so a change from "at least" to "more than"
  // would fail the second. The cell limit follows the polygon count on both sides: 199990 and
  // 200000.
  for (const Case& c : {Case{19999, 2, 3, 2}, Case{20000, 6, 15, 6}}) {
    const Contact contact(counts_only(904, c.polygons), 0, false, true, log_path());
    EXPECT_EQ(contact.group_count_min, c.min) << c.polygons;
    EXPECT_EQ(contact.group_count_max, c.max) << c.polygons;
    EXPECT_EQ(contact.group_count, c.count) << c.polygons;
    EXPECT_EQ(contact.max_grid_cells, 10 * c.polygons);
  }
}

TEST_F(ContactComponent, StatisticsFilesOnlyUnderTheirOptionWithExactHeaderAndClosing) {
  {
    const Contact quiet(counts_only(904, 3, 7), 0, false, true, log_path());
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "contact_max_colls.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "contact_gpu_info.txt"));
  {
    // The column header is read while the component is still alive, so it must have reached the
    // disk by the end of the constructor. The information file is read after the scope closes,
    // because its totals are written when the component is destroyed.
    const Contact loud(counts_only(904, 3, 7), 4, false, true, log_path());
    EXPECT_EQ(gpu_test::read_file(folder_ / "contact_max_colls.txt"), "broad\tfine\tforce\trsearch\tfac\ttol\n");
  }
  const std::string dashes(50, '-');
  EXPECT_EQ(gpu_test::read_file(folder_ / "contact_gpu_info.txt"),
            dashes + "\n Contact information\n" + dashes +
                "\n Analysis: 904\n Points:   7\n Polygons: 3\n Multiple: 10\n\n" + dashes +
                "\n\n Maximum collisions:       0 (0)\n Num broad searches:       0 (0.00)\n"
                " Num fine searches:        0\n");
}

TEST_F(ContactComponent, AStatisticsFolderThatCannotBeWrittenIsReportedOnceAndSkipped) {
  // The capture spans both construction and destruction, so a second warning from the closing
  // totals would be caught as well.
  testing::internal::CaptureStdout();
  {
    const Contact contact(counts_only(904, 3, 7), 4, false, true, (folder_ / "missing" / "gpu.info").string());
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("contact_max_colls.txt cannot be written"), std::string::npos) << out;
  // Looks for a second "Warning" starting one character after the first.
  EXPECT_EQ(out.find("Warning", out.find("Warning") + 1), std::string::npos) << "reported once: " << out;
}

TEST_F(ContactComponent, TheCountingPassPlansWhatTheRealPassAllocates) {
  Model m;
  m.add_square(3, 0.0, 3.0, 0.0, true, 1, 1);
  m.add_square(2, 0.5, 2.0, 0.1, false, 2, 100);
  // This component is never set up; it only runs allocate() in counting mode, so its plan can be
  // compared with what a second component on the same model really takes.
  Contact counted(m.record(), 0, false, true, log_path());
  tracked_memory_mb("contact");
  counted.allocate(false);
  EXPECT_FALSE(gpu_memory_counting_mode) << "the flag is left as found";
  EXPECT_EQ(counted.fine_result, nullptr) << "nothing allocated";
  uint64_t planned = 0;
  // The list can hold entries under other names, so only those tagged "contact" are added up.
  for (const TrackedAllocation& a : planned_allocations)
    if (std::string(a.file) == "contact") planned += a.size;
  tracked_memory_mb("contact");
  // The baseline is read after the counting pass, so the difference covers just what start()
  // allocates. The test's own coordinate array must stay out of this counter, or the two sums
  // would differ.
  const uint64_t before = gpu_allocated_bytes.load();
  start(m);
  EXPECT_GT(planned, 0u);
  EXPECT_EQ(gpu_allocated_bytes.load() - before, planned) << "the same arrays and cached block, byte for byte";
}

TEST_F(ContactComponent, EdgeFlagsOfOneSetTheirBitAndOthersNone) {
  Model m;
  m.add_square(1, 0.0, 1.0, 0.0, true, 1, 1);
  Contact& c = start(m);
  // Two triangles with 1-based nodes, three per polygon. The corners land in x, y and z less one,
  // and the edge bits in w.
  const int32_t conn[6] = {1, 2, 3, 4, 3, 2};
  struct Case {
    int32_t flags[3];
    int32_t bits;
  };
  // Edge n sets bit n only when its flag is exactly 1. {1, 0, 1} gives 1 + 4 = 5, while in {2, -1,
  // 1} just the third edge counts, giving 4.
  const Case cases[] = {{{1, 0, 1}, 5}, {{2, -1, 1}, 4}, {{1, 1, 1}, 7}, {{0, 2, -1}, 0}};
  for (const Case& k : cases) {
    const int32_t edges[6] = {k.flags[0], k.flags[1], k.flags[2], 0, 0, 0};
    c.build_polygon_nodes(conn, edges);
    EXPECT_EQ(c.polygon_nodes_host[0].w, k.bits);
    EXPECT_EQ(c.polygon_nodes_host[0].x, 0) << "0-based corners";
    // The second triangle is 4, 3, 2, so its middle corner is 3 - 1 = 2.
    EXPECT_EQ(c.polygon_nodes_host[1].y, 2);
  }
}

// Reads a device array of the component.
template <typename T>
std::vector<T> read_device(const T* device, size_t count) {
  std::vector<T> host(count);
  // A count of zero makes no copy, so the device pointer is not used then.
  if (count > 0)
    check_cuda(cudaMemcpy(host.data(), device, sizeof(T) * count, cudaMemcpyDeviceToHost), __FILE__, __LINE__);
  return host;
}

// Compares the last search of the component with the brute-force
// reference: the same candidates per point and the same slots, gaps within
// 1e-6 of the face size. Returns the points compared and the slots seen.
struct Comparison {
  // Points are either compared or skipped as doubtful. Slots counts the matched slots, and
  // penetrating those whose reference gap is positive, which is the sign of an overlap.
  int32_t compared = 0, skipped = 0, slots = 0, penetrating = 0;
};

// A slot is compared with the reference entry of the same polygon among
// those whose gaps tie within rounding (a point near a seam of the
// opposite block sees two faces at the same gap).
Comparison compare_with_reference(const Contact& c, const Model& m, const StepArrays& s, double face_size) {
  contact_test::Reference ref(m, s.coords, s.active);
  // The tolerance is read from the component after the search. Call this before another
  // preparation, which would spend part of the budget and leave the reference with a smaller reach
  // than the lists were built with.
  ref.half_tolerance = 0.5 * static_cast<double>(c.search_tolerance);
  ref.tolerance = c.search_tolerance;
  const int32_t Pt = m.point_count();
  const std::vector<int32_t> counts = read_device(c.broad_count, static_cast<size_t>(Pt));
  const std::vector<int32_t> lists = read_device(c.broad_candidates, static_cast<size_t>(c.candidate_capacity) * Pt);
  const int32_t used = s.slot_count[0];
  Comparison out;
  for (int32_t i = 0; i < Pt; ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    std::vector<int32_t> unsure;
    const std::vector<int32_t> expected = ref.candidates(i, unsure);
    std::vector<int32_t> found;
    // Lists are stored rank by rank across the points, so candidate k of point i is at k * Pt + i.
    // With 100 points, the third candidate of point 7 is entry 207.
    for (int32_t k = 0; k < counts[static_cast<size_t>(i)]; ++k) found.push_back(lists[static_cast<size_t>(k) * Pt + i]);
    std::set<int32_t> a(expected.begin(), expected.end()), b(found.begin(), found.end());
    // Polygons the reference cannot decide on are dropped from both sets, so either answer of the
    // device passes.
    for (const int32_t q : unsure) {
      a.erase(q);
      b.erase(q);
    }
    EXPECT_EQ(a, b) << "candidates";
    // A list filled to capacity may have lost candidates, and the comparison of sets would then
    // mean nothing.
    EXPECT_LT(static_cast<int32_t>(found.size()), c.candidate_capacity) << "no list may be full here";
    bool doubtful = !unsure.empty();
    // The reference's fine search gets the device's own list, so a candidate difference already
    // reported above is judged separately from the slots. It may also mark the point as doubtful.
    const std::vector<contact_test::Reference::Slot> slots = ref.fine(i, found, doubtful);
    if (doubtful) {
      ++out.skipped;
      continue;
    }
    ++out.compared;
    // Slot polygons are 1-based and 0 marks an empty slot, so the count stops at the first zero or
    // at the number of slots in use.
    int32_t written = 0;
    while (written < used && s.slot_polygon[static_cast<size_t>(written) * Pt + i] != 0) ++written;
    EXPECT_EQ(written, static_cast<int32_t>(std::min<size_t>(slots.size(), static_cast<size_t>(used))));
    // The expectation above does not stop the test on failure, so the count is cut here to keep
    // the loop inside the reference's slots.
    written = std::min(written, static_cast<int32_t>(slots.size()));
    for (int32_t k = 0; k < written; ++k) {
      const size_t at = static_cast<size_t>(k) * Pt + i;
      const contact_test::Reference::Slot& e = slots[static_cast<size_t>(k)];
      // The device may order equal gaps differently, so the slot is matched by polygon id among
      // the tied entries, and the values are then checked against that entry and not against the
      // one of rank k.
      const contact_test::Reference::Slot* match = nullptr;
      for (const contact_test::Reference::Slot& t : slots[static_cast<size_t>(k)].tied)
        if (t.id == s.slot_polygon[at]) match = &t;
      if (match == nullptr) {
        ADD_FAILURE() << "slot " << k << " holds " << s.slot_polygon[at] << ", expected " << e.id;
        continue;
      }
      // A slot holds four values: xi, eta, gap and edge distance. With 100 points, slot 1 of point
      // 7 has at = 107 and its gap at 430. The two lengths are allowed an error in proportion to
      // the face size; xi and eta are dimensionless and are not scaled.
      EXPECT_NEAR(s.slot_data[4 * at + 2], match->gap, 1e-6 * face_size) << "gap of slot " << k;
      EXPECT_NEAR(s.slot_data[4 * at], match->xi, 2e-5) << "xi of slot " << k;
      EXPECT_NEAR(s.slot_data[4 * at + 1], match->eta, 2e-5) << "eta of slot " << k;
      EXPECT_NEAR(s.slot_data[4 * at + 3], match->edge, 2e-5 * face_size) << "edge distance of slot " << k;
      ++out.slots;
      if (e.gap > 0) ++out.penetrating;
    }
  }
  return out;
}

TEST_F(ContactComponent, SearchesOfFacingBlocksMatchTheBruteForceReference) {
  struct Case {
    int32_t type_code;
    double amplitude;  // of the curved surfaces
    double gap;        // of the upper block: negative overlaps
    const char* why;
  };
  const Case cases[] = {
      {1, 0.0, -0.01, "linear triangles, overlapping"},
      {2, 0.0, -0.01, "bilinear quadrilaterals, overlapping"},
      {2, 0.0, 0.004, "bilinear quadrilaterals, apart within the tolerance"},
      {3, 0.05, -0.01, "curved quadratic triangles"},
      {4, 0.05, -0.01, "curved quadratic quadrilaterals"},
      {5, 0.05, -0.01, "curved cubic triangles"},
      {6, 0.05, -0.01, "curved cubic quadrilaterals"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    Model m;
    // The lower patches cover 0 to 4 in x and y. The upper ones cover 0.2 to 3.8 in steps of 1.2,
    // so they stay inside the lower border and their corners miss the lower ones.
    auto lower = [&](double x, double y) { return k.amplitude * std::sin(1.3 * x) * std::cos(0.9 * y); };
    auto upper = [&](double x, double y) { return lower(x, y) + k.gap; };
    for (int32_t j = 0; j < 4; ++j)
      for (int32_t i = 0; i < 4; ++i) m.add_patch(k.type_code, i, j, 1.0, lower, true, 1, 1 + 4 * j + i);
    for (int32_t j = 0; j < 3; ++j)
      for (int32_t i = 0; i < 3; ++i)
        m.add_patch(k.type_code, 0.2 + 1.2 * i, 0.2 + 1.2 * j, 1.2, upper, false, 2, 100 + 3 * j + i);
    Contact& c = start(m);
    StepArrays s(m);
    // The first step always searches. Its tolerance is 10 steps of 2 * 1.1 * 0.005, which is 0.11,
    // so the 0.004 gap of the third case is well within reach.
    step(s, 1.0, 0.005, 1e-3);
    const Comparison r = compare_with_reference(c, m, s, 1.0);
    // More than nine points in ten must really be compared; otherwise a reference that doubts
    // everything would let the test pass.
    EXPECT_GT(10 * r.compared, 9 * m.point_count()) << r.skipped << " skipped";
    EXPECT_GT(r.slots, m.point_count() / 4);
    if (k.gap < 0) {
      EXPECT_GT(r.penetrating, m.point_count() / 4);
    }
    // start() constructs the new component before the old one is destroyed, so without this the
    // two would hold device memory at the same time.
    contact_->release();
    contact_.reset();
  }
}

TEST_F(ContactComponent, SearchesOfRandomMeshesMatchTheBruteForceReference) {
  // The fixed seed makes a failure repeatable. The draws are taken in the order gap, tilt, offset
  // for each trial, so adding or moving one changes the meshes that follow.
  std::mt19937 random(2024);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int32_t trial = 0; trial < 4; ++trial) {
    SCOPED_TRACE(trial);
    Model m;
    const int32_t type = 1 + trial % 2;
    const double gap = 0.01 * u(random);
    const double tilt = 0.02 * u(random);
    auto lower = [&](double x, double y) { return tilt * x + 0.01 * std::sin(3 * x + y); };
    auto upper = [&](double x, double y) { return lower(x, y) + gap; };
    const int32_t n = 3 + trial % 3;
    // The upper mesh is 3.6 wide and starts between 0 and 0.6, so it can end at up to 4.2 and hang
    // over the lower mesh, which ends at 4.0.
    const double h = 4.0 / n, x0 = 0.3 * (u(random) + 1);
    for (int32_t j = 0; j < 5; ++j)
      for (int32_t i = 0; i < 5; ++i) m.add_patch(type, 0.8 * i, 0.8 * j, 0.8, lower, true, 1, 1 + 5 * j + i);
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) m.add_patch(type, x0 + h * i * 0.9, x0 + h * j * 0.9, h * 0.9, upper, false, 2, 100 + n * j + i);
    Contact& c = start(m);
    StepArrays s(m);
    step(s, 1.0, 0.004, 1e-3);
    const Comparison r = compare_with_reference(c, m, s, 0.8);
    EXPECT_GT(10 * r.compared, 9 * m.point_count()) << r.skipped << " skipped";
    // The random gap may have either sign, so slots are required here but penetrations are not.
    EXPECT_GT(r.slots, 0);
    contact_->release();
    contact_.reset();
  }
}

// Two unit triangles facing each other, the upper one `overlap` below the
// lower's plane, plus `stack` more upper triangles, each `step` lower.
Model facing_triangles(double overlap, int32_t stack = 0, double spacing = 0.001) {
  Model m;
  const int32_t a = m.add_node(1, 0, 0), b = m.add_node(0, 1, 0), c = m.add_node(0, 0, 0);
  m.add_face(1, {a, b, c}, 1, 1);
  for (int32_t k = 0; k <= stack; ++k) {
    const double z = -overlap - spacing * k;
    const int32_t d = m.add_node(1, 0, z), e = m.add_node(0, 1, z), f = m.add_node(0, 0, z);
    // The first two corners are swapped against the lower face, which turns this normal towards
    // it.
    m.add_face(1, {e, d, f}, 2 + k, 2 + k);
  }
  return m;
}

TEST_F(ContactComponent, TheBudgetAsksForASearchWhenSpentForcedOrPendingAndNeverAtRest) {
  Model m = facing_triangles(0.01);
  Contact& c = start(m);
  StepArrays s(m);
  // Only the preparation runs here, without a search, so the helper clears the request beforehand
  // and the pending flag afterwards. Left set, that flag would make the next call ask again
  // whatever the budget.
  auto prepare = [&](double speed, int32_t force) {
    s.request[0] = 0;
    c.prepare_points(s.prepare(speed, 0.005, force, false));
    const bool asked = s.request[0] == 1;
    c.search_due = false;  // as a broad search leaves it
    return asked;
  };
  // One step spends twice the travel at 1.1 times the speed: 2 * 1.1 * 0.005 = 0.011. The mix of
  // float and double is kept so that the rounding agrees.
  const float step = 2.0f * static_cast<float>(static_cast<double>(1.0f * 1.1f) * 0.005);
  EXPECT_TRUE(prepare(1.0, 0)) << "the first step: a search is pending from the start";
  EXPECT_FLOAT_EQ(c.search_tolerance, 10.0f * step) << "vel_factor (10) steps of travel";
  EXPECT_DOUBLE_EQ(s.travel[0], static_cast<double>(1.0f * 1.1f) * 0.005);
  EXPECT_DOUBLE_EQ(s.rdat[98], 2.0 * s.travel[0]) << "the 99th real word";
  std::vector<bool> asked;
  for (int32_t k = 0; k < 10; ++k) asked.push_back(prepare(1.0, 0));
  // The first call filled the budget to 0.11. Nine calls take it down to 0.011, and the tenth
  // finds nothing left and asks, which also fills it again.
  EXPECT_EQ(asked, (std::vector<bool>{false, false, false, false, false, false, false, false, false, true}))
      << "the budget lasts ten steps";
  EXPECT_TRUE(prepare(1.0, 1));
  EXPECT_FLOAT_EQ(c.search_tolerance, step) << "a forced search buys one step only";
  // The forced search left a budget of 0.011, and this step's travel uses up exactly that.
  EXPECT_TRUE(prepare(1.0, 0)) << "and that step is spent at once";
  asked.clear();
  for (int32_t k = 0; k < 5; ++k) asked.push_back(prepare(0.0, 0));
  EXPECT_EQ(asked, std::vector<bool>(5, false)) << "nothing moves: no search";
  EXPECT_TRUE(prepare(0.0, 1)) << "unless forced";
  // The first of these two calls only sets the speed to compare with; from 2 to 4 the change is
  // 100 %.
  prepare(2.0, 0);
  prepare(4.0, 0);
  EXPECT_FLOAT_EQ(c.max_velocity_change, 100.0f) << "the speed doubled";
}

// The host's search margin grows only when it renews its candidate lists:
// the device searches again then, with a full budget, so that its lists
// start from the same positions as the host's (the points' budgets are
// renewed at that step). A margin running down asks for nothing.
TEST_F(ContactComponent, ARenewedHostMarginStartsABroadSearchWithAFullBudget) {
  Model m = facing_triangles(0.01);
  Contact& c = start(m);
  StepArrays s(m);
  const float step_budget = 2.0f * static_cast<float>(static_cast<double>(1.0f * 1.1f) * 0.005);
  struct Case {
    float margin;
    int32_t searches;
  };
  // The first search is due in any case. Of the later margins only 0.20 is larger than the one
  // before it, so it alone adds a second search.
  const Case cases[] = {{0.10f, 1}, {0.09f, 1}, {0.08f, 1}, {0.20f, 2}, {0.19f, 2}};
  double time = 1e-3;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.margin);
    step(s, 1.0, 0.005, time, 0, k.margin);
    time += 0.005;
    EXPECT_EQ(c.broad_search_count, k.searches);
  }
  // The renewal at the fourth step gives 0.11 and the fifth spends 0.011, leaving 0.099. Without
  // it four steps would have been spent and 0.066 would remain.
  EXPECT_FLOAT_EQ(c.search_tolerance, static_cast<float>(c.vel_factor) * step_budget - step_budget)
      << "the renewal's full budget, one step spent";
}

TEST_F(ContactComponent, TheClearingJobClearsTheSlotCountItIsGiven) {
  Model m = facing_triangles(0.01);
  Contact& c = start(m);
  StepArrays s(m);
  // The component's own count says four while the job is given two, so the test can tell which one
  // the clearing follows.
  c.fine_slots_used = 4;  // what a search running beside the job may have written
  c.clear_results(s.prepare(1.0, 0.005, 0, false), 2);
  const size_t Pt = static_cast<size_t>(m.point_count());
  EXPECT_EQ(std::vector<float>(s.slot_distance.begin(), s.slot_distance.begin() + 2 * Pt), std::vector<float>(2 * Pt, 0.0f));
  // Slots three and four must keep the ones they started with, although the component's own count
  // covers them.
  EXPECT_EQ(std::vector<float>(s.slot_distance.begin() + 2 * Pt, s.slot_distance.end()), std::vector<float>(2 * Pt, 1.0f));
  EXPECT_EQ(s.force, std::vector<float>(s.force.size(), 0.0f));
}

TEST_F(ContactComponent, AfterTheWaitTheHostHoldsThisStepsPointsNormalsAndSlotsWithDeferredStreams) {
  // Queued copies may now finish late, so a wait that misses one shows up as old values in the
  // host arrays.
  device_emulation::set_deferred_streams(true);
  {
    // Apart: no candidates, so no slots are copied and no fine search
    // synchronises the device; the wait must still cover the points and
    // normals.
    Model m = facing_triangles(-1.0);
    Contact& c = start(m);
    StepArrays s(m);
    step(s, 1.0, 0.005, 1e-3);  // a broad search: deferred copies
    EXPECT_EQ(c.broad_max, 0);
    EXPECT_NEAR(s.point_a[0], 2.0 / 3, 1e-7) << "the first step's point buffer";
    EXPECT_EQ(s.normals[2], 1.0f);
    // Coordinates are x, y, z per node. The shift shows up in the new points, and the tilt z = 0.1
    // * y of the first three nodes lowers the normal's z from 1 to about 0.995, so values left
    // from the first step would be noticed.
    for (size_t n = 0; n < s.coords.size(); n += 3) s.coords[n] += 0.001;  // everything moves along x
    for (size_t n = 2; n < 9; n += 3) s.coords[n] = 0.1 * s.coords[n - 1];  // the lower triangle tilts
    step(s, 1.0, 0.005, 2e-3);  // no broad search: immediate copies
    EXPECT_FALSE(c.search_due);
    EXPECT_NEAR(s.point_b[0], 2.0 / 3 + 0.001, 1e-7) << "this step's point buffer";
    EXPECT_LT(s.normals[2], 1.0f) << "this step's normal";
    // Nothing is left to wait for once step() has returned.
    EXPECT_EQ(c.sync_state, 0);
    contact_->release();
    contact_.reset();
  }
  Model m = facing_triangles(0.01);
  start(m);
  StepArrays s(m);
  step(s, 1.0, 0.005, 1e-3);
  // Polygon ids in the slots are 1-based: 1 is the lower triangle and 2 the upper.
  EXPECT_EQ(s.slot_polygon[0], 2) << "the first point meets the upper triangle";
  EXPECT_NEAR(s.slot_data[2], 0.01f, 1e-6f);
}

TEST_F(ContactComponent, FullCandidateListsRepeatTheSearch) {
  struct Case {
    int32_t analysis;
    bool room;
    int32_t force;
    int32_t repeats, capacity, vel_factor;
    const char* why;
  };
  const Case cases[] = {
      {904, true, 0, 2, 15, 10, "a first repeat lowers the factor by 2, a growth restores it"},
      {904, false, 0, 3, 10, 6, "without room: 10, 8, 6, 4, then the adaptation adds 2"},
      {904, true, 1, 1, 15, 10, "a forced step grows at once"},
      {901, true, 0, 1, 15, 20, "forming never changes the factor"},
      {901, false, 0, 3, 10, 20, "nor without room"},
  };
  // The reserve is global, so it is put back at the end for the tests that follow.
  const uint64_t reserve = tcc_reserve_mb;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    // A reserve of 2^40 MB leaves no device memory for longer lists, which forces the component to
    // lower the factor instead.
    tcc_reserve_mb = k.room ? 0 : uint64_t{1} << 40;
    // The deepest triangle is 0.012 below the lower one. Even a factor of 4 reaches 0.044, so
    // lowering the factor does not shorten the lists of twelve, and only a larger capacity ends
    // the repeats.
    Model m = facing_triangles(0.001, 11);  // twelve upper triangles over the lower one
    m.analysis = k.analysis;
    Contact& c = start(m);
    StepArrays s(m);
    step(s, 1.0, 0.005, 1e-3, k.force);
    EXPECT_EQ(c.last_repeats, k.repeats);
    EXPECT_EQ(c.candidate_capacity, k.capacity);
    EXPECT_EQ(c.vel_factor, k.vel_factor);
    // All twelve candidates fit once the capacity is 15; at 10 the count stops at the full list.
    EXPECT_EQ(c.broad_max, k.capacity == 15 ? 12 : 10);
    contact_->release();
    contact_.reset();
  }
  tcc_reserve_mb = reserve;
}

TEST_F(ContactComponent, TheVelocityFactorFollowsTheCandidateLoad) {
  struct Case {
    int32_t analysis, capacity, broad_max, factor_before, factor_after;
    bool due;
    const char* why;
  };
  // The load is measured against the largest capacity, 50, and not the present one: 40 is 80 % and
  // 30 is 60 %, while 20 counts as light even with a capacity of 10. A heavy load makes a search
  // due even where the factor is already 1 and cannot fall.
  const Case cases[] = {
      {904, 50, 40, 6, 4, true, "at least 80 % of the largest capacity: -2"},
      {904, 50, 30, 6, 5, true, "at least 60 %: -1"},
      {904, 50, 45, 1, 1, true, "never below 1"},
      {904, 10, 5, 6, 8, false, "a light load: +2"},
      {904, 10, 5, 10, 10, false, "never above the base"},
      {904, 10, 20, 1, 2, false, "a factor of 1 rises to 2"},
      {901, 50, 45, 20, 20, false, "forming keeps its factor"},
  };
  for (const Case& k : cases) {
    // The fields are set by hand on a component without device memory, so the rule is tested
    // without a search.
    Contact c(counts_only(k.analysis, 1), 0, false, true, log_path());
    c.candidate_capacity = k.capacity;
    c.broad_max = k.broad_max;
    c.vel_factor = k.factor_before;
    c.search_due = false;
    c.adapt_vel_factor();
    EXPECT_EQ(c.vel_factor, k.factor_after) << k.why;
    EXPECT_EQ(c.search_due, k.due) << k.why;
  }
}

TEST_F(ContactComponent, GridsBeyondTenCellsAPolygonAreCoarsenedQuickly) {
  struct Case {
    float box[6];
    float width;
    int32_t polygons;
    uint32_t cells[3];
    const char* why;
  };
  // The limit is ten cells a polygon. With 4 polygons it is 40: 7 * 7 = 49 is too many and 6 * 6 =
  // 36 fits. With 10 polygons it is 100, which 10 * 10 * 1 may reach exactly and 4 * 4 * 4 = 64
  // stays below.
  const Case cases[] = {
      {{0, 0, 0, 10, 10, 1}, 1.0f, 4, {6, 6, 1}, "a tie of two largest counts decreases both"},
      {{0, 0, 0, 100, 100, 0}, 1e-3f, 10, {10, 10, 1}, "a flat box: counts near 2^31 at first"},
      {{0, 0, 0, 4, 4, 4}, 1.0f, 10, {4, 4, 4}, "a grid that fits is kept"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    Contact c(counts_only(904, k.polygons), 0, false, true, log_path());
    // The box is the lowest x, y, z followed by the highest.
    std::copy(std::begin(k.box), std::end(k.box), c.node_box);
    contact::ContactGridParams grid{};
    c.setup_grid(0.0f, k.width, 1e-6, 1e-3, 1, 0, grid);
    EXPECT_EQ(grid.cells_x, k.cells[0]);
    EXPECT_EQ(grid.cells_y, k.cells[1]);
    EXPECT_EQ(grid.cells_z, k.cells[2]);
    // The product is formed in 64 bits, so that counts left too large would fail here and not wrap
    // round to a small number.
    EXPECT_LE(uint64_t{grid.cells_x} * grid.cells_y * grid.cells_z, uint64_t(10 * k.polygons));
  }
}

TEST_F(ContactComponent, UnderTheDebugOptionEveryCallWritesItsRowAndEveryBroadSearchItsBlock) {
  Model m = facing_triangles(0.01);
  Contact& c = start(m, 4);
  StepArrays s(m);
  step(s, 1.0, 0.005, 1e-3);
  step(s, 1.0, 0.005, 2e-3);
  // The second step makes no broad search but still writes a row, with the tolerance down by one
  // step from 0.11 to 0.099. The broad and fine columns are candidate and slot maxima, not numbers
  // of searches, which are checked at the end.
  EXPECT_EQ(gpu_test::read_file(folder_ / "contact_max_colls.txt"),
            "broad\tfine\tforce\trsearch\tfac\ttol\n"
            " 1\t 1\t 0\t 0\t10\t1.100000e-01\n"
            " 1\t 1\t 0\t 0\t10\t9.900000e-02\n");
  const std::string info = gpu_test::read_file(folder_ / "contact_gpu_info.txt");
  const std::string dashes(50, '-');
  const std::string block = dashes + "\n time:        0.001\n width:       0.000000 > 0.000000 > 0.000000\n"
                                     " tolerance:   0.110000\n max_vel:     1.000000 (0.0000 %)\n"
                                     " timestep:    0.0050\n vel factor:  10\n" + dashes + "\n";
  EXPECT_NE(info.find(block), std::string::npos) << info;
  EXPECT_NE(info.find("  0 | grid_size: ("), std::string::npos) << info;
  EXPECT_EQ(c.broad_search_count, 1);
  EXPECT_EQ(c.fine_search_count, 2);
}

TEST_F(ContactComponent, ADegenerateTriangleIsNoCandidateAndSendsNoNaN) {
  Model m = facing_triangles(0.01);
  // A collinear triangle in the upper surface, over the lower one.
  const int32_t a = m.add_node(0.1, 0.1, -0.01), b = m.add_node(0.2, 0.2, -0.01), d = m.add_node(0.3, 0.3, -0.01);
  m.add_face(1, {a, b, d}, 2, 9);
  Contact& c = start(m);
  StepArrays s(m);
  step(s, 1.0, 0.005, 1e-3);
  const int32_t degenerate = m.polygon_count() - 1, Pt = m.point_count();
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(s.normals[4 * static_cast<size_t>(degenerate) + k], 0.0f);
  EXPECT_EQ(s.heights[static_cast<size_t>(degenerate)], 0.0f);
  for (int32_t slot = 0; slot < s.slot_count[0]; ++slot)
    for (int32_t i = 0; i < Pt; ++i) {
      // Slots hold 1-based ids, hence the index plus one.
      EXPECT_NE(s.slot_polygon[static_cast<size_t>(slot) * Pt + i], degenerate + 1);
      // The triangle was added last, so its three points are the last ones; they must not find a
      // partner either.
      if (i >= Pt - 3) {
        EXPECT_EQ(s.slot_polygon[static_cast<size_t>(slot) * Pt + i], 0) << "its own points";
      }
    }
  EXPECT_EQ(s.slot_polygon[0], 2) << "the others still meet";
  (void)c;
}

TEST_F(ContactComponent, APolygonAloneInItsSizeGroupIsStillSearched) {
  // Small faces below, one large triangle above: the large one is the only
  // polygon of the widest size group.
  Model m;
  for (int32_t j = 0; j < 6; ++j)
    for (int32_t i = 0; i < 6; ++i) m.add_patch(2, 0.5 * i, 0.5 * j, 0.5, [](double, double) { return 0.0; }, true, 1, 1 + 6 * j + i);
  const int32_t a = m.add_node(3, 0, -0.01), b = m.add_node(0, 3, -0.01), d = m.add_node(0, 0, -0.01);
  // The corner order turns the large triangle's normal down towards the small faces.
  m.add_face(1, {b, a, d}, 2, 100);
  start(m);
  StepArrays s(m);
  step(s, 1.0, 0.005, 1e-3);
  const int32_t large = m.polygon_count(), Pt = m.point_count();
  int32_t meeting = 0;
  // Only the first slot of each lower point is looked at. The triangle covers half of the 3 by 3
  // square, so asking for more than a third leaves room for points near its long edge.
  for (int32_t i = 0; i < Pt - 3; ++i) meeting += s.slot_polygon[static_cast<size_t>(i)] == large ? 1 : 0;
  EXPECT_GT(meeting, (Pt - 3) / 3) << "the points under the large triangle meet it";
}

}  // namespace
