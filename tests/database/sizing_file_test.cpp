// The sizing file: written in benchmark mode, read and deleted at start-up.
#include <fstream>
#include <sstream>

#include "database/segment_resize.h"
#include "database/sizing_file.h"
#include "db_fixture.h"

using SizingFile = DatabaseTest;

namespace {

// Checks the text file that carries the array lengths from one run to the next. Writing and
// reading are first tested apart, with the helpers here giving direct access to the text, and a
// round trip through db_init() joins them. The lengths must be written before db_reset(), and
// reading removes the file, so it serves one start only. The last test covers how the output
// prefix and the file name form a path.
std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

}  // namespace

TEST_F(SizingFile, WritesFourLinesInFixedOrder) {
  ia_size = 6553601;
  ra_size = 123;
  sa_size = 1;
  ca_size = 2000001;
  db_write_sizes();
  // Each line is a tag, a blank and the length set to the right in ten columns.
  EXPECT_EQ(contents(file("kestova.mem")),
            "ca    2000001\n"
            "sa          1\n"
            "ia    6553601\n"
            "ra        123\n");
}

TEST_F(SizingFile, LengthTooLongForItsColumnsIsAsterisks) {
  // Eleven digits, one more than the ten columns hold.
  ra_size = 12345678901;
  db_write_sizes();
  EXPECT_NE(contents(file("kestova.mem")).find("ra **********\n"), std::string::npos);
}

TEST_F(SizingFile, RoundTripThroughTheNextStart) {
  db_init();
  db_resize("ip_node_coord", 1, 7000000, "r");  // grows ra past its start size
  const int64_t reached = ra_size;
  db_write_sizes();
  db_reset();
  db_init();
  // One more than the length written to the file.
  EXPECT_EQ(ra_size, reached + 1);
  EXPECT_EQ(ia_size, 6553602);
  EXPECT_EQ(ca_size, 2000002);
  EXPECT_FALSE(std::filesystem::exists(file("kestova.mem")));
}

TEST_F(SizingFile, ReadingTable) {
  const struct {
    const char* text;
    int64_t i, r, s, c;
    const char* why;
  } cases[] = {
      {"ia   50000000\nxx          7\n", 50000000, 2, 3, 4, "unknown tag changes nothing"},
      {"ia\n", 0, 2, 3, 4, "a bare tag reads as 0"},
      {"ia 1 2\n", 12, 2, 3, 4, "blanks in the field do not count"},
      {"ra         10\nra         20\n", 1, 20, 3, 4, "a later line wins"},
      {"sa        -5\n", 1, 2, -5, 4, "a sign is read"},
      {"ca         10\nia      abc\nra         99\n", 1, 2, 3, 10, "a bad line ends reading"},
      {"ra **********\nia          9\n", 1, 2, 3, 4, "asterisks end reading"},
      {"IA         10\nia10\n", 1, 2, 3, 4, "tags are lower case with a blank"},
  };
  for (const auto& c : cases) {
    write_file(file("kestova.mem"), c.text);
    // Four different starting values show which lengths the text left alone. With "ca 10", "ia
    // abc", "ra 99", only c changes, to 10: reading ends at the second line, so r keeps its 2.
    int64_t i = 1, r = 2, s = 3, ch = 4;
    db_read_sizes(i, r, s, ch);
    EXPECT_EQ(i, c.i) << c.why;
    EXPECT_EQ(r, c.r) << c.why;
    EXPECT_EQ(s, c.s) << c.why;
    EXPECT_EQ(ch, c.c) << c.why;
    // The file must be gone even when a bad line ended the reading early.
    EXPECT_FALSE(std::filesystem::exists(file("kestova.mem"))) << c.why;
  }
}

TEST_F(SizingFile, PrefixIsTrimmedAndPutInFrontWithoutSeparator) {
  output_prefix = "  " + folder_.string() + "/run1_  ";
  EXPECT_EQ(db_file_path("kestova.mem"), folder_.string() + "/run1_kestova.mem");
  // A prefix of blanks trims to nothing, which leaves the bare file name.
  output_prefix = "   ";
  EXPECT_EQ(db_file_path("mem.tmp"), "mem.tmp");
}
