#include "ui/about.h"

#include "core/product.h"
#include "log/eventlog.h"
#include "platform/desktop.h"

#include <string>

namespace wenlo {

const char* const MakerPageAddress = ProductMakerPage;

void FollowMakerLink(const Window& window, void* owner) {
    if (window.services.ShellExecuteA(owner, "open", MakerPageAddress, nullptr, nullptr, platform::kShowRestore) <=
        platform::kShellLastError)
        LogEvent(window, std::string("The web page ") + MakerPageAddress + " could not be opened.");
}

} // namespace wenlo
