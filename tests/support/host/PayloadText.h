#pragma once

#include <QString>

// A message's payload read as the type that message carries on the bus: bools as "true"/"false",
// ints and doubles as numbers (also in *value), texts as they are; "" for none and "pointer" for
// any payload of a message not listed here (it is never read).
QString payloadText(const char* msg, void* payload, double* value = nullptr);
