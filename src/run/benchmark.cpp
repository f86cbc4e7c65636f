/*
 * Holds a catalogue of ready-made benchmark decks and turns a request such as "g2t3" into a deck
 * file in the current folder. run_benchmark parses the request into a test number and a device,
 * builds the deck text, seeds the random generator and writes the text under a random name, which
 * it returns to its caller. A bad request or a failed write prints a message and ends the run with
 * exit code 1. The usage text lists the same catalogue, so its numbers match those a request
 * takes.
 */
#include "run/benchmark.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "state/run_control.h"

namespace {

// The frame every test shares: its parameters, SI units and the time block.
std::string deck_frame(const std::vector<std::string>& parameters, const std::string& cards) {
  // The parameters must include term, since the time and output cards are expressions in it: term
  // = 0.2 gives output values of 0.002, 0.0002 and 0.4. The parameters come first, ahead of the
  // cards that refer to them, and *END closes the deck.
  std::string deck = "*PARAMETER\n";
  for (const std::string& line : parameters) deck += line + "\n";
  deck += "*UNIT_SYSTEM\nSI\n";
  deck += "*TIME\n[%term]\n*OUTPUT\n[%term/100], [%term/1000], [%term*2]\n";
  return deck + cards + "*END\n";
}

// Shared by the three element tests, which differ only in the value of %po.
const char* const element_cards =
    "*CHANGE_P-ORDER\nP, 1, [%po]\n"
    "*COMPONENT_BOX\n1, 1, [%dx], [%dy], [%dz]\n0, 0, 0, 1, 1, 0.5\n"
    "*MAT_JC\n1, 8960, 117e9, 0.355\n65e6, 356e6, 0.37, 0.013, 1.05, 293, 1377, 1\n"
    "*PART\n1, 1\n";

BenchmarkTest element_test(const char* order_name, int order) {
  return {std::string(order_name) + " elements",
          deck_frame({"term = 0.2", "dx   = 20", "dy   = 20", "dz   = 10", "po   = " + std::to_string(order)},
                     element_cards)};
}

// Marked noreturn, so callers can go on after a failed check as if it had passed.
[[noreturn]] void invalid(const char* message) {
  std::printf(" %s\n", message);
  std::fflush(stdout);
  exit_program(1);
}

// The whole text must be one number: "12x", an empty text and a value beyond 32 bits all fail. A
// leading minus is accepted, so callers test the range themselves.
bool read_number(std::string_view text, int32_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

// The place in the list is the test number, starting at 1. Adding a test anywhere but at the end
// renumbers the ones after it.
std::vector<BenchmarkTest> benchmark_catalogue() {
  std::vector<BenchmarkTest> tests;
  tests.push_back(element_test("Linear", 1));
  tests.push_back(element_test("Quadratic", 2));
  tests.push_back(element_test("Cubic", 3));
  tests.push_back(
      {"Particle blast with element structure",
       deck_frame({"term = 2.0e-3", "np   = 500000", "dx   = 10", "dy   = 10", "dz   = 2", "po   = 3"},
                  "*COMPONENT_BOX\n1, 1, [%dx], [%dy], [%dz]\n0, 0, 0.5, 1, 1, 0.52\n"
                  "*CHANGE_P-ORDER\nP, 1, [%po]\n"
                  "*MAT_METAL\n1, 7800.0, 207.0e9, 0.3\n123\n"
                  "*PART\n1, 1\n"
                  "*CURVE\n123\n0.0,  800.0e6\n0.1, 1000.0e6\n0.2, 1100.0e6\n0.3, 1150.0e6\n"
                  "0.4, 1175.0e6\n1.0, 1200.0e6\n"
                  "*PARTICLE_DOMAIN\nP, 1, [%np]\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n0, 0, 1, 0, 0, 0\n"
                  "*PARTICLE_SOIL\n1\ndry, 1\n"
                  "*PARTICLE_HE\n2\nc4, 2\n"
                  "*PARTICLE_DETONATION\n100\n0.5, 0.5, 0.15\n"
                  "*GEOMETRY_BOX\n1\n0.0, 0.0, 0.0, 1.0, 1.0, 0.3\n"
                  "*GEOMETRY_CYLINDER\n2\n0.5, 0.5, 0.1, 0.5, 0.5, 0.2, 0.1\n")});
  // With L = 0.3 and R2 = 0.015308 the domain limits work out to -0.15 and 0.3 along x and to
  // -0.115308 and 0.115308 along y and z. The two pipes share their axis and the radius R1, so the
  // second fills the bore of the first; changing R1 moves both surfaces together.
  tests.push_back(
      {"Particle blast without element structure",
       deck_frame({"term = 3.2e-5", "N    = 2.5e5", "L    = 0.3", "R1   = 0.012715", "R2   = 0.015308"},
                  "*PARTICLE_DOMAIN\n0, 0, [%N]\n"
                  "[-%L/2], [-%R2-%L/3], [-%R2-%L/3], [%L], [%R2+%L/3], [%R2+%L/3]\n0, 0, 0, 0, 0, 0\n"
                  "*PARTICLE_SPH\n1\n1, 1\n"
                  "*PARTICLE_HE\n2\nc4, 2\n"
                  "*PARTICLE_DETONATION\n100\n0, 0, 0\n"
                  "*GEOMETRY_PIPE\n1\n0, 0, 0, [%L], 0, 0, [%R1], [%R2]\n"
                  "*GEOMETRY_PIPE\n2\n0, 0, 0, [%L], 0, 0, 0, [%R1]\n"
                  "*MAT_METAL\n1, 8600.0, 1.23e11, 0.3 \n1\n"
                  "*FUNCTION\n1\n65.0e6 + 200.0e6*(exp(-0.2*epsp) - exp(-5.0*epsp))\n")});
  // The sphere is centred at x = -rad with radius rad, so it just reaches x = 0, where the
  // cylinder begins. Writing the centre in terms of %rad keeps that true for another radius.
  tests.push_back(
      {"Smoothed-particle hydrodynamics",
       deck_frame({"term = 7.8e-4", "np   = 200000", "rad  = 0.0025"},
                  "*COMPONENT_SPHERE\n1, 1, 4\n[-%rad], 0, 0, [%rad]\n"
                  "*CHANGE_P-ORDER\nP, 1, 3\n"
                  "*SMOOTH_MESH\nP, 1, 45.0\n"
                  "*MAT_RIGID\n1, 7800.0\n"
                  "*MAT_FLUID\n2, 1000.0, 2.25e9\n"
                  "*PART\n1, 1\n"
                  "*PARTICLE_DOMAIN\nP, 1, [%np], 0.0, 1.0e12\n-0.2, -0.2, -0.2,  0.5, 0.2, 0.2\n"
                  "0, 0, 0, 0, 0, 0\n"
                  "*PARTICLE_SPH\n1\n2, 1\n"
                  "*GEOMETRY_CYLINDER \n1\n0, 0, 0,  0.2, 0, 0,  0.025\n"
                  "*INITIAL_VELOCITY\nP, 1, 884\n")});
  // The sphere's lowest point is at z = 0.015 - 0.005 = 0.01, the top face of the box, so the two
  // touch at the start and the downward velocity acts on the contact at once.
  tests.push_back(
      {"Contact test 1",
       deck_frame({"term = 1.0e-5"},
                  "*COMPONENT_SPHERE\n1, 1, 6\n0.0, 0.0, 0.015, 0.005\n"
                  "*COMPONENT_BOX\n2, 2, 20, 20, 10\n-0.02, -0.02, 0.0, 0.02, 0.02, 0.01\n"
                  "*CHANGE_P-ORDER\nALL, 0, 3\n"
                  "*MAT_RIGID\n1, 7800.0\n"
                  "*MAT_METAL\n2, 2700.0, 70.0e9, 0.3, 2\n2\n"
                  "*FUNCTION\n2\n220.0e6 + 150.0e6*epsp^0.2\n"
                  "*PROP_DAMAGE_CL\n2, 2\n3.0e8\n"
                  "*PART\n1, 1, 0, 0, 45.0\n2, 2, 0, 0, 0, 5.0e-9\n"
                  "*CONTACT\n1\nALL, 0, ALL, 0\n"
                  "*INITIAL_VELOCITY\nP, 1, 0.0, 0.0, -1000.0\n")});
  // The cylinder ends at x = 0.02 and the box starts at 0.0201. At 500 m/s the gap of 0.0001 m
  // closes in 2.0e-7 s, well within the 1.0e-5 s of the run. dmg_max works out to 1 - 15.3 / 50 =
  // 0.694 and is listed after the two parameters it uses.
  tests.push_back(
      {"Contact test 2",
       deck_frame({"A       = 1850.0e6", "B       = 5100.0e6", "n       = 0.7464", "C       = 0.025",
                   "Wc      = 50.0e6", "Wc0     = 15.3e6", "a       = 1.0e9", "b       = 4.0",
                   "GI      = 1.0e4", "dmg_max = 1.0 - %Wc0/%Wc", "seed    = 123", "v0      = 500.0",
                   "pf      = 1.0e15", "term    = 1.0e-5"},
                  "*COMPONENT_CYLINDER\n1, 1, 20, 6\n0.01, 0.0, 0.0, 0.02, 0.0, 0.0, 0.0025\n"
                  "*COMPONENT_BOX\n2, 2, 1, 5, 5\n0.0201, -0.015, -0.015,  0.0221, 0.015, 0.015\n"
                  "*GEOMETRY_BOX\n1\n0.015, -0.005, -0.005, 0.02, 0.005, 0.005\n"
                  "*CHANGE_P-ORDER\nP, 1, 3, 1\n"
                  "*MAT_METAL\n1, 7800.0, 2.08e11, 0.3, 1\n1, 0, 0, [%C], 1.0\n"
                  "*FUNCTION\n1\n%A + %B*epsp^%n\n"
                  "*PROP_DAMAGE_CL\n1, 2\n[%Wc], [%GI]\n"
                  "*INITIAL_DAMAGE_RANDOM\nP, 1, [%a], [%b], [%dmg_max]\n"
                  "*MAT_RIGID\n2, 7850.0 \n"
                  "*PART\n1, 1\n2, 2\n"
                  "*CONTACT\n1\nALL, 0, ALL, 0, 0.1, [%pf]\n0, 0, 0, 0, 0, 0, 40\n"
                  "*INITIAL_VELOCITY\nP, 1, [%v0], 0.0, 0.0\n"
                  "*BC_MOTION\nP, 2, XYZ, XYZ\n")});
  return tests;
}

// "t3" selects test 3 and leaves device untouched, so the caller must preset it; "gt3" gives
// device 0 and "g2t3" device 2.
void parse_benchmark_spec(std::string_view spec, int32_t& test, int32_t& device) {
  const size_t t = spec.find('t');
  const size_t g = spec.find('g');
  if (t == std::string_view::npos) invalid("Invalid benchmark test id");
  if (t + 1 == spec.size()) invalid("No benchmark test selected");
  // The test number: the digits right after "t".
  const std::string_view after_t = spec.substr(t + 1);
  // find_first_not_of returns npos when digits run to the end of the text; the minimum turns that
  // into the remaining length.
  const size_t digits = std::min(after_t.find_first_not_of("0123456789"), after_t.size());
  if (digits == 0 || !read_number(after_t.substr(0, digits), test) || test <= 0)
    invalid("Invalid benchmark test id");
  if (g == std::string_view::npos) return;
  // A "g" after the "t" names no device: the request is refused.
  if (g > t) invalid("Invalid benchmark test id");
  // Nothing stands between "g" and "t", so the default device 0 is taken rather than an empty
  // number being refused.
  if (t == g + 1) {
    device = 0;
    return;
  }
  if (!read_number(spec.substr(g + 1, t - g - 1), device) || device < 0)
    invalid("Invalid benchmark GPU device");
}

// A negative device adds no GPU card, device 0 adds *GPU alone, and device 2 adds *GPU and then
// *GPU_DEVICE with 2. A test number outside the catalogue gives an empty text, which run_benchmark
// reports as an invalid test.
std::string benchmark_deck_text(int32_t test, int32_t device) {
  const std::vector<BenchmarkTest> tests = benchmark_catalogue();
  if (test < 1 || test > static_cast<int32_t>(tests.size())) return "";
  std::string deck;
  if (device >= 0) deck += "*GPU\n1, 1, 1, 1\n";
  if (device > 0) deck += "*GPU_DEVICE\n" + std::to_string(device) + "\n";
  return deck + tests[static_cast<size_t>(test - 1)].deck;
}

std::string random_deck_name() {
  static constexpr char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string name(20, ' ');
  // The remainder by 62 matches the 10 digits and 52 letters and never reaches the terminating
  // zero of the array. The two numbers must change together.
  for (char& c : name) c = alphabet[std::rand() % 62];
  return name;
}

// Returns the name of the new file, or an empty text when it could not be made, including when
// 1000 names in a row were taken.
std::string create_deck_file(const std::string& deck) {
  // Runs started in the same second draw the same names: each file is made
  // exclusively, and a name taken by another run is followed by the next.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string name = random_deck_name();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      // Only a name already in use is worth another draw; other errors, such as a folder without
      // write permission, would come back for the next name too.
      if (errno == EEXIST) continue;
      break;
    }
    // A short write counts as a failure, and the incomplete file is removed so that no truncated
    // deck stays behind.
    const bool written = ::write(fd, deck.data(), deck.size()) == static_cast<ssize_t>(deck.size());
    ::close(fd);
    if (written) return name;
    std::remove(name.c_str());
    break;
  }
  return "";
}

std::string run_benchmark(std::string_view spec) {
  // Device -1 stands for a run without GPU cards and survives the parsing when the request has no
  // "g".
  int32_t test = 0, device = -1;
  parse_benchmark_spec(spec, test, device);
  const std::string deck = benchmark_deck_text(test, device);
  if (deck.empty()) invalid("Invalid benchmark test id");
  // The seed must be set before create_deck_file, whose names come from std::rand; without it each
  // run would draw the same sequence of names.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  const std::string name = create_deck_file(deck);
  if (name.empty()) invalid("Error: the benchmark deck cannot be written in the current folder");
  return name;
}

// Ends the run with exit code 0, so control does not come back to the caller.
void print_benchmark_usage() {
  const std::vector<BenchmarkTest> tests = benchmark_catalogue();
  std::printf(" Usage: kestova bm=[options]\n\n Options:\n");
  std::printf("   bm=t<id>            Start test <id>\n");
  std::printf("   bm=gt<id>           Start test <id> with GPU acceleration\n");
  std::printf("   bm=g<device>t<id>   Start test <id> with GPU acceleration on device <device>\n\n");
  std::printf(" Tests (%d):\n", static_cast<int>(tests.size()));
  // Prints k + 1 because benchmark_deck_text subtracts 1 again to find the test.
  for (size_t k = 0; k < tests.size(); ++k) std::printf("   %d: %s\n", static_cast<int>(k + 1), tests[k].name.c_str());
  std::fflush(stdout);
  exit_program(0);
}
