#pragma once
// What the program's operations work on: the shared state, the services, the regional settings and the
// two views. A front end owns these and hands the operations a Context of references to them.

#include "core/scanstate.h"
#include "core/services.h"
#include "core/views.h"
#include "platform/regional.h"

namespace wenlo {

/// References to the parts a front end owns, for the length of one operation (or of a verdict that
/// comes later, while the front end lives).
struct Context {
    TScanState& state;
    const Services& services;
    const platform::RegionalSettings& regional;
    AddressView& address;
    LogView& log;
};

} // namespace wenlo
