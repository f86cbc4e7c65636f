// Set-up of a run continued from a restart dump: redoes what the dump does
// not carry (the module tables of the element families) and what the deck
// given with the restart may change (*TIME, *OUTPUT, *GPU, *SPRINGBACK).
// A command the restart deck does not hold leaves the restored values.
#pragma once

void restart_run_setup();
