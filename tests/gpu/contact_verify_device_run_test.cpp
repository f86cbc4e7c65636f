// The contact verification decks (tests/decks/contact_verify/) with their
// contact search on one emulated device (*GPU switch 4): the bars meeting
// head on and the block sliding on its plate pass the host's checks
// unchanged, write the same history files on one host thread and on all of
// them, and follow the host run: every row of "contact.out" and "part.out"
// within 0.5 % of the column's peak on the host, and the same nodes pressed
// in the last result state. The legacy contact of the dropped ball does no
// device work: its history files are the host's byte for byte. The
// statistics files of *DEBUG 4 and the run without a device close the set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "output/result_container.h"
#include "output/result_database_reader.h"
#include "run/contact_verify_checks.h"
#include "run/kestova_run.h"

namespace contact_verify_device {

namespace fs = std::filesystem;
using contact_verify::Failures;
using contact_verify::Row;

// A history file: its column names and units (from the "#. ", "#! " and
// "#$ " lines) and its data rows.
struct Table {
  std::vector<std::string> names, units;
  std::vector<bool> identifier;
  std::vector<Row> rows;
};

Table table_of(const std::string& text) {
  Table t;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 4 || line[0] != '#' || line[2] != ' ' || std::strchr(".!$", line[1]) == nullptr) continue;
    const size_t brace = line.find(" {");
    t.names.push_back(line.substr(3, brace == std::string::npos ? std::string::npos : brace - 3));
    const size_t bracket = line.find(" [", brace == std::string::npos ? 0 : brace);
    t.units.push_back(brace == std::string::npos ? "" : line.substr(brace + 2, bracket - brace - 2));
    // Counts and ids: "#$", or "#." other than the time.
    t.identifier.push_back(line[1] == '$' || (line[1] == '.' && t.names.size() > 1));
  }
  t.rows = kestova_run::number_rows(text);
  return t;
}

// How a device file must follow the host's: `extra_rows` more rows at the
// end (the step a few parts in 10^4 apart once the bodies part), and
// absolute round-off floors of columns that are zero in exact arithmetic.
struct Follow {
  size_t extra_rows = 0;
  std::map<std::string, double> floors;
};

// Identifiers of a tie: the decks are symmetric, and round-off picks one of
// the elements with the same step (the bars' end elements) or one of the
// corners pressed as deep (the block's); the step and the penetration
// themselves are compared.
const std::set<std::string> ties = {"Id of element with the smallest critical time step size",
                                    "Id of the node that penetrates the most"};

// Every row of the device's file within 0.5 % of the column's host peak
// (identifier columns equal), up to the host's last row.
void expect_follows(const std::string& file, const std::string& host_text, const std::string& device_text,
                    const Follow& follow = {}) {
  SCOPED_TRACE(file);
  const Table host = table_of(host_text), device = table_of(device_text);
  ASSERT_EQ(device.names, host.names);
  ASSERT_GE(host.rows.size(), 20u);
  ASSERT_GE(device.rows.size(), host.rows.size());
  ASSERT_LE(device.rows.size(), host.rows.size() + follow.extra_rows);
  const size_t columns = host.names.size();
  std::vector<double> peak(columns, 0.0);
  for (const Row& row : host.rows)
    for (size_t c = 0; c < columns; ++c) peak[c] = std::max(peak[c], std::abs(row[c]));
  int faults = 0;
  for (size_t c = 0; c < columns; ++c) {
    const std::string& name = host.names[c];
    if (ties.count(name) != 0) continue;
    const bool id = host.identifier[c];
    const auto floor = follow.floors.find(name);
    const double allowed = std::max(0.005 * peak[c], floor == follow.floors.end() ? 0.0 : floor->second);
    for (size_t r = 0; r < host.rows.size() && faults < 10; ++r) {
      const double h = host.rows[r][c], d = device.rows[r][c];
      const bool ok = id ? d == h : std::abs(d - h) <= allowed;
      if (!ok) {
        ++faults;
        ADD_FAILURE() << "column \"" << name << "\", row " << r + 1 << " (time " << host.rows[r][0] << "): " << h
                      << " on the host, " << d << " on the device" << (id ? "" : ", peak ") << (id ? 0.0 : peak[c]);
      }
    }
  }
}

// The nodes with a contact pressure in the last result state of a run.
std::set<int> pressed_nodes(const fs::path& folder) {
  const std::string main_path = (folder / "kestova.kes").string();
  const StoredResultFile main = read_result_file(main_path, true);
  int32_t last = 0;
  while (fs::exists(make_state_file_name(main_path, last + 1))) ++last;
  std::set<int> nodes;
  if (last == 0) return nodes;
  const StoredResultFile state = read_result_file(make_state_file_name(main_path, last), false, main.header.flags);
  for (const StoredBlock& block : state.blocks) {
    if (body_int32(block.body, 0) != 1020) continue;
    if (std::strcmp(reinterpret_cast<const char*>(block.body.data() + 12), "Surface pressure") != 0) continue;
    int node = 1;
    for (uint64_t at = 52; at + 4 <= block.body.size(); at += 4, ++node)
      if (body_float(block.body, at) != 0.0f) nodes.insert(node);
  }
  return nodes;
}

class ContactVerifyDevice : public kestova_run::PassiveKestovaRun {
 protected:
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    ::unsetenv("OMP_NUM_THREADS");
    kestova_run::PassiveKestovaRun::TearDown();
  }

  static std::string deck(const std::string& name) {
    return read(fs::path(KESTOVA_DECKS) / "contact_verify" / name);
  }
  static std::string on_device(const std::string& text) { return "*GPU\n0, 0, 0, 1\n" + text; }

  // The deck run into folder `out`: on the host, or with the search on one
  // emulated device; on one thread, or on all (threads 0).
  void run_side(const std::string& out, const std::string& text, bool device, int threads) {
    fs::create_directories(folder_ / out);
    write(out + "/deck.k", device ? on_device(text) : text);
    if (threads > 0)
      ::setenv("OMP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    else
      ::unsetenv("OMP_NUM_THREADS");
    if (device)
      ::setenv("KESTOVA_EMULATED_GPUS", "1", 1);
    else
      ::unsetenv("KESTOVA_EMULATED_GPUS");
    const kestova_run::RunResult r = run_in(out, {"i=deck.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }

  std::string history(const std::string& out, const std::string& file) { return read(folder_ / out / file); }
  std::vector<Row> rows(const std::string& out, const std::string& file) {
    return kestova_run::number_rows(history(out, file));
  }

  // The host run and the device run on one thread and on all, each
  // history file the same on both thread counts.
  void run_pair(const std::string& text, const std::vector<std::string>& files) {
    run_side("host", text, false, 1);
    run_side("one", text, true, 1);
    run_side("all", text, true, 0);
    EXPECT_NE(read(folder_ / "one" / "gpu.info").find("Contact"), std::string::npos) << "the device searched";
    for (const std::string& file : files) {
      EXPECT_TRUE(history("one", file) == history("all", file)) << file << " differs between 1 and all threads";
    }
  }
};

// Columns that are zero in exact arithmetic hold round-off: the sideways
// motion and the spin of bodies moving along x (and z), the sideways
// contact forces, and the offset of points that start apart (no initial
// penetration to keep).
const std::map<std::string, double> round_off = {
    {"Velocity in Y-direction", 1e-7},         {"Velocity in Z-direction", 1e-7},
    {"Momentum in Y-direction", 1e-6},         {"Momentum in Z-direction", 1e-6},
    {"Spin vector X-component", 1e-6},         {"Spin vector Y-component", 1e-6},
    {"Spin vector Z-component", 1e-6},         {"Contact force in Y-direction", 1e-3},
    {"Contact force in Z-direction", 1e-3},    {"Largest contact offset", 1e-12}};

TEST_F(ContactVerifyDevice, BarsMeetingHeadOnFollowTheHostWithTheDeviceSearch) {
  const std::string text = deck("bar_impact.k");
  run_pair(text, {"contact.out", "part.out", "energy.out"});
  std::string figures;
  const Failures with = contact_verify::bar_impact_failures(rows("one", "part.out"), rows("one", "energy.out"),
                                                            rows("one", "contact.out"), figures);
  std::printf("bar impact on the device: %s\n", figures.c_str());
  EXPECT_TRUE(with.empty()) << testing::PrintToString(with) << "\n" << figures;

  // Every column to the last row, the critical contact step too: after
  // the parting the held step rises as on the host, each end face keeping
  // the other as its candidate in front while the points pass within reach.
  Follow follow;
  follow.extra_rows = 1;
  follow.floors = round_off;
  expect_follows("contact.out", history("host", "contact.out"), history("one", "contact.out"), follow);
  follow.extra_rows = 3;  // a row per part and the total
  expect_follows("part.out", history("host", "part.out"), history("one", "part.out"), follow);
  EXPECT_EQ(pressed_nodes(folder_ / "one"), pressed_nodes(folder_ / "host")) << "the bars have parted on both";
  EXPECT_TRUE(pressed_nodes(folder_ / "one").empty());

  // Without the contact the bars pass through each other on the device too.
  run_side("none", kestova_run::without_keyword(text, "*CONTACT"), true, 1);
  const Failures none = contact_verify::bar_impact_failures(rows("none", "part.out"), rows("none", "energy.out"), {},
                                                            figures);
  EXPECT_NE(std::find(none.begin(), none.end(), "velocities exchanged within 3 % of v"), none.end()) << figures;
}

TEST_F(ContactVerifyDevice, TheSlidingBlockFollowsTheHostWithTheDeviceSearch) {
  const std::string text = deck("sliding_block.k");
  run_pair(text, {"contact.out", "part.out", "energy.out"});
  std::string figures;
  const Failures with = contact_verify::sliding_failures(rows("one", "part.out"), 0.3, figures);
  std::printf("sliding block on the device: %s\n", figures.c_str());
  EXPECT_TRUE(with.empty()) << testing::PrintToString(with) << "\n" << figures;

  // The block of 7850 kg: sideways momentum to 1e-4 Ns (1.3e-8 m/s). The
  // device's single-precision points (1e-7 of the metre cube) turn the
  // friction force by as much where the block comes to rest: its sideways
  // momentum reaches 3e-5 Ns there, the host's 5e-6 Ns.
  Follow follow;
  follow.floors = round_off;
  follow.floors["Momentum in Y-direction"] = follow.floors["Momentum in Z-direction"] = 1e-4;
  expect_follows("contact.out", history("host", "contact.out"), history("one", "contact.out"), follow);
  expect_follows("part.out", history("host", "part.out"), history("one", "part.out"), follow);
  const std::set<int> pressed = pressed_nodes(folder_ / "host");
  for (int corner = 1; corner <= 4; ++corner)
    EXPECT_EQ(pressed.count(corner), 1u) << "the block rests on its bottom corners: node " << corner;
  EXPECT_EQ(pressed_nodes(folder_ / "one"), pressed) << testing::PrintToString(pressed);

  // Without friction the block glides on at v0.
  const std::string frictionless =
      kestova_run::replaced_once(text, "6, 1, 6, 2, 0.3, 0.0, 0.0, 0.0", "6, 1, 6, 2, 0.0, 0.0, 0.0, 0.0");
  run_side("glide", frictionless, true, 1);
  const Failures gliding = contact_verify::gliding_failures(rows("glide", "part.out"), figures);
  EXPECT_TRUE(gliding.empty()) << testing::PrintToString(gliding) << "\n" << figures;

  run_side("none", kestova_run::without_keyword(text, "*CONTACT"), true, 1);
  const Failures none = contact_verify::gliding_failures(rows("none", "part.out"), figures);
  EXPECT_NE(std::find(none.begin(), none.end(), "stays on the plate"), none.end()) << figures;
  const Failures unbraked = contact_verify::sliding_failures(rows("none", "part.out"), 0.3, figures);
  EXPECT_NE(std::find(unbraked.begin(), unbraked.end(), "deceleration mu g within 2 %"), unbraked.end()) << figures;
}

// The ball's legacy contact does no device work: the switch changes no
// byte of its history files (dt.out's clock column aside), on one thread
// or on all.
TEST_F(ContactVerifyDevice, TheLegacyBallDropIsTheHostsRunByteForByte) {
  const std::string text = deck("ball_drop.k");
  for (const char* out : {"host", "one", "all"}) {
    fs::create_directories(folder_ / out);
    write(std::string(out) + "/ball_mesh.inc", contact_verify::ball_include(6, 1e-6));
  }
  run_side("host", text, false, 1);
  run_side("one", text, true, 1);
  run_side("all", text, true, 0);
  std::string figures;
  const Failures with = contact_verify::ball_drop_failures(rows("one", "part.out"), rows("one", "energy.out"),
                                                           rows("one", "contact.out"), figures);
  EXPECT_TRUE(with.empty()) << testing::PrintToString(with) << "\n" << figures;
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(folder_ / "host")) {
    const std::string file = entry.path().filename().string();
    if (entry.path().extension() != ".out" || file == "dt.out") continue;
    ++compared;
    EXPECT_TRUE(history("one", file) == history("host", file)) << file << " differs from the host run";
    EXPECT_TRUE(history("all", file) == history("one", file)) << file << " differs between 1 and all threads";
  }
  EXPECT_GE(compared, 3) << "contact.out, part.out, energy.out at least";
  // dt.out without its clock column.
  auto without_clock = [](std::vector<Row> table) {
    for (Row& row : table) row.pop_back();
    return table;
  };
  EXPECT_EQ(without_clock(rows("one", "dt.out")), without_clock(rows("host", "dt.out")));
}

// *DEBUG 4: the contact statistics beside the GPU log, a row of
// "contact_max_colls.txt" for every contact step of the run (the steps of
// dt.out's last row) and the search blocks in "contact_gpu_info.txt".
TEST_F(ContactVerifyDevice, DebugFourWritesARowOfSearchStatisticsPerStep) {
  run_side("one", "*DEBUG\n4\n" + deck("sliding_block.k"), true, 1);
  const std::string colls = history("one", "contact_max_colls.txt");
  ASSERT_EQ(colls.rfind("broad\tfine\tforce\trsearch\tfac\ttol\n", 0), 0u) << colls.substr(0, 200);
  const std::vector<Row> table = kestova_run::number_rows(colls.substr(colls.find('\n') + 1));
  const std::vector<Row> steps = rows("one", "dt.out");
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(static_cast<double>(table.size()), steps.back()[10]) << "a row per contact step";
  for (const Row& row : table) ASSERT_EQ(row.size(), 6u);
  const std::string info = history("one", "contact_gpu_info.txt");
  EXPECT_NE(info.find(" time:"), std::string::npos) << info.substr(0, 400);
  EXPECT_NE(info.find(" tolerance:"), std::string::npos);
}

// Without a device the deck's switch stops the run before its set-up: the
// message, exit code 1, no history written.
TEST_F(ContactVerifyDevice, WithoutADeviceTheSwitchStopsTheRun) {
  fs::create_directories(folder_ / "out");
  write("out/deck.k", on_device(deck("sliding_block.k")));
  ::unsetenv("KESTOVA_EMULATED_GPUS");
  const kestova_run::RunResult r = run_in("out", {"i=deck.k"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find(" Error: No device supporting CUDA\n"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "out" / "contact.out"));
  EXPECT_FALSE(fs::exists(folder_ / "out" / "part.out"));
}

}  // namespace contact_verify_device
