// Output files of a run that would overwrite its own input files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// True when a file of this name in the output folder is one the run may
// write, delete or restore: the fixed names of the output file table and of
// the other writers, and the numbered ones (result states
// "kestova_NNNN.kes", dumps "kestova_databaseK.bin" with their archives
// ".dat", fragment lists, damage lists, and "<name>_<number>.out": curve and
// function tabulations and user curve files). In a restart run also every
// name holding ".out" or ".info", which the input archive may restore. The
// state files ("kestova_stateK.k" and their binaries) are not among them:
// their writer steps aside from an input of the same name (the underscore
// rule).
bool is_run_output_name(std::string_view name, bool restart);

// Stops the run (exit code 1, a console message naming the file) when one of
// the given input files is, under any name (a link, "." and ".." included),
// a file of the output folder that the run writes, or "list_out.txt" of the
// working folder. Called for the "i=" decks after the output file names are
// set and before any output file is opened or deleted, and again once the
// decks are read, for every file they included.
void refuse_output_over_input(const std::vector<std::string>& inputs);

// The text and binary files the decks of this run included (the decks
// themselves among them), as deck reading recorded them.
std::vector<std::string> files_read_by_the_decks();

// The input files known so far (the "i=" decks, every file the decks
// included or named for *INCLUDE_BINARY, and one refused as an output file
// of the run), for the reports held at start-up: none of them is emptied
// when the run ends before its decks are read.
std::vector<std::string> inputs_known_so_far();
