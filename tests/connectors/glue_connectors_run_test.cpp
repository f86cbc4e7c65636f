// Glue lines and glue surfaces through the kestova executable: the glue
// law against its closed form, the energy it dissipates booked in
// energy.out, momentum kept, the points and areas of the set-up, the input
// checks, thread counts and restarts.
#include <cmath>
#include <regex>

#include "connector_decks.h"
#include "run/kestova_run.h"

namespace glue_connectors_run_test {

using kestova_run::number_rows;
using kestova_run::SingleThreadRun;
namespace fs = std::filesystem;
using namespace connector_decks;

std::string glue_pair() { return deck_text("glue_pair.k"); }

// The pair with its cubes driven instead of flying: the lower cube held,
// the upper one moved along z at `speed`.
std::string driven_pair(double speed) {
  const std::string v = std::to_string(speed);
  return driven(glue_pair(), "    0.0, " + v + "\n    1.0, " + v + "\n");
}

const std::string glue_card = "    6,    1,    6,    2,    1,  0.0, 0.001, 0.004\n";
const std::string material_card = "  0.001, 1000.0, 1.0e9, 0.3, 1.0e7, 1.0e7, 100.0, 100.0\n";
const std::string path_points = "    1,    0\n  0.005, 0.005, 0.01\n";

// The glue of the deck: kn A, strength and fracture energy of the point.
constexpr double area = M_PI / 4.0 * 0.004 * 0.004;
constexpr double kn = 1.0e9 * 0.7 / (0.4 * 1.3) / 0.001;
constexpr double sig_f = 1.0e7, g_i = 100.0;

// Rows of one glue line: time, ID, elastic, dissipated, Fx, Fy, Fz, damage,
// failed area.
std::vector<std::vector<double>> glue_rows(const std::string& text, int id) {
  std::vector<std::vector<double>> rows;
  for (const auto& r : number_rows(text))
    if (r.size() == 9 && static_cast<int>(r[1]) == id) rows.push_back(r);
  return rows;
}

// Pulled apart at 1 m/s, the point follows Fn = kn A delta (1 - D): linear up
// to the strength, softening to 0 at 2 G_I / sig_f, no shear; it dissipates
// G_I A. Pressed together it pushes back with kn A delta and takes no damage.
TEST_F(SingleThreadRun, GluePointFollowsTheLawOpenedAndPressed) {
  struct Case {
    double speed;
    const char* why;
  };
  const Case cases[] = {{1.0, "opened: linear, softening, failed"}, {-1.0, "pressed: compression, no damage"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all(folder_ / "out");
    write("deck.k", driven_pair(c.speed));
    const auto r = run({"i=deck.k", "o=out/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto rows = glue_rows(read(folder_ / "out" / "glue_line.out"), 1);
    ASSERT_GT(rows.size(), 20u);
    const double d0 = sig_f / kn, df = 2.0 * g_i / sig_f;
    bool softened = false;
    for (const auto& row : rows) {
      const double delta = c.speed * row[0];  // the opening at the row's time
      EXPECT_EQ(row[4], 0.0);
      EXPECT_EQ(row[5], 0.0);
      if (c.speed < 0.0) {
        EXPECT_NEAR(row[6], kn * area * delta, 1e-3 * kn * area * std::abs(delta) + 1e-6) << row[0];
        EXPECT_EQ(row[7], 0.0);
        EXPECT_NEAR(row[2], 0.5 * kn * area * delta * delta, 2e-3 * kn * area * delta * delta + 1e-12);
        continue;
      }
      if (delta < d0) {
        EXPECT_NEAR(row[6], kn * area * delta, 1e-3 * kn * area * delta + 1e-6) << row[0];
        EXPECT_EQ(row[7], 0.0);
      } else if (delta < df) {
        // Linear softening: Fn = sig_f A (df - delta) / (df - d0).
        EXPECT_NEAR(row[6], sig_f * area * (df - delta) / (df - d0), 2e-3 * sig_f * area) << row[0];
        softened = softened || row[7] > 0.0;
      } else {
        EXPECT_EQ(row[6], 0.0) << row[0];
        EXPECT_EQ(row[7], 1.0);
      }
    }
    if (c.speed > 0.0) {
      EXPECT_TRUE(softened);
      EXPECT_NEAR(rows.back()[3], g_i * area, 2e-3 * g_i * area);
      EXPECT_NEAR(rows.back()[8], area, 1e-4 * area);  // the failed area
    }
  }
}

// The cubes fly apart and break the glue: the energy balance of energy.out
// stays at the initial kinetic energy (the dissipated energy is booked in
// the fracture column), and the forces of the glue, equal and opposite on
// the two cubes, keep the total momentum 0.
TEST_F(SingleThreadRun, BrokenGlueKeepsEnergyBalanceAndMomentum) {
  write("deck.k", glue_pair());
  const auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = glue_rows(read(folder_ / "glue_line.out"), 1);
  ASSERT_GT(rows.size(), 20u);
  EXPECT_EQ(rows.back()[7], 1.0);
  const auto energy = number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(energy.size(), 20u);
  const double start = energy[0].back();
  // The cubes' 7.85 mJ and that of the glue's mass h rho A = 1.2566e-5 kg.
  EXPECT_NEAR(start, 7.85e-3 + 0.5 * 1.2566e-5, 1e-7);
  for (const auto& row : energy) EXPECT_NEAR(row.back(), start, 0.02 * start) << row[0];
  EXPECT_NEAR(energy.back().back(), start, 0.002 * start);
  EXPECT_NEAR(energy.back()[5], g_i * area, 0.01 * g_i * area);  // fracture column
  int totals = 0;
  for (const auto& row : number_rows(read(folder_ / "part.out")))
    if (row.size() > 22 && row[1] == 0.0) {
      ++totals;
      for (int k = 15; k <= 17; ++k) EXPECT_NEAR(row[k], 0.0, 1e-9) << row[0];
    }
  EXPECT_GT(totals, 5);
  // Golden: the run-report section and the title block of "glue_line.out".
  const std::string section =
      "[ GLUE LINES ]\n\n"
      "  GLUE LINE ID                1\n"
      "  TITLE                       centre point\n"
      "  Entity type 1               Part\n";
  EXPECT_NE(read(folder_ / "kestova.info").find(section), std::string::npos);
  const std::string head = "#" + std::string(102, '-') + "|--------|\n#" + std::string(48, ' ') + "title" +
                           std::string(49, ' ') + "|   id   |\n#" + std::string(102, '-') +
                           "|--------|\n#%centre point (1)" + std::string(84, ' ') + "         1\n#\n";
  EXPECT_EQ(read(folder_ / "glue_line.out").substr(0, head.size()), head);
}

// Points along a path and their areas: every interval gives both of its
// ends width L / (2 (n + 1)) of its segment, n = L / dx rounded; an open
// path ends with a point at its end, a closed one does not. The areas show
// in the failed area once the driven cube has torn every point off.
TEST_F(SingleThreadRun, PathPointsAndTheirAreas) {
  struct Case {
    std::string path;
    int connectors;
    double total_area;
    const char* why;
  };
  const double w = 0.004;
  const Case cases[] = {
      {"    1,    0\n  0.0, 0.005, 0.01\n  0.01, 0.005, 0.01\n", 4, 6.0 * 0.5 * w * 0.01 / 4.0,
       "length 10 mm, dx 3 mm: 3 points and the end point, shares w L / 8"},
      {"    1,    0\n  0.002, 0.002, 0.01\n  0.008, 0.002, 0.01\n  0.008, 0.008, 0.01\n  0.002, 0.008, 0.01\n"
       "  0.002, 0.002, 0.01\n",
       8, 4 * 4 * 0.5 * w * 0.006 / 3.0, "a closed square: no end point, the first collects the last share"},
      {"    1,    0\n  0.002, 0.002, 0.01\n  0.008, 0.002, 0.01\n  0.008, 0.008, 0.01\n  0.002, 0.008, 0.01\n", 7,
       3 * 4 * 0.5 * w * 0.006 / 3.0, "the same path left open: the end point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all(folder_ / "out");
    std::string deck = replaced(driven_pair(1.0), path_points, c.path);
    deck = replaced(deck, glue_card, "    6,    1,    6,    2,    1,  0.0, 0.003, 0.004\n");
    write("deck.k", deck);
    const auto r = run({"i=deck.k", "o=out/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string line = "  Number of connectors        " + std::to_string(c.connectors) + "\n";
    EXPECT_NE(read(folder_ / "out" / "kestova.info").find(line), std::string::npos);
    const auto rows = glue_rows(read(folder_ / "out" / "glue_line.out"), 1);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back()[7], 1.0);
    EXPECT_NEAR(rows.back()[8], c.total_area, 1e-4 * c.total_area);
  }
}

// A point whose projection falls just outside every face is listed once in
// the attention file and gives no connector; tol 0 is 0.05 width.
TEST_F(SingleThreadRun, UnconnectedPointIsListedAndToleranceDefaults) {
  write("deck.k", replaced(glue_pair(), path_points, "    1,    0\n  0.0105, 0.005, 0.01\n"));
  auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(read(folder_ / "kestova.info").find("  Number of connectors        0\n"), std::string::npos);
  const std::string listing = "Unconnected glue line:\n\n   Glue ID         X         Y         Z\n"
                              "         1 0.105E-01 0.500E-02 0.100E-01\n";
  const std::string attention = read(folder_ / "kestova.att");
  EXPECT_NE(attention.find(listing), std::string::npos) << attention;
  EXPECT_EQ(attention.find("Unconnected glue line:"), attention.rfind("Unconnected glue line:"));
  EXPECT_NE(r.output.find("Failed to connect glue line (*CONNECTOR_GLUE_LINE)"), std::string::npos);
  const auto rows = glue_rows(read(folder_ / "glue_line.out"), 1);
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) EXPECT_EQ(row[6], 0.0);
  // Width 20 m: the tolerance becomes 1 m (a step is enough).
  fs::remove_all(folder_ / "wide");
  const std::string wide = replaced(glue_pair(), glue_card, "    6,    1,    6,    2,    1,  0.0, 0.001, 20.0\n");
  write("wide/deck.k", replaced(wide, "   3.0e-5\n", "   1.0e-7\n"));
  r = run_in("wide", {"i=deck.k"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(read(folder_ / "wide" / "kestova.info").find("  tol                         1.0\n"), std::string::npos);
}

// Glue that could not run (no thickness or density: a stable step of 0 or
// NaN) or does not exist is refused with the message on its field.
TEST_F(SingleThreadRun, GlueInputErrors) {
  struct Case {
    std::string from, to, message;
  };
  const Case cases[] = {
      {material_card, "  0.0, 1000.0, 1.0e9, 0.3, 1.0e7, 1.0e7, 100.0, 100.0\n", "Invalid value"},
      {material_card, "  0.001, 0.0, 1.0e9, 0.3, 1.0e7, 1.0e7, 100.0, 100.0\n", "Invalid density"},
      {material_card, "  0.001, 1000.0, -1.0, 0.3, 1.0e7, 1.0e7, 100.0, 100.0\n", "Invalid Young's modulus"},
      {material_card, "  0.001, 1000.0, 1.0e9, 0.5, 1.0e7, 1.0e7, 100.0, 100.0\n", "Invalid Poisson's ratio"},
      {glue_card, "    6,    1,    6,    2,    9,  0.0, 0.001, 0.004\n", "Invalid path ID (9)"},
      {glue_card, "    6,    1,    6,    9,    1,  0.0, 0.001, 0.004\n", "Invalid entity ID (9)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    write("deck.k", replaced(glue_pair(), c.from, c.to));
    const auto r = run({"i=deck.k"});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.output.find("Error in command *CONNECTOR_GLUE_LINE"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
}

// ---- glue surfaces ----------------------------------------------------------

std::string glue_blocks() { return deck_text("glue_blocks.k"); }

const std::string surface_material = "  0.001, 1000.0, 1.0e8, 0.3, 1.0e6, 1.0e6, 5.0, 5.0\n";

// Rows of one glue surface: time, ID, |F|, Fx, Fy, Fz, area, elastic,
// dissipated, damage.
std::vector<std::vector<double>> surface_rows(const std::string& text, int id) {
  std::vector<std::vector<double>> rows;
  for (const auto& r : number_rows(text))
    if (r.size() == 10 && static_cast<int>(r[1]) == id) rows.push_back(r);
  return rows;
}

// Coincident meshes: every node of the lower block's top face is a point
// with the quarter areas of its top faces (4 a in all, a the cell area); the
// blocks fly apart and break the glue, which dissipates G A; the energy
// balance comes back to the initial kinetic energy and the momentum stays 0.
TEST_F(SingleThreadRun, GlueSurfaceAreasBreakEnergyAndMomentum) {
  write("deck.k", glue_blocks());
  const auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string report = read(folder_ / "kestova.info");
  EXPECT_NE(report.find("  Number of connectors        9\n"), std::string::npos);
  EXPECT_NE(report.find("  tol                         0.001\n"), std::string::npos);  // tol 0 is h
  const auto rows = surface_rows(read(folder_ / "glue_surface.out"), 7);
  ASSERT_GT(rows.size(), 20u);
  const double a = 0.005 * 0.005, glued = 4.0 * a;
  EXPECT_NEAR(rows[1][6], glued, 1e-4 * glued);
  EXPECT_EQ(rows.back()[9], 1.0);
  EXPECT_EQ(rows.back()[6], 0.0);  // no point left connected
  EXPECT_NEAR(rows.back()[8], 5.0 * glued, 1e-3 * 5.0 * glued);
  const auto energy = number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(energy.size(), 20u);
  const double start = energy[0].back();
  // The blocks' 3.925 mJ and that of the glue's mass h rho A = 0.1 g.
  EXPECT_NEAR(start, 3.925e-3 + 0.5 * 1.0e-4, 1e-6);
  // energy.out takes the glue energies of the step before its row, so the
  // balance wavers while the glue loads; once it has broken it is back.
  for (const auto& row : energy) EXPECT_NEAR(row.back(), start, 0.06 * start) << row[0];
  EXPECT_NEAR(energy.back().back(), start, 0.01 * start);
  EXPECT_NEAR(energy.back()[5], 5.0 * glued, 1e-3 * 5.0 * glued);
  for (const auto& row : number_rows(read(folder_ / "part.out"))) {
    if (row.size() <= 22 || row[1] != 0.0) continue;
    for (int k = 15; k <= 17; ++k) EXPECT_NEAR(row[k], 0.0, 1e-9) << row[0];
  }
}

// The lower block with, in place of the upper one, a single hexahedron whose
// lower face passes through the centre node of the lower block's top face,
// turned by `degrees` about the line y = z = 5 mm.
std::string turned_block(double degrees) {
  const std::string blocks = glue_blocks();
  std::istringstream in(blocks);
  std::ostringstream out;
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.rfind("*", 0) == 0) section = line;
    int id = 0, part = 0;
    if (section == "*NODE" && std::sscanf(line.c_str(), "%d,", &id) == 1 && id > 18) continue;
    if (section == "*ELEMENT_SOLID" && std::sscanf(line.c_str(), "%d, %d", &id, &part) == 2 && part == 2) continue;
    if (line == "*ELEMENT_SOLID") {
      // Lower face corners at y = 5 -/+ 5 cos, z = 5 -/+ 5 sin (mm); the upper
      // face 5 mm further along the face normal.
      const double a = degrees * M_PI / 180.0, c = 0.005 * std::cos(a), s = 0.005 * std::sin(a);
      const double ny = -std::sin(a) * 0.005, nz = std::cos(a) * 0.005;
      const double corners[4][2] = {{0.0, 0.005 - c}, {0.01, 0.005 - c}, {0.01, 0.005 + c}, {0.0, 0.005 + c}};
      const double lift[4] = {-s, -s, s, s};
      for (int layer = 0; layer < 2; ++layer)
        for (int k = 0; k < 4; ++k) {
          char text[96];
          std::snprintf(text, sizeof text, "%d, %.9f, %.9f, %.9f", 101 + 4 * layer + k, corners[k][0],
                        corners[k][1] + layer * ny, 0.005 + lift[k] + layer * nz);
          out << text << "\n";
        }
      out << line << "\n    9,    2, 101, 102, 103, 104, 105, 106, 107, 108\n";
      continue;
    }
    out << line << "\n";
  }
  return out.str();
}

// A side-2 face that does not face the side-1 face (N(F) . N(G) > -0.7, an
// angle below 134.4 degrees between the normals) is never a partner, even
// through the node itself; turned by 30 degrees it is. A side-1 face
// carries glue only where such a face lies before it: with tol 2 mm the
// side-1 face centres, 1.4 mm from the face turned by 30 degrees, reach it.
TEST_F(SingleThreadRun, GlueSurfaceNeedsFacingFaces) {
  const std::pair<double, bool> cases[] = {{60.0, false}, {30.0, true}};
  for (const auto& [angle, pairs] : cases) {
    SCOPED_TRACE(angle);
    fs::remove_all(folder_ / "out");
    std::string deck = replaced(turned_block(angle), "   3.0e-5\n", "   1.0e-7\n");
    write("out/deck.k", replaced(deck, "    6,    1,    6,    2,  0.0\n", "    6,    1,    6,    2,  0.002\n"));
    const auto r = run_in("out", {"i=deck.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string report = read(folder_ / "out" / "kestova.info");
    const bool none = report.find("  Number of connectors        0\n") != std::string::npos;
    EXPECT_EQ(none, !pairs) << report.substr(report.find("[ GLUE SURFACES ]"), 900);
  }
}

// Opened past its strength and closed again, a surface point runs back down
// its softening curve and on to the undamaged line; its damage stays.
TEST_F(SingleThreadRun, SoftenedGlueSurfaceUnloadsAlongItsCurve) {
  std::string deck = driven(glue_blocks(), "    0.0, 1.0\n    8.0e-6, 1.0\n    8.0e-6, -1.0\n    1.0, -1.0\n");
  deck = replaced(deck, "   3.0e-5\n", "   1.4e-5\n");
  write("deck.k", deck);
  const auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = surface_rows(read(folder_ / "glue_surface.out"), 7);
  ASSERT_GT(rows.size(), 10u);
  const double k = 1.0e8 * 0.7 / (0.4 * 1.3) / 0.001, area = 4.0 * 0.005 * 0.005;
  const double d0 = 1.0e6 / k, df = 1.5 * 5.0 / (k * d0) + 0.25 * d0;
  // The opening on the way back is c - t; c from the last row, which is
  // back on the undamaged line.
  const double last = rows.back()[5] / (area * k);
  ASSERT_LT(last, d0);
  const double c = rows.back()[0] + last;
  EXPECT_NEAR(c, 1.6e-5, 1e-6);
  double largest = 0.0;
  for (const auto& row : rows) {
    const double d = std::max(0.0, row[0] <= 8.0e-6 ? row[0] : c - row[0]);
    const double curve = d <= d0 ? k * d : k * d0 * (1.0 - std::pow((d - d0) / (df - d0), 2.0));
    // (away from the turn, where the prescribed velocity jumps)
    if (row[0] <= 7.0e-6 || row[0] >= 9.0e-6) {
      EXPECT_NEAR(row[5], area * curve, 2e-3 * area * k * d0) << row[0];
    }
    EXPECT_GE(row[9], largest);  // the damage never falls
    largest = std::max(largest, row[9]);
  }
  EXPECT_GT(largest, 0.1);
  EXPECT_LT(largest, 1.0);
}

TEST_F(SingleThreadRun, GlueSurfaceInputErrors) {
  struct Case {
    std::string to, message;
  };
  const Case cases[] = {
      {"  0.001, 1000.0, 1.0e8, 0.5, 1.0e6, 1.0e6, 5.0, 5.0\n", "Invalid Poisson's ratio"},
      {"  0.001, 1000.0, 1.0e8, -0.1, 1.0e6, 1.0e6, 5.0, 5.0\n", "Invalid Poisson's ratio"},
      {"  0.0, 1000.0, 1.0e8, 0.3, 1.0e6, 1.0e6, 5.0, 5.0\n", "Invalid value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    write("deck.k", replaced(glue_blocks(), surface_material, c.to));
    const auto r = run({"i=deck.k"});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.output.find("Error in command *CONNECTOR_GLUE_SURFACE"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
  write("deck.k", replaced(glue_blocks(), "    6,    1,    6,    2,  0.0\n", "    6,    1,    6,    9,  0.0\n"));
  const auto r = run({"i=deck.k"});
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.output.find("Invalid entity ID (9)"), std::string::npos) << r.output;
}

// A glue line and a glue surface in one model: the same rows on 1 and on
// several threads, and a restart from the dump at half time writes the rows
// of the uninterrupted run.
TEST_F(SingleThreadRun, GlueRowsOnThreadCountsAndAfterRestart) {
  std::string deck = replaced(glue_blocks(), "*INITIAL_VELOCITY",
                              "*PATH\n    1,    0\n  0.001, 0.001, 0.005\n  0.009, 0.009, 0.005\n"
                              "*CONNECTOR_GLUE_LINE\n    3\n    6,    1,    6,    2,    1,  0.0, 0.002, 0.002\n" +
                                  surface_material + "*INITIAL_VELOCITY");
  deck = replaced(deck, "   1.0e-5, 1.0e-6, 1.0\n", "   1.0e-5, 1.0e-6, 1.5e-5\n");
  write("deck.k", deck);
  ::unsetenv("OMP_NUM_THREADS");
  const auto files = expect_same_histories_on_thread_counts("deck.k", {"glue_line.out", "glue_surface.out"}, 20);
  ::setenv("OMP_NUM_THREADS", "1", 1);
  fs::create_directories(folder_ / "again");
  bring_result_states("threads1", "again");
  const auto r = run_in("again", {"d=../threads1/kestova_database1.bin"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // The restart continues the files that came with the dump's input archive.
  for (const char* file : {"glue_line.out", "glue_surface.out"})
    EXPECT_EQ(number_rows(read(folder_ / "again" / file)), number_rows(files.at(file))) << file;
}

}  // namespace glue_connectors_run_test
