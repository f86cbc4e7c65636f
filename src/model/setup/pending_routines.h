// Set-up calls into routines that other areas own and that are being built
// alongside the set-up phases. Each forwarding routine keeps its call site
// in the phase and answers the way a model without the feature needs; a
// deck that needs more stops before set-up through the table of unavailable
// features. When an area lands, its routine replaces the body here.
#pragma once

#include <cstdint>






// Routines that every run calls and that have nothing to do until their
// features are built (the deck cannot name them in this build): each keeps
// its call site and gives the result of a model without the feature.
