// The kestova executable. Start-up, deck reading and the time loop are added
// to the main program as their areas are built; until then it only answers
// with its usage line.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argv;
  if (argc < 2) {
    std::puts("Usage: kestova [options]");
    return 0;
  }
  std::puts("Usage: kestova [options]");
  std::puts(" Error: reading input decks is not available in this build");
  return 1;
}
