#include "ui/about.h"

#include "log/eventlog.h"
#include "platform/desktop.h"

namespace wenlo {

const char* const MakerPageAddress = WENLO_MAKER_PAGE_ADDRESS;

bool OpenMakerPage(const Services& services, void* owner) {
    return services.ShellExecuteA(owner, "open", MakerPageAddress, nullptr, nullptr, platform::kShowRestore) > 32;
}

std::string MakerPageNotOpened() {
    return std::string("The web page ") + MakerPageAddress + " could not be opened.";
}

void FollowMakerLink(const Window& window, void* owner) {
    if (!OpenMakerPage(window.services, owner))
        LogEvent(window, MakerPageNotOpened());
}

} // namespace wenlo
