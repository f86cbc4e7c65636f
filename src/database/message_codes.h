// The numbers of the input messages under their names, declared from
// message_codes.def; the texts are the reporter's (report/input_messages.h).
#pragma once

#include <cstdint>

#define MESSAGE(name, number) inline constexpr int32_t name = number;
#include "database/message_codes.def"
#undef MESSAGE
