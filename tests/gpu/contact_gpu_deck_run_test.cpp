// *CONTACT with its search on one emulated device (*GPU switch 4) against
// the host search: the same decks through the kestova binary, "contact.out"
// compared column by column. Most runs are held to one step size (the
// deck's largest step below both paths' critical contact steps), so that
// the rows fall on the same times; the meeting cubes also run with the
// step left to the solver. The critical contact step follows the host's
// within 0.5 % of its peak, held or not: the device's lists start again
// whenever the host renews its margin and keep a face in front until the
// next broad search, so both paths count the same pairs within reach.
// (With a held step of 43 us the device found a face in front only once
// its remaining tolerance reached it, a row or two after the host's lists
// held it, and the step differed by up to 4 %.)
#include <cmath>

#include "../contact/part_rows.h"
#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
namespace fs = std::filesystem;

class ContactGpuDeckRun : public KestovaRun {
 protected:
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    ::unsetenv("OMP_NUM_THREADS");
    KestovaRun::TearDown();
  }

  // A contact deck with its step held at 43 us: the first touch at 5 ms
  // falls inside a step on both paths.
  static std::string held_step(const std::string& name) {
    std::string text = read(fs::path(KESTOVA_DECKS) / "contact" / name);
    const std::string time = "*TIME\n1.0e-2\n";
    const size_t at = text.find(time);
    EXPECT_NE(at, std::string::npos);
    text.replace(at, time.size(), "*TIME\n1.0e-2, 0.9, 0.0, 4.3e-5\n");
    return text;
  }
  static std::string meeting_cubes() { return held_step("two_blocks_meet.k"); }

  kestova_run::RunResult run_deck(const std::string& name, const std::string& text, bool device,
                                  const std::string& out) {
    write(name, device ? "*GPU\n0, 0, 0, 1\n" + text : text);
    if (device) {
      ::setenv("KESTOVA_EMULATED_GPUS", "1", 1);
    } else {
      ::unsetenv("KESTOVA_EMULATED_GPUS");
    }
    return run({"i=" + name, "o=" + out + "/"});
  }

  // The deck run on the host into host/ and on the device into device/.
  ::testing::AssertionResult run_both(const std::string& text) {
    for (const bool device : {false, true}) {
      const std::string out = device ? "device" : "host";
      const kestova_run::RunResult r = run_deck(out + ".k", text, device, out);
      if (r.exit_code != 0) return ::testing::AssertionFailure() << out << " run: " << r.output;
    }
    return ::testing::AssertionSuccess();
  }
};

// Columns of a "contact.out" row (after time and id): forces x, y, z; the
// elastic, friction and damping energies; added mass, three momenta and
// the kinetic energy of the added mass; the critical contact step; the
// largest penetration and offset; two node ids.
constexpr size_t first_force = 2, last_force = 4, critical_step = 13, first_id = 16;

// How closely the device's rows follow the host's: the critical contact
// step where both paths bound it, as a share of its peak; the time as a
// share of the end time (0: the same times); rows the device may lack at
// the end; whether the node ids must agree.
struct RowMatch {
  double step = 0.005;
  double time = 0.0;
  size_t fewer_rows = 0;
  bool same_nodes = false;
};

void compare_contact_rows(const std::string& host_text, const std::string& device_text, RowMatch match = {}) {
  const auto host = kestova_run::number_rows(host_text);
  const auto device = kestova_run::number_rows(device_text);
  ASSERT_GE(host.size(), 10u);
  ASSERT_LE(device.size(), host.size());
  ASSERT_GE(device.size() + match.fewer_rows, host.size());
  const size_t columns = host[0].size();
  std::vector<double> peak(columns, 0.0);
  for (const auto& row : host)
    for (size_t c = 0; c < columns; ++c) peak[c] = std::max(peak[c], std::abs(row[c]));
  // The three force components share the scale of the largest.
  double force_peak = 0.0;
  for (size_t c = first_force; c <= last_force; ++c) force_peak = std::max(force_peak, peak[c]);
  for (size_t r = 0; r < device.size(); ++r) {
    ASSERT_EQ(device[r].size(), columns);
    EXPECT_NEAR(device[r][0], host[r][0], match.time * peak[0]) << "row " << r << ": the same times";
    for (size_t c = 2; c < first_id; ++c) {
      if (c == critical_step) {
        // Where both paths bound the step (see above).
        if (device[r][c] != 0.0 && host[r][c] != 0.0) {
          EXPECT_NEAR(device[r][c], host[r][c], match.step * peak[c]) << "row " << r << " critical step";
        }
        continue;
      }
      const double scale = c >= first_force && c <= last_force ? force_peak : peak[c];
      EXPECT_NEAR(device[r][c], host[r][c], 0.005 * scale) << "row " << r << " column " << c;
    }
    if (!match.same_nodes) continue;
    for (size_t c = first_id; c < columns; ++c) EXPECT_EQ(device[r][c], host[r][c]) << "row " << r << " node id";
  }
}

TEST_F(ContactGpuDeckRun, MeetingCubesGiveTheHostsContactRowsWithTheDeviceSearch) {
  const kestova_run::RunResult host = run_deck("host.k", meeting_cubes(), false, "host");
  ASSERT_EQ(host.exit_code, 0) << host.output;
  const kestova_run::RunResult device = run_deck("device.k", meeting_cubes(), true, "device");
  ASSERT_EQ(device.exit_code, 0) << device.output;
  EXPECT_EQ(device.output.find("its device side is not part of this build"), std::string::npos) << device.output;
  const std::string info = read(folder_ / "device" / "gpu.info");
  EXPECT_NE(info.find("Contact"), std::string::npos) << "the contact component ran: " << info;
  const std::string host_rows = read(folder_ / "host" / "contact.out");
  double largest_force = 0.0;
  for (const auto& row : kestova_run::number_rows(host_rows)) largest_force = std::max(largest_force, std::abs(row[4]));
  EXPECT_GT(largest_force, 1e8) << "the cubes meet";
  compare_contact_rows(host_rows, read(folder_ / "device" / "contact.out"));
}

// Unheld, the approach of the meeting cubes: the first row that carries a
// critical contact step falls on the host's time with the host's step.
// Every point examined every step had the pairs within reach count on both
// faces, and the step 9 % below the host's.
TEST_F(ContactGpuDeckRun, TheApproachingCubesTakeTheHostsCriticalContactStep) {
  ASSERT_TRUE(run_both(read(fs::path(KESTOVA_DECKS) / "contact" / "two_blocks_meet.k")));
  auto first_bound = [](const std::string& text) {
    for (const auto& row : kestova_run::number_rows(text))
      if (row[critical_step] != 0.0) return row;
    return std::vector<double>{};
  };
  const auto h = first_bound(read(folder_ / "host" / "contact.out"));
  const auto d = first_bound(read(folder_ / "device" / "contact.out"));
  ASSERT_FALSE(h.empty());
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d[0], h[0]) << "the same time";
  EXPECT_NEAR(d[critical_step], h[critical_step], 0.005 * h[critical_step]);
  EXPECT_EQ(h[last_force], 0.0) << "before the touch";
}

// The meeting cubes with the step left to the solver: the device's slots
// keep the host's order of equal gaps and the host's gaps between its
// renewals, so both paths examine the same pairs and take the same
// critical contact step; the rows fall on the same times, every column
// within 0.5 % of its host peak, the same deepest node on every row, and
// no point in contact at the end. The device's single-precision points
// let the step drift by a few parts in 10^4 once the cubes part, so the
// device may write one row less before the end time.
TEST_F(ContactGpuDeckRun, UnheldTheMeetingCubesGiveTheHostsContactRows) {
  ASSERT_TRUE(run_both(read(fs::path(KESTOVA_DECKS) / "contact" / "two_blocks_meet.k")));
  const std::string host_text = read(folder_ / "host" / "contact.out");
  const std::string device_text = read(folder_ / "device" / "contact.out");
  compare_contact_rows(host_text, device_text, {0.005, 0.005, 1, true});
  const auto h = kestova_run::number_rows(host_text);
  const auto d = kestova_run::number_rows(device_text);
  ASSERT_GE(h.size(), 50u);
  ASSERT_FALSE(d.empty());
  size_t touching = 0;
  for (const auto& row : h) touching += row[last_force] > 1e8 ? 1 : 0;
  EXPECT_GE(touching, 5u) << "rows with the cubes pressed together";
  for (const auto* rows : {&h, &d}) {
    EXPECT_EQ(rows->back()[last_force], 0.0) << "apart at the end";
    EXPECT_EQ(rows->back()[critical_step + 1], 0.0) << "no penetration at the end";
  }
}

// A device of 4 MB holds the nodal vectors but not the contact points and
// polygons as well: the set-up stops with the memory report and no row is
// written, on the host or elsewhere.
// The meeting cubes on the device dumped at 5.2 ms, in the middle of
// their contact (from 5.03 to 5.63 ms), and continued from the dump: the
// continued run writes the uninterrupted run's rows. Its first step took
// the points as not moving (the device wrote the present point coordinates
// over the dumped ones of the step before), so every point in contact took
// a part of its penetration as an initial offset: 7 % less force in the
// first step, 1.2 % less total energy at the end.
TEST_F(ContactGpuDeckRun, AContinuedRunInContactGivesTheUninterruptedRows) {
  std::string text = meeting_cubes();
  text = kestova_run::replaced_once(text, "0, 0, 1.0\n", "0, 0, 5.2e-3\n");
  fs::create_directories(folder_ / "whole");
  write("whole/deck.k", "*GPU\n0, 0, 0, 1\n" + text);
  ::setenv("OMP_NUM_THREADS", "1", 1);
  ::setenv("KESTOVA_EMULATED_GPUS", "1", 1);
  const kestova_run::RunResult whole = run_in("whole", {"i=deck.k"});
  ASSERT_EQ(whole.exit_code, 0) << whole.output;
  ASSERT_TRUE(fs::exists(folder_ / "whole" / "kestova_database1.bin"));
  // The dump falls inside the contact: the row after it carries a force.
  bool in_contact = false;
  for (const auto& row : kestova_run::number_rows(read(folder_ / "whole" / "contact.out")))
    if (row[0] > 5.2e-3 && row[0] < 5.25e-3) in_contact = std::abs(row[last_force]) > 1e8;
  EXPECT_TRUE(in_contact);
  fs::create_directories(folder_ / "again");
  bring_result_states("whole", "again");
  const kestova_run::RunResult again = run_in("again", {"d=../whole/kestova_database1.bin"});
  ASSERT_EQ(again.exit_code, 0) << again.output;
  EXPECT_NE(read(folder_ / "again" / "gpu.info").find("Contact"), std::string::npos);
  for (const char* file : {"contact.out", "energy.out", "part.out"}) {
    const std::string expected = read(folder_ / "whole" / file);
    EXPECT_GT(kestova_run::number_rows(expected).size(), 100u) << file;
    EXPECT_TRUE(read(folder_ / "again" / file) == expected) << file << " differs from the uninterrupted run";
  }
}

TEST_F(ContactGpuDeckRun, ADeviceTooSmallForThePolygonsStopsTheRun) {
  write("device.k", "*GPU\n0, 0, 0, 1\n" + meeting_cubes());
  ::setenv("KESTOVA_EMULATED_GPUS", "1:4", 1);
  const kestova_run::RunResult r = run({"i=device.k", "o=small/"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find(" GPU memory allocation error. Please check gpu.info for information."), std::string::npos)
      << r.output;
  const std::string info = read(folder_ / "small" / "gpu.info");
  EXPECT_NE(info.find("[ MEMORY ALLOCATION ERROR ]"), std::string::npos) << info;
  EXPECT_NE(info.find("    Contact:"), std::string::npos) << info;
  EXPECT_TRUE(kestova_run::number_rows(read(folder_ / "small" / "contact.out")).empty());
  EXPECT_TRUE(kestova_run::number_rows(read(folder_ / "small" / "energy.out")).empty());
}

TEST_F(ContactGpuDeckRun, CubesApartStayApartWithTheDeviceSearch) {
  copy_deck("two_cubes_base.inc", "contact");
  const std::string deck = read(fs::path(KESTOVA_DECKS) / "contact" / "two_cubes_all.k");
  const kestova_run::RunResult host = run_deck("host.k", deck, false, "host");
  ASSERT_EQ(host.exit_code, 0) << host.output;
  const kestova_run::RunResult device = run_deck("device.k", deck, true, "device");
  ASSERT_EQ(device.exit_code, 0) << device.output;
  compare_contact_rows(read(folder_ / "host" / "contact.out"), read(folder_ / "device" / "contact.out"));
}

TEST_F(ContactGpuDeckRun, TheDeviceRunIsTheSameOnOneAndTwoHostThreads) {
  std::string files[2];
  for (int k = 0; k < 2; ++k) {
    ::setenv("OMP_NUM_THREADS", k == 0 ? "1" : "2", 1);
    const std::string out = k == 0 ? "one" : "two";
    const kestova_run::RunResult r = run_deck(out + ".k", meeting_cubes(), true, out);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    files[k] = read(folder_ / out / "contact.out") + read(folder_ / out / "energy.out");
  }
  EXPECT_TRUE(files[0] == files[1]) << "contact.out and energy.out differ between 1 and 2 threads";
}

// The hot cube falling on the cold one: the heat across the contact
// follows the contact points' masters, which hold slot numbers with the
// device's search.
TEST_F(ContactGpuDeckRun, HeatAcrossTheContactIsTheHostsWithTheDeviceSearch) {
  const std::string deck = held_step("two_blocks_contact_heat.k");
  const kestova_run::RunResult host = run_deck("host.k", deck, false, "host");
  ASSERT_EQ(host.exit_code, 0) << host.output;
  const kestova_run::RunResult device = run_deck("device.k", deck, true, "device");
  ASSERT_EQ(device.exit_code, 0) << device.output;
  const auto expected = contact_test::thermal_energy_rows(read(folder_ / "host" / "part.out"), 1);
  const auto found = contact_test::thermal_energy_rows(read(folder_ / "device" / "part.out"), 1);
  ASSERT_GE(expected.size(), 20u);
  ASSERT_EQ(found.size(), expected.size());
  const double rise = expected.back().second - expected.front().second;
  EXPECT_GT(rise, 1e4) << "the cold cube warms";
  for (size_t r = 0; r < expected.size(); ++r)
    EXPECT_NEAR(found[r].second, expected[r].second, 0.005 * rise) << "the lower cube's thermal energy, row " << r;
}

// Two cubes of 10 mm (4 x 4 x 4 hexahedra of 2.5 mm), the upper one
// `overlap` into the lower one at rest, one *CONTACT, run for 0.2 us.
std::string overlapping_cubes(double overlap) {
  std::string nodes, elements;
  char line[160];
  for (int body = 0; body < 2; ++body) {
    const int first = body == 0 ? 1 : 1001;
    const double z0 = body == 0 ? 0.0 : 0.01 - overlap;
    const auto id = [&](int i, int j, int k) { return first + i + 5 * (j + 5 * k); };
    for (int k = 0; k <= 4; ++k)
      for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i) {
          std::snprintf(line, sizeof line, "%d, %.10g, %.10g, %.10g\n", id(i, j, k), 0.0025 * i, 0.0025 * j,
                        z0 + 0.0025 * k);
          nodes += line;
        }
    int element = first;
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
          std::snprintf(line, sizeof line, "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d\n", element++, body + 1, id(i, j, k),
                        id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k), id(i, j, k + 1), id(i + 1, j, k + 1),
                        id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1));
          elements += line;
        }
  }
  return "*UNIT_SYSTEM\nSI\n*NODE\n" + nodes + "*ELEMENT_SOLID\n" + elements +
         "*PART\n\"One\"\n1, 1\n*PART\n\"Two\"\n2, 1\n*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n"
         "*CONTACT\n\"Bodies\"\n1\n6, 2, 6, 1, 0.0, 0.0, 0.0, 0.0\n0, 0.0, 0, 0, 0.0, 0.0, 0.0\n0, 0, 0, 0.0, 0, 0\n"
         "*TIME\n2e-07\n*OUTPUT\n2e-07, 1.0e-12, 1.0\n*END\n";
}

// The lines of the report that count the points too deep to catch and
// give the deepest (empty without the warning).
std::string deep_point_lines(const std::string& attention) {
  const size_t at = attention.find("Warning: initial penetrations without force in contact 1");
  if (at == std::string::npos) return "";
  std::string lines;
  for (const char* label : {"contact points deeper than a contact can catch:", "largest initial penetration:"}) {
    const size_t from = attention.find(label, at);
    if (from == std::string::npos) return "missing " + std::string(label);
    lines += attention.substr(from, attention.find('\n', from) - from) + "\n";
  }
  return lines;
}

TEST_F(ContactGpuDeckRun, InitialPenetrationsTooDeepToCatchAreReportedAsOnTheHost) {
  for (const double overlap : {1.25e-5, 2.5e-4, 1.5e-3}) {
    SCOPED_TRACE(overlap);
    const std::string deck = overlapping_cubes(overlap);
    const kestova_run::RunResult host = run_deck("host.k", deck, false, "host");
    ASSERT_EQ(host.exit_code, 0) << host.output;
    const kestova_run::RunResult device = run_deck("device.k", deck, true, "device");
    ASSERT_EQ(device.exit_code, 0) << device.output;
    const std::string expected = deep_point_lines(read(folder_ / "host" / "kestova.att"));
    EXPECT_EQ(expected.empty(), overlap < 1e-4) << "only the deeper overlaps are reported";
    EXPECT_EQ(deep_point_lines(read(folder_ / "device" / "kestova.att")), expected);
  }
}

}  // namespace
