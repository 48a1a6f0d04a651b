// Prints what the module's records say, as the adapter report reads them, for a test that runs it where the
// DHCP clients run: one JSON object a record, keyed by the adapter's name. Usage: report_probe <module>.

#include "platform/iphlpapi.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <vector>

#include <dlfcn.h>

using wenlo::platform::GetAdaptersInfoFn;
using wenlo::platform::IP_ADAPTER_INFO;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: report_probe <module>\n");
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    const auto entry = module ? reinterpret_cast<GetAdaptersInfoFn>(dlsym(module, "GetAdaptersInfo")) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 2;
    }
    // The program's two calls: the size, then the records.
    std::uint32_t size = 0;
    entry(nullptr, &size);
    std::vector<std::uint64_t> buffer(size / sizeof(std::uint64_t) + 1);
    const auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    const std::uint32_t rc = entry(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
    nlohmann::json out = nlohmann::json::object();
    out["rc"] = rc;
    for (const IP_ADAPTER_INFO* a = rc == wenlo::platform::NoError ? first : nullptr; a; a = a->Next) {
        nlohmann::json record;
        record["address"] = a->IpAddressList.IpAddress.String;
        record["mask"] = a->IpAddressList.IpMask.String;
        record["gateway"] = a->GatewayList.IpAddress.String;
        record["dhcp"] = a->DhcpEnabled != 0;
        record["server"] = a->DhcpServer.IpAddress.String;
        record["obtained"] = static_cast<std::int64_t>(a->LeaseObtained);
        record["wins"] = a->HaveWins != 0;
        record["wins1"] = a->PrimaryWinsServer.IpAddress.String;
        record["wins2"] = a->SecondaryWinsServer.IpAddress.String;
        out[a->AdapterName] = record;
    }
    std::puts(out.dump().c_str());
    return 0;
}
