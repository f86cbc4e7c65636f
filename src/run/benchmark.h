// Benchmark mode: eight built-in test models run without a deck of the
// user's. "bm=t<id>", "bm=gt<id>" or "bm=g<device>t<id>" writes the deck of
// test <id> to a new file in the current folder, which the main program
// reads as its only deck and deletes; "--list-bm" lists the tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct BenchmarkTest {
  std::string name;
  std::string deck;  // the whole deck, every line ended by a newline
};

// The eight tests, always in the same order; a test's number is its
// position counted from 1.
std::vector<BenchmarkTest> benchmark_catalogue();

// Reads "t<id>", "gt<id>" or "g<device>t<id>": the test number and the device
// (0 the default device; left unchanged without "g", the caller sets -1 for
// a host run). A request naming no valid test stops with a message and
// exit code 1.
void parse_benchmark_spec(std::string_view spec, int32_t& test, int32_t& device);

// The deck text of a test for a device (-1 host, 0 default GPU, above 0
// that GPU); empty when the catalogue has no such test.
std::string benchmark_deck_text(int32_t test, int32_t device);

// 20 characters of [0-9A-Za-z] drawn from the standard generator.
std::string random_deck_name();

// Writes the deck to a new file named by random_deck_name, never over an
// existing file (a taken name is followed by the next one drawn); returns
// the name, empty when no file could be written.
std::string create_deck_file(const std::string& deck);

// Parses the benchmark request and writes the test's deck to a new file of a
// random name in the current folder (never over an existing file); returns
// the name. Stops with exit code 1 for an invalid request.
std::string run_benchmark(std::string_view spec);

// Prints the benchmark usage and the numbered list of tests; exit code 0.
[[noreturn]] void print_benchmark_usage();
