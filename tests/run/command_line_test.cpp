// The command-line options, handled in order and matched on their leading
// characters.
#include <gtest/gtest.h>
#include <unistd.h>

#include "run/command_line.h"
#include "state/run_control.h"

namespace {

// The options are stored in globals, so they are reset before each test, against values left by
// other tests, and again after it. The default of output_enabled is 1, unlike the other flags.
class CommandLine : public testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    input_files.clear();
    dump_file_name.clear();
    restart_run = 0;
    run_label.clear();
    x_flag = 0;
    list_out_requested = 0;
    compress_results = 0;
    output_prefix.clear();
    output_enabled = 1;
    for (int32_t& flag : check_mode_flags) flag = 0;
  }
};

TEST_F(CommandLine, OptionsSetTheirValues) {
  // The blanks around the label are dropped and quotes put around it, while those inside stay. The
  // d= option does two things: it names the dump file and makes the run a restart.
  read_command_line({"i=a.k", "o=run1/", "d=dump.bin", "l=  my run ", "x=1", "--list-out",
                     "--list-attr", "--compress", "i=b/c.k"});
  EXPECT_EQ(input_files, (std::vector<std::string>{"a.k", "b/c.k"})) << "decks in the order given";
  EXPECT_EQ(output_prefix, "run1/");
  EXPECT_EQ(restart_run, 1);
  EXPECT_EQ(dump_file_name, "dump.bin");
  EXPECT_EQ(run_label, "\"my run\"");
  EXPECT_EQ(x_flag, 1);
  EXPECT_EQ(list_out_requested, 1);
  EXPECT_EQ(compress_results, 1);
  EXPECT_EQ(check_mode_flags[9], 0) << "no m= option, no pre-processing mode";
}

TEST_F(CommandLine, LeadingCharactersDecide) {
  const struct {
    const char* argument;
    bool compress, label, ignored;
    const char* why;
  } cases[] = {
      {"--compressed", true, false, false, "more characters after --compress still match"},
      {"l=", false, true, false, "an empty label"},
      {"x=1y", false, false, true, "x=1 matches on its leading characters: nothing else set"},
  };
  for (const auto& c : cases) {
    reset();
    read_command_line({c.argument});
    // Each option is also checked for not setting the other's value. An empty label still leaves
    // run_label non-empty, which fits the quotes stored with it.
    EXPECT_EQ(compress_results == 1, c.compress) << c.why;
    EXPECT_EQ(!run_label.empty(), c.label) << c.why;
    if (c.ignored) {
      EXPECT_TRUE(input_files.empty() && output_prefix.empty()) << c.why;
    }
  }
}

TEST_F(CommandLine, ModeOptionSetsPreprocessingFlags) {
  read_command_line({"i=a.k", "m=4"});
  EXPECT_EQ(check_mode_flags[2], 1);
  EXPECT_EQ(check_mode_flags[9], 1);
  EXPECT_EQ(output_enabled, 1);
}

// The patterns are regular expressions, so brackets and dots of the message are escaped. Those
// without a closing $ accept the rest of the usage text after the part shown.
TEST_F(CommandLine, StopsWithAClearMessage) {
  const struct {
    std::vector<std::string> arguments;
    int code;
    const char* message;
  } cases[] = {
      {{"m=abc"}, 1, "^ Error: the value of m= must be an integer: abc\n$"},
      // A library that does not load: the path as given, then the loader's
      // reason (a bare name is looked for in the working folder).
      {{"dll=  libmat.so  "}, 1,
       "^ Error loading libmat.so\n \\./libmat\\.so: cannot open shared object file: No such file or directory\n$"},
      {{"bm=g1"}, 1, "^ Invalid benchmark test id\n$"},
      // An option the program does not know is named, with the usage text.
      {{"input=a.k"}, 1, "^ Error: unknown option input=a.k\n Usage: kestova \\[options\\]\n"},
      {{"O=out", "i=a.k"}, 1, "^ Error: unknown option O=out\n Usage"},
      {{"--versions"}, 1, "^ Error: unknown option --versions\n"},
      {{"-vv"}, 1, "^ Error: unknown option -vv\n"},
  };
  for (const auto& c : cases) {
    // The death test matches what its child process writes to standard error. The dup2 sends
    // standard output there too, and as it happens in the child, the output of the test program
    // itself is unchanged.
    EXPECT_EXIT(
        {
          ::dup2(STDERR_FILENO, STDOUT_FILENO);
          read_command_line(c.arguments);
        },
        testing::ExitedWithCode(c.code), c.message)
        << c.arguments[0];
  }
}

TEST_F(CommandLine, MoreThanTwentyFiveDecksIsAnError) {
  std::vector<std::string> arguments;
  for (int k = 1; k <= 25; ++k) arguments.push_back("i=deck" + std::to_string(k) + ".k");
  read_command_line(arguments);
  EXPECT_EQ(input_files.size(), 25u);
  // The child process starts with a copy of the globals, so the list must be empty again for the
  // 26th deck to be the one that exceeds the limit.
  reset();
  arguments.push_back("i=deck26.k");
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        read_command_line(arguments);
      },
      testing::ExitedWithCode(1), "too many input files");
}

// The m=abc after -v would end the run with code 1, so code 0 shows that the options behind -v are
// not handled.
TEST_F(CommandLine, VersionEndsTheRunAfterTheOptionsBeforeIt) {
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        read_command_line({"o=first/", "-v", "m=abc"});
      },
      testing::ExitedWithCode(0), "version 4.0.2614");
}

}  // namespace
