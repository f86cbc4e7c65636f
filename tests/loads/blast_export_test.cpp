// The blast pressure export on a unit cube: sampling of the face impulse
// rates, the classes and pulses of the end of the run, and the two file
// formats.
#include <gtest/gtest.h>

#include "load_model.h"
#include "loads/blast_export.h"

namespace {

// Checks the per-face blast records from both ends. The sampling test moves the clock and a face's
// impulse by hand and reads back what face_rate_track stores, while the writer tests fill finished
// records through two_faces and compare the file that blast_export_write produces. Fixture,
// tracker and writer meet only in the global arrays ia and ra and in step_clock, so flags, records
// and time must all be set before either call.
class BlastExport : public LoadModelTest {
 protected:
  // The model has to be finished before the rooms are made, because their sizes come from n_faces.
  // The first real is the sampling interval, 1e-4, on which the step times of the sampling test
  // rest.
  void SetUp() override {
    LoadModelTest::SetUp();
    build_lone(2);
    finish_model();
    top_ = face_at({0.5, 0.5, 1.0});
    bottom_ = face_at({0.5, 0.5, 0.0});
    room("ip_blastexp_iface", "i", n_faces);
    room("ip_blastexp_rface", "r", 10 * int64_t{n_faces});
    room("ip_blastexp_idata", "i", 100);
    room("ip_blastexp_rdata", "r", 100);
    ia[ip_blastexp_idata + 1] = 2;
    ra[ip_blastexp_rdata] = 1e-4;
  }
  // Faces and positions both count from 1, with ten reals to a face: face 2, position 3 lies 12
  // past the start. Position 2 holds the impulse, 3 the peak's time and 4 the peak rate.
  static double& rec(int32_t face, int32_t position) { return ra[ip_blastexp_rface + 10 * (face - 1) + position - 1]; }
  // The top face: specific impulse 2, peak 1e5 at 1 ms; the bottom face:
  // -1, 5e4 at 2 ms.
  void two_faces(int32_t format) {
    // Format 1 gives the keyword deck and 0 the group deck.
    ia[ip_blastexp_idata + 2] = format;
    ia[ip_blastexp_iface + top_ - 1] = ia[ip_blastexp_iface + bottom_ - 1] = 1;
    rec(top_, 2) = 2.0;
    rec(top_, 3) = 1e-3;
    rec(top_, 4) = 1e5;
    rec(bottom_, 2) = -1.0;
    rec(bottom_, 3) = 2e-3;
    rec(bottom_, 4) = 5e4;
    // The writer needs a clock past zero, otherwise it leaves no file.
    step_clock.time = 0.01;
  }
  // Right-aligns each id in ten columns, so node 3 becomes six blanks and 1003. The corners keep
  // the order of face_corners, which the deck must share.
  std::string corner_line(int32_t face) {
    std::string line;
    for (const int32_t node : face_corners(face)) {
      const std::string id = std::to_string(1000 + node);
      line += std::string(10 - id.size(), ' ') + id;
    }
    return line + "\n";
  }
  int32_t top_ = 0, bottom_ = 0;
};

TEST_F(BlastExport, SamplingKeepsThePeakRateAndItsTime) {
  ia[ip_blastexp_iface + top_ - 1] = 1;
  struct Step {
    double t, impulse;
    double peak_time, peak;
  };
  // Rate = impulse change / (area * time since the last sample).
  const Step steps[] = {{0.5e-4, 1.0, 0.0, 0.0},      // before the interval: nothing
                        {1e-4, 1.0, 1e-4, 1e4},       // 1 over 1e-4
                        {2e-4, 3.0, 2e-4, 2e4},       // 2 over 1e-4
                        {3e-4, 5.0, 2e-4, 2e4},       // a tie keeps the earlier time
                        {4e-4, 5.5, 2e-4, 2e4}};
  // The skipped first step must not move the reference sample: the second still sees the whole
  // impulse of 1 over 1e-4, giving 1e4. The last step's rate, 0.5 over 1e-4, is below the peak and
  // changes nothing.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.t);
    step_clock.time = s.t;
    rec(top_, 2) = s.impulse;
    face_rate_track();
    EXPECT_DOUBLE_EQ(rec(top_, 3), s.peak_time);
    EXPECT_NEAR(rec(top_, 4), s.peak, 1e-6);
  }
  EXPECT_EQ(rec(bottom_, 4), 0.0) << "a face not selected is not sampled";
}

TEST_F(BlastExport, GoldenKeywordDeck) {
  two_faces(1);
  blast_export_write(file("blast_export.inc").string());
  // The bottom face (class 2: low impulse, late) is written first.
  EXPECT_EQ(read_file("blast_export.inc"),
            "*LOAD_PRESSURE\n"
            "FS,   1,   1, -1.0\n"
            "*CURVE\n"
            "         1\n"
            " 0.000E+00, 0.000E+00\n"
            " 0.101E-02, 0.000E+00\n"
            " 0.101E-02, 0.500E+05\n"
            " 0.105E-02, 0.000E+00\n"
            " 0.100E+01, 0.000E+00\n"
            "*LOAD_PRESSURE\n"
            "FS,   2,   2\n"
            "*CURVE\n"
            "         2\n"
            " 0.000E+00, 0.000E+00\n"
            " 0.980E-05, 0.000E+00\n"
            " 0.102E-04, 0.100E+06\n"
            " 0.510E-04, 0.000E+00\n"
            " 0.100E+01, 0.000E+00\n"
            "*SET_FACE\n"
            "         1\n" +
                corner_line(bottom_) +
                "*SET_FACE\n"
                "         2\n" +
                corner_line(top_) + "*END\n");
}

TEST_F(BlastExport, GoldenGroupDeck) {
  two_faces(0);
  blast_export_write(file("blast_export.inc").string());
  const std::string ruler =
      "#---5---10----5---20----5---30----5---40----5---50----5---60----5---70----5---80\n";
  // Fills a line with blanks to 80 columns; the text must not be longer, since the count is
  // unsigned.
  auto pad = [](std::string text) { return text + std::string(80 - text.size(), ' ') + "\n"; };
  const std::string first = ruler + pad("GROUP / 'blast_load1'") + "        ELE                1\n" +
                            "        END\n" + "PREFA /        1       0    -1.0\n" + "NAMEblast_load1    \n" +
                            pad("        GRP  'blast_load1'") + pad("        END") +
                            "#          IDFUN    NPTS   SCALX   SCALY  SHIFTX  SHIFTY IFLMEAS   ICOMP        \n" +
                            "FUNCT /        1\n" + pad("NAMEblast_load1") +
                            "                     0.000000000     0.000000000\n"
                            "                     0.001009795     0.000000000\n"
                            "                     0.001010205 50000.000000000\n"
                            "                     0.001051000     0.000000000\n"
                            "                     1.000000000     0.000000000\n"
                            "                END\n" +
                            ruler;
  const std::string text = read_file("blast_export.inc");
  // Only the first class is compared in full; the second is checked by its load line alone.
  EXPECT_EQ(text.substr(0, first.size()), first);
  EXPECT_NE(text.find("PREFA /        2       0     1.0\n"), std::string::npos) << text;
}

TEST_F(BlastExport, EqualImpulsesAndTimesFallIntoTheFirstClass) {
  two_faces(1);
  // Impulse and time now agree while the peaks still differ, 1e5 against 5e4, so the peak must not
  // split the class.
  rec(bottom_, 2) = 2.0;
  rec(bottom_, 3) = 1e-3;
  blast_export_write(file("blast_export.inc").string());
  EXPECT_EQ(ia[ip_blastexp_iface + top_ - 1], 1);
  EXPECT_EQ(ia[ip_blastexp_iface + bottom_ - 1], 1);
  const std::string text = read_file("blast_export.inc");
  EXPECT_NE(text.find("FS,   1,   1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("FS,   2"), std::string::npos) << "one class holds both faces";
}

TEST_F(BlastExport, NothingIsWrittenWhileTheClockIsAtZero) {
  two_faces(1);
  // This has to follow two_faces, which sets the clock to 0.01.
  step_clock.time = 0.0;
  blast_export_write(file("blast_export.inc").string());
  EXPECT_FALSE(std::filesystem::exists(file("blast_export.inc")));
}

}  // namespace
