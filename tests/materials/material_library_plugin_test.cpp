// The material library plug-in: found through the settings places, loaded
// from its folder with the run's working folder kept, asked for materials,
// released; in this process and through the whole program.
#include "materials/material_library_plugin.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace material_library_plugin_test {

namespace fs = std::filesystem;

// The settings files of the machine and the user, in a folder of the test.
class MatlibSettings {
 public:
  explicit MatlibSettings(const fs::path& folder) : folder_(folder) {
    ::setenv("KESTOVA_MACHINE_SETTINGS", (folder_ / "machine.ini").c_str(), 1);
    ::setenv("KESTOVA_USER_SETTINGS", (folder_ / "user.ini").c_str(), 1);
  }
  ~MatlibSettings() {
    ::unsetenv("KESTOVA_MACHINE_SETTINGS");
    ::unsetenv("KESTOVA_USER_SETTINGS");
  }
  // Writes a settings file.
  void write(const char* file, const std::string& text) { std::ofstream(folder_ / file) << text; }
  // Copies a plug-in into folder/<below>libkesmat.so; returns its path.
  std::string install(const std::string& plugin, const fs::path& folder, const std::string& below) {
    fs::create_directories(folder / below);
    const fs::path to = folder / below / "libkesmat.so";
    fs::copy_file(plugin, to, fs::copy_options::overwrite_existing);
    return to.string();
  }

 private:
  fs::path folder_;
};

class MaterialLibraryPlugin : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("kesmat_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    int32_t status = 0;
    matlib_unload(status);
    fs::remove_all(folder_);
  }
  fs::path folder_;
};

TEST_F(MaterialLibraryPlugin, LoadStatusesFromTheSettingsPlaces) {
  MatlibSettings settings(folder_);
  const fs::path install = folder_ / "install";
  int32_t status = -1;

  // Nothing in either file: "DLL not found".
  matlib_load(status);
  EXPECT_EQ(status, 9);

  // A value that is not text and a folder without the library are skipped;
  // the fifth place names the plug-in.
  settings.write("machine.ini", "[Software\\KESTOVA Osna\\Solver]\nInstallDir=dword:00000001\n");
  settings.install(KESMAT_PLUGIN, install, "");
  settings.write("user.ini",
                 "[Software\\Kestova Osna\\SolverGUI]\napplicationDirPath=" + (folder_ / "empty").string() +
                     "\n[Software\\Kestova Osna\\PostProcessor]\nInstallDir = \"" + install.string() + "\"\n");
  fs::create_directories(folder_ / "empty");
  const fs::path before = fs::current_path();
  matlib_load(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fs::current_path(), before) << "the working folder is the run's again";
  // Loaded already: "Invalid operation", nothing changes.
  matlib_load(status);
  EXPECT_EQ(status, 11);
  matlib_unload(status);
  EXPECT_EQ(status, 0);
  matlib_unload(status);
  EXPECT_EQ(status, 11) << "nothing left to release";

  // The first place wins; a plug-in without one of its four entries is not
  // available (and stays loaded).
  settings.install(KESMAT_PARTIAL_PLUGIN, folder_ / "partial", "gui");
  settings.write("machine.ini", "[Software\\WOW6432Node\\KESTOVA Osna\\Solver]\nInstallDir=" +
                                    (folder_ / "partial").string() + "\n");
  matlib_load(status);
  EXPECT_EQ(status, 10);
  EXPECT_EQ(matlib_status_text(status), "Material library is not available");
}

TEST_F(MaterialLibraryPlugin, AFailedLoadRestoresTheWorkingFolder) {
  MatlibSettings settings(folder_);
  fs::create_directories(folder_ / "broken" / "gui");
  std::ofstream(folder_ / "broken" / "gui" / "libkesmat.so") << "not a library";
  settings.write("user.ini", "[Software\\KESTOVA Osna\\Solver]\nInstallDir=" + (folder_ / "broken").string() + "\n");
  const fs::path before = fs::current_path();
  int32_t status = -1;
  matlib_load(status);
  EXPECT_EQ(status, 9);
  EXPECT_EQ(fs::current_path(), before);
}

TEST_F(MaterialLibraryPlugin, CommandsPassTheNameInAZeroFilledFieldAndCheckTheLength) {
  MatlibSettings settings(folder_);
  const std::string path = settings.install(KESMAT_PLUGIN, folder_, "gui");
  settings.write("user.ini", "[Software\\KESTOVA Osna\\Solver]\nInstallDir=" + folder_.string() + "\n");
  int32_t status = -1;
  matlib_load(status);
  ASSERT_EQ(status, 0);
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  using Probe = int (*)(unsigned char*, int*);
  const Probe last_command = reinterpret_cast<Probe>(dlsym(handle, "probe_last_command"));
  ASSERT_NE(last_command, nullptr);

  // A 160-character name: all of it, then 100 zero bytes.
  const std::string name(160, 'N');
  std::vector<char> text(100000);
  int32_t block = 1000000, size = 100000, flag = -1, unit = 1;
  matlib_run_command(name.data(), 160, 7, block, size, text.data(), flag, unit, status);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(matlib_status_text(status), "Material not found");
  unsigned char received[260];
  int received_block = 0;
  EXPECT_EQ(last_command(received, &received_block), 7);
  EXPECT_EQ(received_block, 1000000);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(received), 160), name);
  for (int i = 160; i < 260; ++i) ASSERT_EQ(received[i], 0) << i;

  const MaterialText steel = matlib_material_text("TEST STEEL", 3, 1002000);
  EXPECT_EQ(steel.status, 0);
  EXPECT_EQ(steel.text, "*MAT_ELASTIC\n3, 7850.0, 2.1e11, 0.3\n");
  EXPECT_EQ(steel.unit_index, 1);
  // A length past the buffer is never read: "Buffer is too small".
  const MaterialText overlong = matlib_material_text("OVERLONG", 3, 1002000);
  EXPECT_EQ(overlong.status, 5);
  EXPECT_EQ(overlong.message, "Buffer is too small");
  EXPECT_EQ(matlib_status_text(8), "Unknown MATLIB status 8");
  dlclose(handle);
}

using kestova_run::KestovaRun;
using kestova_run::RunResult;
using kestova_run::number_rows;

// The falling cube of the loads decks, its material from the plug-in.
std::string library_deck() {
  std::ifstream in(fs::path(KESTOVA_DECKS) / "loads" / "falling_block.k");
  std::string deck((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string elastic = "*MAT_ELASTIC\n\"Steel\"\n    1, 7850.0, 2.1e11, 0.3\n";
  deck.replace(deck.find(elastic), elastic.size(), "*UNIT_SYSTEM\nSI\n*MAT_LIBRARY\n\"TEST STEEL\", 1\n");
  return deck;
}

TEST_F(KestovaRun, MaterialLibraryDeckRunsWithThePluginsMaterial) {
  MatlibSettings settings(folder_);
  settings.install(KESMAT_PLUGIN, folder_ / "install", "gui");
  settings.write("user.ini", "[Software\\KESTOVA Osna\\Solver]\nInstallDir=" + (folder_ / "install").string() + "\n");
  write("deck.k", library_deck());
  const RunResult r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  EXPECT_NE(info.find("  TITLE                       TEST STEEL\n  Type                        elastic"),
            std::string::npos)
      << info;
  // The cube falls freely: the work of gravity is its kinetic energy.
  const auto energy = number_rows(read(folder_ / "energy.out"));
  ASSERT_FALSE(energy.empty());
  const auto& last = energy.back();
  ASSERT_EQ(last.size(), 26u);
  const double work = last[11];
  EXPECT_NEAR(work, 0.0157 * 0.5 * 9.81 * 9.81 * last[0] * last[0], 0.05 * work);
  EXPECT_NEAR(last[7] + last[10], work, 0.03 * work);
  EXPECT_NEAR(last[25], 0.0, 0.03 * work) << "the balance";
}

TEST_F(KestovaRun, MaterialLibraryCommandStopsWhenThePluginIsNotThere) {
  MatlibSettings settings(folder_);
  settings.install(KESMAT_PARTIAL_PLUGIN, folder_ / "partial", "gui");
  const struct {
    const char* why;
    std::string settings;
    const char* message;
  } cases[] = {
      {"no settings", "", " MATLIB DLL not found"},
      {"an entry missing",
       "[Software\\KESTOVA Osna\\Solver]\nInstallDir=" + (folder_ / "partial").string() + "\n",
       " MATLIB library is not available"},
  };
  write("deck.k", library_deck());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    settings.write("user.ini", c.settings);
    const RunResult r = run({"i=deck.k"});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.output.find(" Error in command *MAT_LIBRARY"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
}

}  // namespace material_library_plugin_test
