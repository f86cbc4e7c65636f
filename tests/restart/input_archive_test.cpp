// The input archive beside a restart dump: what it packs, how a restart
// unpacks it, and the archives it refuses before restoring anything.
#include "restart/input_archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "../input/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class InputArchiveTest : public TempFolderTest {
 protected:
  static void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // One block: length, type, 40-byte name, contents.
  static std::string block(int32_t type, const std::string& name, const std::string& contents,
                           int32_t length = -1) {
    std::string out(4 + 4 + 40, '\0');
    const int32_t l = length >= 0 ? length : static_cast<int32_t>(44 + contents.size());
    std::memcpy(out.data(), &l, 4);
    std::memcpy(out.data() + 4, &type, 4);
    std::memcpy(out.data() + 8, name.data(), std::min<size_t>(name.size(), 39));
    return out + contents;
  }
  static std::string header() {
    std::string one(4, '\0');
    one[0] = 1;
    return block(1, "KESTOVA DATABASE DATA", one);
  }
};

TEST_F(InputArchiveTest, RoundTripOfTheOutputFolder) {
  fs::create_directories("out");
  write_bytes("out/energy.out", "row 1\r\nrow 2");      // CRLF, last line without an end
  write_bytes("out/empty.out", "");                    // archived, restored empty
  write_bytes("out/kestova.info", "report\n");
  write_bytes("out/kestova.bnfo", std::string("\0\1\2", 3));  // not a ".info" file: binary block
  write_bytes("out/notes.txt", "left out\n");
  write_bytes("out/kestova_database1.bin", "dump");
  write_input_archive("out/", "out/kestova_database1.bin", "run/1");

  const std::string archive = read_file("out/kestova_database1.dat");
  ASSERT_GE(archive.size(), 52u);
  EXPECT_EQ(archive.substr(0, 52), header()) << "a 52-byte header block first";
  EXPECT_EQ(archive.find("left out"), std::string::npos);

  // A fresh folder gets the files back, text with line feeds only. Without
  // "kestova.kes" the three binary files are still looked for one by one.
  fs::create_directories("restored");
  fs::copy_file("out/kestova_database1.dat", "restored/kestova_database1.dat");
  restore_input_archive("restored/", "restored/kestova_database1.bin", "run/1");
  EXPECT_EQ(read_file("restored/energy.out"), "row 1\nrow 2\n");
  ASSERT_TRUE(fs::exists("restored/empty.out"));
  EXPECT_EQ(read_file("restored/empty.out"), "");
  EXPECT_EQ(read_file("restored/kestova.info"), "report\n");
  EXPECT_EQ(read_file("restored/kestova.bnfo"), std::string("\0\1\2", 3));
  EXPECT_FALSE(fs::exists("restored/kestova.kes"));
  EXPECT_FALSE(fs::exists("restored/notes.txt"));
}

// The archive is written piece by piece (1 MiB at a time) rather than
// gathered in memory: the line ends come out the same wherever a piece
// ends, and a file larger than a piece comes back whole.
TEST_F(InputArchiveTest, LineEndsAndLargeFilesAcrossPieces) {
  const size_t piece = size_t{1} << 20;
  const std::string long_line(piece - 1, 'x');
  struct Case {
    std::string text, restored;
    const char* why;
  };
  const Case cases[] = {
      {"a\r\r\nb\n", "a\r\nb\n", "only the one carriage return before a line feed goes"},
      {"a\nb\r", "a\nb\n", "a carriage return at the end becomes the last line's end"},
      {"\r", "\n", "a file of one carriage return"},
      {"a\rb\n", "a\rb\n", "a carriage return inside a line stays"},
      {long_line + "\r\nz", long_line + "\nz\n", "a line end split between two pieces"},
      {long_line + "\r\rz", long_line + "\r\rz\n", "carriage returns split between two pieces"},
      {long_line + "y\n", long_line + "y\n", "a line feed that opens the second piece"},
  };
  std::string binary(3 * piece + 17, '\0');
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 131) >> 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all("out");
    fs::remove_all("restored");
    fs::create_directories("out");
    fs::create_directories("restored");
    write_bytes("out/node.out", c.text);
    write_bytes("out/kestova.kes", binary);
    write_input_archive("out/", "out/kestova_database1.bin", "run/1");
    fs::copy_file("out/kestova_database1.dat", "restored/kestova_database1.dat");
    restore_input_archive("restored/", "restored/kestova_database1.bin", "run/1");
    EXPECT_TRUE(read_file("restored/node.out") == c.restored);
    EXPECT_TRUE(read_file("restored/kestova.kes") == binary);
  }
}

TEST_F(InputArchiveTest, NothingToPackGivesNoArchiveAndAMissingArchiveRestoresNothing) {
  fs::create_directories("out");
  write_bytes("out/notes.txt", "x\n");
  write_input_archive("out/", "out/kestova_database1.bin", "run/1");
  EXPECT_FALSE(fs::exists("out/kestova_database1.dat"));
  restore_input_archive("out/", "out/kestova_database1.bin", "run/1");
  EXPECT_EQ(read_file("out/notes.txt"), "x\n");
}

TEST_F(InputArchiveTest, ListingIsSortedAndTakesPlainFilesOnly) {
  fs::create_directories("out/sub.out");
  write_bytes("out/b.out", "");
  write_bytes("out/a.info", "");
  write_bytes("out/x.outline", "");  // ".out" anywhere in the name
  EXPECT_EQ(list_output_files("out/"), (std::vector<std::string>{"out/a.info", "out/b.out", "out/x.outline"}));
}

// Damaged or unsafe archives stop the restart before any file is written.
TEST_F(InputArchiveTest, DamagedArchivesAreRefusedWholly) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  const std::string good = block(2, "energy.out", "row\n");
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"a block shorter than its header", header() + good + block(2, "a.out", "", 20)},
      {"a block cut short", header() + good + block(2, "a.out", "0123456789").substr(0, 50)},
      {"a length cut short", header() + good + std::string("\x10\x00", 2)},
      {"a folder in the name", header() + good + block(2, "sub/evil.out", "x\n")},
      {"a parent folder", header() + good + block(3, "..", "x")},
      {"an absolute name", header() + good + block(3, "/tmp/evil.out", "x")},
      {"a backslash", header() + good + block(2, "..\\evil.out", "x\n")},
      {"an unknown block type", header() + good + block(7, "a.out", "x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("r");
    fs::create_directories("r");
    write_bytes("r/kestova_database1.dat", c.bytes);
    EXPECT_EXIT(restore_input_archive("r/", "r/kestova_database1.bin", ""), testing::ExitedWithCode(1),
                "");
    EXPECT_FALSE(fs::exists("r/energy.out")) << "nothing restored";
  }
}

}  // namespace
