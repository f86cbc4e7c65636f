// Marks a function of the user-material programming interface: C linkage and
// default visibility, so that the kestova executable (linked with exported
// symbols) offers it to a user library loaded with dlopen.
#pragma once

#define KESTOVA_EXPORT extern "C" __attribute__((visibility("default")))
