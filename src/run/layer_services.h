// The services that lower areas declare and higher areas provide, installed
// in one explicit call: the model database's absent-ID reporter (the input
// error reporter), the maths layer's filler of the integration-point tables
// (the element tables), and what the expression language asks of the model
// and the output (node selection, sensors, the hardening fit). Nothing is
// installed by static initialisation, so a program sees the services it
// installed and no others.
#pragma once

// Called at the start of main_program, and by every other program that runs
// the solver's areas (the test binaries, the tools), before anything else.
// Calling it again installs the same services.
void install_layer_services();
