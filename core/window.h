#pragma once
// What the program's operations reach: the shared state, the services, the regional settings and the
// two views. A front end owns these and hands the operations a Window made of them.

#include "core/scanstate.h"
#include "core/services.h"
#include "core/views.h"
#include "platform/regional.h"

namespace wenlo {

struct Window {
    TScanState& state;
    const Services& services;
    const platform::RegionalSettings& regional;
    AddressView& address;
    LogView& log;
};

} // namespace wenlo
