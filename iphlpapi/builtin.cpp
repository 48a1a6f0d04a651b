// The module linked into the program: known under its file's name, so that a program without the
// module file beside it or in ../lib/wenlo still reports its adapters.

#include "platform/iphlpapi.h"
#include "platform/modules.h"

extern "C" std::uint32_t GetAdaptersInfo(wenlo::platform::IP_ADAPTER_INFO* adapterInfo, std::uint32_t* sizePointer);

namespace {

const bool Registered = [] {
    wenlo::platform::RegisterBuiltInModule("Iphlpapi.dll", "GetAdaptersInfo",
                                           reinterpret_cast<wenlo::platform::FARPROC>(&GetAdaptersInfo));
    return true;
}();

} // namespace
