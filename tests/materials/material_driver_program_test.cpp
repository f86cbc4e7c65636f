// The material_driver program: a material file and a path in, one CSV row
// per step out; bad input stops with a message naming the file and line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input/temp_folder.h"

namespace material_driver_program_test {

class MaterialDriverProgram : public TempFolderTest {
 protected:
  // Runs the program with the arguments; returns its exit code, standard
  // output in out and standard error in err.
  int run(const std::string& arguments, std::string& out, std::string& err) {
    const std::string command = std::string(MATERIAL_DRIVER_BINARY) + " " + arguments +
                                " > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    out = read("out.txt");
    err = read("err.txt");
    return WEXITSTATUS(status);
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void write(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
  }
};

TEST_F(MaterialDriverProgram, ElasticUniaxialStressRowsFollowE) {
  write("steel.mat",
        "# steel\ntype 1\nslot 1 7850\nslot 2 2e11\nslot 3 0.3\nslot 43 7.6923076923e10\n"
        "slot 44 1.6666666667e11\n");
  std::string out, err;
  ASSERT_EQ(run("steel.mat uniaxial_stress 1e-4 4 1e-6", out, err), 0) << err;
  std::istringstream lines(out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.rfind("time,e11,e22,e33,e12,e23,e13,s11,s22,s33,", 0), 0u) << line;
  int rows = 0;
  while (std::getline(lines, line)) {
    ++rows;
    std::istringstream cells(line);
    std::string cell;
    double v[10];
    for (double& x : v) {
      std::getline(cells, cell, ',');
      x = std::stod(cell);
    }
    EXPECT_NEAR(v[7], 2e11 * v[1], 1e-4 * std::fabs(v[7]));  // s11 = E e11
    EXPECT_LE(std::fabs(v[8]), 1e-6 * std::fabs(v[7]));      // s22 = 0
  }
  EXPECT_EQ(rows, 4);
}

TEST_F(MaterialDriverProgram, BadInputStopsWithFileAndLine) {
  write("bad.mat", "type 1\nslot 101 5\n");
  std::string out, err;
  EXPECT_EQ(run("bad.mat shear 0.1 2 1e-6", out, err), 1);
  EXPECT_NE(err.find("bad.mat line 2: bad slot"), std::string::npos) << err;
  write("good.mat", "type 1\n");
  EXPECT_EQ(run("good.mat twist 0.1 2 1e-6", out, err), 1);
  EXPECT_NE(err.find("unknown path twist"), std::string::npos) << err;
  EXPECT_EQ(run("missing.mat shear 0.1 2 1e-6", out, err), 1);
  EXPECT_NE(err.find("cannot open missing.mat"), std::string::npos) << err;
}

// The rows of the program's CSV output as numbers (the header skipped).
std::vector<std::vector<double>> rows_of(const std::string& out) {
  std::vector<std::vector<double>> rows;
  std::istringstream lines(out);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::vector<double> row;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) row.push_back(std::stod(cell));
    rows.push_back(std::move(row));
  }
  return rows;
}

// A Johnson-Cook card read by the solver's deck reader and completed by the
// material report: E and nu of the card give the elastic rows, A and B the
// flow stress under uniaxial stress, sigma = (A + B e) / (1 + B / E) for
// n = 1 (no rate term, no heating).
TEST_F(MaterialDriverProgram, DeckCardGoesThroughTheReaderAndTheReport) {
  write("jc.k",
        "# A Johnson-Cook steel\n*MAT_JC\n\"Steel\"\n"
        "    5, 7850.0, 2.0e11, 0.3, 0, 0, 0, 0\n"
        "    3e8, 5e8, 1.0, 0, 1.0, 300, 1300, 1\n");
  const double e = 2e11, nu = 0.3, g = e / (2.0 * (1.0 + nu)), k = e / (3.0 * (1.0 - 2.0 * nu));
  std::string out, err;
  ASSERT_EQ(run("--deck jc.k 5 uniaxial_strain 1e-3 5 1e-6", out, err), 0) << err;
  auto rows = rows_of(out);
  ASSERT_EQ(rows.size(), 5u);
  for (const auto& r : rows) {
    EXPECT_NEAR(r[7], (k + 4.0 * g / 3.0) * r[1], 1e-6 * std::fabs(r[7]));
    EXPECT_NEAR(r[8], (k - 2.0 * g / 3.0) * r[1], 1e-6 * std::fabs(r[7]));
    EXPECT_NEAR(r[14], g, 1e-9 * g) << "shear modulus slot";
    EXPECT_NEAR(r[15], k, 1e-9 * k) << "bulk modulus slot";
  }
  ASSERT_EQ(run("--deck jc.k 5 uniaxial_stress 0.01 20 1e-6", out, err), 0) << err;
  rows = rows_of(out);
  ASSERT_EQ(rows.size(), 20u);
  const double a = 3e8, b = 5e8;
  for (const auto& r : rows) {
    if (std::fabs(r[7]) < a) continue;
    EXPECT_NEAR(r[7], (a + b * r[1]) / (1.0 + b / e), 2e-3 * r[7]) << "e11 " << r[1];
  }
  EXPECT_GT(rows.back()[7], a);
}

TEST_F(MaterialDriverProgram, DeckErrorsStopAsInARun) {
  write("jc.k", "*MAT_JC\n    5, 7850.0, 2.0e11, 0.3\n");
  std::string out, err;
  EXPECT_EQ(run("--deck jc.k 6 shear 0.01 2 1e-6", out, err), 1);
  EXPECT_NE(err.find("jc.k: no material with ID 6"), std::string::npos) << err;
  EXPECT_EQ(out, "") << "no rows";
  write("bad.k", "*MAT_JC\n    5, 7850.0, 2.0e11, 0.7\n");
  EXPECT_EQ(run("--deck bad.k 5 shear 0.01 2 1e-6", out, err), 1);
  EXPECT_NE(err.find("Error in command *MAT_JC at line 2,4 in file bad.k"), std::string::npos) << err;
  EXPECT_NE(read("kestova.err").find("Invalid Poisson's ratio"), std::string::npos);
  EXPECT_EQ(run("--deck missing.k 5 shear 0.01 2 1e-6", out, err), 1);
  EXPECT_EQ(run("--deck jc.k five shear 0.01 2 1e-6", out, err), 1);
  EXPECT_NE(err.find("bad MATERIAL_ID"), std::string::npos) << err;
}

// The confined shear path: simple shear with axis 3 pressed in by a tenth
// of the shear (det F = 1 - g / 10, the shear strain that of plain shear);
// --volume sets the point's volume, from which the concrete takes its
// bulk-viscosity length h12 (by default a cube of the element size).
TEST_F(MaterialDriverProgram, ConfinedShearAndPointVolume) {
  write("steel.mat", "type 1\nslot 1 7850\nslot 2 2e11\nslot 3 0.3\nslot 43 7.6923076923e10\n"
                     "slot 44 1.6666666667e11\n");
  std::string out, err;
  ASSERT_EQ(run("steel.mat shear 0.01 4 1e-6", out, err), 0) << err;
  const auto plain = rows_of(out);
  ASSERT_EQ(run("steel.mat confined_shear 0.01 4 1e-6", out, err), 0) << err;
  const auto confined = rows_of(out);
  ASSERT_EQ(confined.size(), 4u);
  for (size_t n = 0; n < 4; ++n) {
    const double g = 0.0025 * static_cast<double>(n + 1);
    EXPECT_NEAR(confined[n][21], 1.0 - g / 10.0, 1e-14) << "det F";
    EXPECT_NEAR(plain[n][21], 1.0, 1e-14);
    EXPECT_NEAR(confined[n][4], plain[n][4], 1e-12) << "shear strain";
    EXPECT_NEAR(confined[n][3], std::log(1.0 - g / 10.0), 1e-9) << "e33";
    EXPECT_LT(confined[n][9], 0.0) << "s33 compressive";
  }

  write("concrete.k", "*MAT_CONCRETE\n7, 2300, 12e9, 0, 0, 0, 0, 0\n"
                      "14e9, 30e9, 30e6, 500e6, 0.05, 1.6, 4e6, 40e6\n0, 0, 0.001, 0.01, 0, 0, 0, 0\n");
  struct Case {
    const char* option;
    double length;
  };
  for (const Case& c : {Case{"", 0.01}, Case{"--volume 1.25e-7 ", 0.005}}) {
    ASSERT_EQ(run(std::string(c.option) + "--deck concrete.k 7 shear 0.001 1 1e-6", out, err), 0) << err;
    const size_t h12 = out.find(",h12,");
    ASSERT_NE(h12, std::string::npos) << out;
    const size_t column = static_cast<size_t>(std::count(out.begin(), out.begin() + static_cast<long>(h12), ',')) + 1;
    EXPECT_NEAR(rows_of(out).at(0).at(column), c.length, 1e-15) << c.option;
  }
  EXPECT_EQ(run("--volume 0 steel.mat shear 0.01 4 1e-6", out, err), 1);
  EXPECT_NE(err.find("bad volume"), std::string::npos) << err;
}

// --device: the deck's Johnson-Cook card, strained past yield under a
// turning shear, gives the host's rows from the device unit (bit for bit on
// the emulated device); a type without a device unit stops with its name.
TEST_F(MaterialDriverProgram, DeviceSideGivesTheHostRows) {
  write("jc.k",
        "*MAT_JC\n\"Steel\"\n"
        "    5, 7850.0, 2.0e11, 0.3, 0, 0, 0, 0\n"
        "    3e8, 5e8, 1.0, 0.02, 1.0, 300, 1300, 1\n");
  std::string host, device, err;
  ASSERT_EQ(run("--deck jc.k 5 shear 0.02 12 1e-6 0.1", host, err), 0) << err;
  ASSERT_EQ(run("--volume 1e-6 --device --deck jc.k 5 shear 0.02 12 1e-6 0.1", device, err), 0) << err;
  const auto h = rows_of(host), d = rows_of(device);
  ASSERT_EQ(h.size(), 12u);
  ASSERT_EQ(d.size(), h.size());
  for (size_t n = 0; n < h.size(); ++n) {
    ASSERT_EQ(d[n].size(), h[n].size());
    for (size_t c = 0; c < h[n].size(); ++c)
      EXPECT_NEAR(d[n][c], h[n][c], 1e-9 * std::max(1.0, std::fabs(h[n][c]))) << "row " << n << ", column " << c;
  }
  EXPECT_GT(h.back()[22], 0.0) << "plastic strain";
  write("clay.mat", "type 49\n");
  EXPECT_EQ(run("--device clay.mat shear 0.1 2 1e-6", device, err), 1);
  EXPECT_NE(err.find("material_driver: material type 49 has no device unit"), std::string::npos) << err;
}

}  // namespace material_driver_program_test
