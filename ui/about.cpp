#include "ui/about.h"

#include "platform/desktop.h"

namespace wenlo {

const char* const MakerPageAddress = WENLO_MAKER_PAGE_ADDRESS;

void OpenMakerPage(const Services& services, void* owner) {
    services.ShellExecuteA(owner, "open", MakerPageAddress, nullptr, nullptr, platform::kShowRestore);
}

} // namespace wenlo
