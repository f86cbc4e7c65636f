// The example deck fragments of the keyword reference docs/keywords.md, each
// read and set up after the reference's example model by the kestova
// executable in a deck check (m=4): a fragment the program refuses is a
// reference that misleads.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace keyword_reference_examples_run_test {

namespace fs = std::filesystem;

struct Fragment {
  std::string heading;  // the section it stands in
  std::string text;
  bool unavailable = false;  // the section's feature is not in this build
  bool optional = false;     // it needs a part a build may lack (V8)
};

struct Reference {
  std::string model;
  std::vector<Fragment> fragments;
};

// The fenced blocks "```deck-model" (the model) and "```deck" (fragments) of
// the reference, each with the heading above it.
Reference read_reference(const fs::path& path) {
  std::ifstream in(path);
  Reference reference;
  std::string heading;
  // A family's keywords share its availability; a member may lack its own.
  bool family_unavailable = false, member_unavailable = false, optional = false;
  std::string* block = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (block != nullptr) {
      if (line == "```")
        block = nullptr;
      else
        *block += line + "\n";
      continue;
    }
    if (line.rfind("## ", 0) == 0) family_unavailable = member_unavailable = false;
    if (line.rfind("### ", 0) == 0) member_unavailable = false;
    if (line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0) heading = line;
    if (line.rfind("**", 0) == 0 && line.find("vailable in this build") != std::string::npos)
      (heading.rfind("### ", 0) == 0 ? member_unavailable : family_unavailable) = true;
    if (line == "```deck-model") block = &reference.model;
    if (line.rfind("**needs ", 0) == 0) optional = true;
    if (line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0) optional = false;
    if (line == "```deck") {
      reference.fragments.push_back(
          {heading, "", family_unavailable || member_unavailable, optional});
      block = &reference.fragments.back().text;
    }
  }
  return reference;
}

// The fragments are shared out over shards, so that the test runner runs
// them side by side; each shard checks every shard_count-th fragment.
constexpr size_t shard_count = 8;

class KeywordReferenceExamples : public kestova_run::KestovaRun,
                                 public testing::WithParamInterface<size_t> {};

TEST_P(KeywordReferenceExamples, EveryFragmentPassesADeckCheckAfterTheModel) {
  const fs::path docs = fs::path(KESTOVA_DECKS) / ".." / ".." / "docs" / "keywords.md";
  const Reference reference = read_reference(docs);
  ASSERT_FALSE(reference.model.empty()) << "no ```deck-model block in " << docs;
  ASSERT_FALSE(reference.fragments.empty());

  // Every fragment in a folder of its own, four checks at a time.
  struct Running {
    size_t index;
    fs::path where;
  };
  std::map<pid_t, Running> running;
  std::vector<int> exit_codes(reference.fragments.size(), -1);
  const auto finish_one = [&] {
    int status = 0;
    const pid_t pid = ::wait(&status);
    ASSERT_GT(pid, 0);
    exit_codes[running[pid].index] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    running.erase(pid);
  };
  ::setenv("OMP_NUM_THREADS", "1", 1);
  for (size_t k = GetParam(); k < reference.fragments.size(); k += shard_count) {
    const fs::path where = folder_ / ("fragment" + std::to_string(k));
    fs::create_directories(where);
    std::ofstream(where / "deck.k") << reference.model << reference.fragments[k].text << "*END\n";
    // The script the example of *MAT_USER_JS names.
    fs::copy_file(fs::path(KESTOVA_DECKS) / "materials" / "scripts" / "elastic.js", where / "elastic.js");
    // The state file the example of *INCLUDE_BINARY names: a run of the
    // model that dumps its state once writes it.
    if (reference.fragments[k].text.find("*INCLUDE_BINARY") != std::string::npos) {
      std::ofstream(where / "state.k") << reference.model
                                       << "*TIME\n2.0e-6\n*OUTPUT\n1.0e-6, 1.0e-7, 1.0e-6\n"
                                          "*OUTPUT_STATE\n100, 0\n*END\n";
      const kestova_run::RunResult state = run_in(where.lexically_relative(folder_), {"i=state.k"});
      ASSERT_EQ(state.exit_code, 0) << state.output;
      ASSERT_TRUE(fs::exists(where / "kestova_state1.bin"));
    }
    while (running.size() >= 2) finish_one();
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(where.c_str()) != 0) _exit(127);
      const int fd = ::open("screen.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, STDOUT_FILENO);
      ::dup2(fd, STDERR_FILENO);
      ::alarm(60);
      ::execl(KESTOVA_BINARY, KESTOVA_BINARY, "i=deck.k", "m=4", static_cast<char*>(nullptr));
      _exit(127);
    }
    running[pid] = {k, where};
  }
  while (!running.empty()) finish_one();
  ::unsetenv("OMP_NUM_THREADS");

  for (size_t k = GetParam(); k < reference.fragments.size(); k += shard_count) {
    const Fragment& fragment = reference.fragments[k];
    const fs::path where = folder_ / ("fragment" + std::to_string(k));
    const std::string screen = read(where / "screen.txt");
    const std::string errors = fs::exists(where / "kestova.err") ? read(where / "kestova.err") : "";
    SCOPED_TRACE(fragment.heading + "\n" + fragment.text + "\n" + screen + "\n" + errors);
    if (fragment.optional && exit_codes[k] != 0) {
      // A build without the part stops at the set-up, naming it.
      EXPECT_EQ(exit_codes[k], 1);
      EXPECT_NE(screen.find("is not available in this build"), std::string::npos);
    } else if (fragment.unavailable) {
      // The reader takes it; the set-up stops, naming what is missing.
      EXPECT_EQ(exit_codes[k], 1);
      EXPECT_NE(screen.find("is not available in this build"), std::string::npos);
    } else {
      EXPECT_EQ(exit_codes[k], 0);
      EXPECT_EQ(errors.find("#E#"), std::string::npos);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, KeywordReferenceExamples, testing::Range<size_t>(0, shard_count));

}  // namespace keyword_reference_examples_run_test
