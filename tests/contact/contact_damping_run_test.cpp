// The work of the contact damping through the binary. Two cubes meet at
// 20 m/s under a damped contact (*CONTACT on the host and with its search
// on an emulated device, *CONTACT_LEGACY): while the points stay in
// contact the penalty springs are linear, so the damping work booked since
// the first row in contact equals the kinetic energy lost less the
// internal and penalty energies stored since: the energy balance holds its
// level to the digits of "energy.out". "contact.out" holds the same
// damping work. The rows are the same on one
// and on four threads, and a run continued from a dump taken while the
// cubes are in contact writes the rows of the run that was not
// interrupted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "restart/history_rows.h"
#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

// Columns of an "energy.out" row (time first): contact elastic and damping
// energy, the balance.
constexpr int contact_elastic = 14, contact_damping = 16, balance = 25;
// Column of the damping work in a "contact.out" row.
constexpr int row_damping = 7;

class ContactDamping : public KestovaRun {
 protected:
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    KestovaRun::TearDown();
  }

  // The deck of tests/decks/contact run in folder out, its contact search
  // on one emulated device when `device` is set.
  RunResult run_deck(const std::string& deck, bool device, const std::string& out) {
    std::string text = read(fs::path(KESTOVA_DECKS) / "contact" / deck);
    if (device) {
      text = "*GPU\n0, 0, 0, 1\n" + text;
      ::setenv("KESTOVA_EMULATED_GPUS", "1", 1);
    } else {
      ::unsetenv("KESTOVA_EMULATED_GPUS");
    }
    write(out + "/" + deck, text);
    return run_in(out, {"i=" + deck});
  }
};

struct DampedCase {
  const char* deck;
  bool device;
};

const DampedCase damped_cases[] = {
    {"damped_cubes_meet.k", false},
    {"damped_cubes_meet.k", true},
    {"damped_cubes_legacy.k", false},
};

// Rows of energy.out in which the penalty holds energy, from the first one.
std::vector<std::vector<double>> rows_in_contact(const std::vector<std::vector<double>>& rows) {
  std::vector<std::vector<double>> in;
  for (const auto& row : rows) {
    if (row[contact_elastic] != 0.0) {
      in.push_back(row);
    } else if (!in.empty()) {
      break;
    }
  }
  return in;
}

}  // namespace

TEST_F(ContactDamping, WorkEqualsTheKineticEnergyLostLessTheEnergyStoredWhileInContact) {
  double host_damping = 0.0;
  for (const DampedCase& c : damped_cases) {
    SCOPED_TRACE(std::string(c.deck) + (c.device ? " on the device" : " on the host"));
    const std::string out = std::string(c.device ? "device_" : "host_") + c.deck;
    const RunResult r = run_deck(c.deck, c.device, out);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto rows = kestova_run::number_rows(read(folder_ / out / "energy.out"));
    ASSERT_GT(rows.size(), 60u);
    const double initial = rows.front()[balance];
    EXPECT_NEAR(initial, 0.5 * 7850.0 * 400.0, 1.0) << "the upper cube's kinetic energy";
    const auto in = rows_in_contact(rows);
    ASSERT_GE(in.size(), 5u) << "rows in contact";
    const std::vector<double>& first = in.front();
    // The balance sums the step-centred kinetic energy (the kinetic
    // columns show the row time's) with the internal, penalty and damping
    // energies: it holds its level from row to row.
    for (const auto& row : in) EXPECT_NEAR(row[balance], first[balance], 1e-3 * initial) << "t " << row[0];
    const double damping = in.back()[contact_damping];
    EXPECT_GT(damping, 0.1 * initial) << "the damping takes a good part of the energy";
    // The contact rows book the same damping work, row by row.
    const auto contact_rows = kestova_run::number_rows(read(folder_ / out / "contact.out"));
    ASSERT_EQ(contact_rows.size(), rows.size());
    for (size_t k = 0; k < rows.size(); ++k)
      ASSERT_EQ(contact_rows[k][row_damping], rows[k][contact_damping]) << "t " << rows[k][0];
    // The device's search finds the same pairs a step or so later at most.
    if (std::string(c.deck) == "damped_cubes_meet.k") {
      if (!c.device) {
        host_damping = rows.back()[contact_damping];
      } else {
        EXPECT_NEAR(rows.back()[contact_damping], host_damping, 0.05 * host_damping) << "device against host";
      }
    }
  }
}

// One and four threads write the same rows; a run continued from the dump
// at 5.2 ms, while the cubes are in contact, writes the rows of the run
// that went on.
TEST_F(ContactDamping, RowsAlikeOnThreadCountsAndAcrossARestartInContact) {
  for (const char* deck : {"damped_cubes_meet.k", "damped_cubes_legacy.k"}) {
    SCOPED_TRACE(deck);
    copy_deck(deck, "contact");
    const auto files = expect_same_histories_on_thread_counts(deck, {"energy.out", "contact.out"}, 60, 4);
    // The dump falls between two rows in contact.
    bool dumped_in_contact = false;
    const auto rows = kestova_run::number_rows(files.at("energy.out"));
    for (size_t k = 1; k < rows.size(); ++k)
      if (rows[k - 1][0] <= 5.2e-3 && rows[k][0] >= 5.2e-3)
        dumped_in_contact = rows[k - 1][contact_elastic] != 0.0 && rows[k][contact_elastic] != 0.0;
    EXPECT_TRUE(dumped_in_contact);
    // The one-thread run went on; its dump continues in a folder of its own.
    const std::string whole = "threads1", again = std::string("again_") + deck;
    ASSERT_TRUE(fs::exists(folder_ / whole / "kestova_database1.bin"));
    fs::create_directories(folder_ / again);
    bring_result_states(whole, again);
    const RunResult r = run_in(again, {"d=../" + whole + "/kestova_database1.bin"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (const char* file : {"energy.out", "contact.out"}) {
      const std::string expected = restart_history::history_bytes(folder_ / whole / file);
      EXPECT_FALSE(expected.empty()) << file;
      EXPECT_TRUE(restart_history::history_bytes(folder_ / again / file) == expected)
          << file << " differs after the restart";
    }
  }
}
