// The timing report: its rows and gates, the total-time text and the mass
// texts with their percentages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/setup_counts.h"
#include "state/timers.h"
#include "run/contact_threads.h"
#include "run/timing_report.h"
#include "state/sph_counts.h"
#include "state/connector_counts.h"

namespace {

// Gives each slot from 1 to 25 its own number as its time, so a row that reads the wrong slot
// shows a wrong value in the expected text. Slots 6 and 12 are then overridden. The slots are
// shared globals that tests change, so a test must call this before it relies on them.
void set_totals() {
  for (int i = 1; i <= 25; ++i) timing_totals[i] = static_cast<float>(i);
  timing_totals[6] = 20.0f;  // contact: 20 - 2 - 3 - 4 - 5 = 6 not hidden
  // The clock text drops the fraction: 123.5 s is 2 minutes and 3.5 s, shown as 0h:2m:3s.
  timing_totals[12] = 123.5f;
}

}  // namespace

TEST(TimingReport, GoldenTextOfAPlainRun) {
  set_totals();
  // With these counts at zero the contact, particle and sph rows must be absent although their
  // slots hold times. The rigid body and thermal rows are expected to be absent too, which relies
  // on their counts being zero on entry.
  legacy_contact_count = contact_count = n_particle_domains = n_sph_particles = 0;
  const std::vector<std::string> expected = {
      "TIMING INFORMATION",
      "output                            1.000",
      "strains and rotations             2.000",
      "stress update                     3.000",
      "internal forces                   4.000",
      "external forces                   5.000",
      "acceleration                      7.000",
      "time step calculation             8.000",
      "prescribed motion                10.000",
      "time integration                 11.000",
      "geometry functions               14.000",
      "total time                      123.500   (0h:2m:3s)",
      ""};
  EXPECT_EQ(timing_report_lines(0.0, 10.0, 0.0), expected) << "no MODEL INFORMATION without added or eroded mass";
}

TEST(TimingReport, ContactRowsAndModelInformation) {
  set_totals();
  legacy_contact_count = 1;
  contact_count = 1;
  n_particle_domains = 1;
  n_sph_particles = 1;
  heat_flux_count = 1;
  n_rigid_bodies = 1;
  // An added mass of 12300 against a total of 10 gives the 123000%; the eroded mass is zero but
  // still gets its row once the section appears.
  std::vector<std::string> lines = timing_report_lines(12300.0, 10.0, 0.0);
  // Skips the title and the five rows from output to external forces, so the comparison starts at
  // the first contact row.
  const std::vector<std::string> rows(lines.begin() + 6, lines.end());
  const std::vector<std::string> expected = {
      "contact update                   20.000",
      "contact update                   25.000",  // t19 + the 6 s not hidden
      "discrete particles               13.000",
      "particle contact                 16.000",
      "sph                              15.000",
      "sph contact                      17.000",
      "acceleration                      7.000",
      "time step calculation             8.000",
      "rigid body update                 9.000",
      "prescribed motion                10.000",
      "time integration                 11.000",
      "geometry functions               14.000",
      "thermal heat conduction          23.000",
      "thermal contact                  24.000",
      "thermal loads                    25.000",
      "total time                      123.500   (0h:2m:3s)",
      "",
      "MODEL INFORMATION",
      "added mass                    0.123D+05   (123000%)",
      "eroded mass                         0.0   (0.0%)",
      ""};
  EXPECT_EQ(rows, expected);

  // Bit value 4 of the debug flags splits the contact time; a negative
  // difference shows as it is.
  debug_flags = 4;
  // Less than the 14 s of slots 2 to 5, so the difference becomes 10 - 14 = -4.
  timing_totals[6] = 10.0f;
  lines = timing_report_lines(0.0, 10.0, 0.0);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.begin() + 10),
            (std::vector<std::string>{"contact setup                    19.000",
                                      "contact forces                   10.000",
                                      "contact forces (diff)            -4.000"}));
  debug_flags = 0;
  lines = timing_report_lines(0.0, 10.0, 0.0);
  EXPECT_EQ(lines[7], "contact update                   19.000") << "a negative difference counts as 0";
  // A search on the main thread's team hid nothing behind the element
  // phases: all of its time counts.
  contact_search_on_team = true;
  // Nothing is subtracted now: 19 + 10 = 29.
  lines = timing_report_lines(0.0, 10.0, 0.0);
  contact_search_on_team = false;
  EXPECT_EQ(lines[7], "contact update                   29.000");
  // These counts are globals read by the report, so they go back to zero for the tests that expect
  // their rows to be absent.
  legacy_contact_count = contact_count = n_particle_domains = n_sph_particles = 0;
  heat_flux_count = n_rigid_bodies = 0;
}

TEST(TimingReport, TotalTimeText) {
  struct Case {
    float seconds;
    const char* text;
  };
  // 4000.5 s is 3600 + 6 * 60 + 40.5; 360000 s is exactly 100 hours and just fills the hours
  // field.
  const Case cases[] = {
      {4000.5f, "  4000.500   (1h:6m:40s)"},
      {123.5f, "   123.500   (0h:2m:3s)"},
      {0.0f, "     0.000   (0h:0m:0s)"},
      {360000.0f, "360000.000   (100h:0m:0s)"},
  };
  for (const Case& c : cases) EXPECT_EQ(total_time_text(c.seconds), c.text) << c.seconds;
  // Hours of 1000 or more overflow their three-digit field.
  const std::string long_run = total_time_text(3600000.0f);
  EXPECT_NE(long_run.find("(***h:0m:0s)"), std::string::npos) << long_run;
}

TEST(TimingReport, MassWithPercentage) {
  struct Case {
    double mass, total;
    const char* text;
    const char* why;
  };
  // The share is 100 * mass / total: 0.005 of 10 is 0.05%, shown as 0.1, and -1 of 10 is -10.0,
  // five characters for a field of four. With a total of zero the share is 0%, and 5.0 takes the D
  // form although it lies between 0.01 and 1000.
  const Case cases[] = {
      {2.5, 10.0, "     2.500   (25.0%)", "F10.3 and F4.1"},
      {12300.0, 1e5, " 0.123D+05   (12.3%)", "1000 and more: D10.3"},
      {0.005, 10.0, " 0.500D-02   (0.1%)", "0.01 and less: D10.3"},
      {0.0, 10.0, "       0.0   (0.0%)", "nothing"},
      {-1.0, 10.0, "       0.0   (****%)", "a negative mass: 0.0, its share overflows F4.1"},
      {10.0, 10.0, "    10.000   (100%)", "all of it: rounded percentage"},
      {5.0, 0.0, " 0.500D+01   (0%)", "no total mass"},
      {2e7, 1.0, " 0.200D+08   (0.2D+10%)", "over a million times the total: D8.1"},
  };
  for (const Case& c : cases) {
    std::string text;
    mass_with_percentage(c.mass, c.total, text);
    EXPECT_EQ(text.size(), 40u) << c.why;
    // The text is padded with blanks to 40 characters, so they are cut before comparing. For an
    // all-blank text npos + 1 wraps to 0 and gives an empty string.
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), c.text) << c.why;
  }
}
