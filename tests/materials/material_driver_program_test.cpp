// The material_driver program: a material file and a path in, one CSV row
// per step out; bad input stops with a message naming the file and line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "input/temp_folder.h"

namespace {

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

}  // namespace
