#include "ui/about.h"

#include "core/product.h"
#include "log/eventlog.h"
#include "platform/desktop.h"

#include <cstdint>
#include <string>

namespace wenlo {

const char* const MakerPageAddress = ProductMakerPage;

void FollowMakerLink(const Window& window, void* owner) {
    // The window's parts are held by the front end; the verdict may come after this press returned.
    auto outcome = [window](std::intptr_t result) {
        if (result <= platform::kShellLastError)
            LogEvent(window, std::string("The web page ") + MakerPageAddress + " could not be opened.");
    };
    if (window.services.OpenAddress)
        window.services.OpenAddress(owner, MakerPageAddress, outcome);
    else
        outcome(
            window.services.ShellExecuteA(owner, "open", MakerPageAddress, nullptr, nullptr, platform::kShowRestore));
}

} // namespace wenlo
