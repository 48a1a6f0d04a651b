#include "ui/about.h"

#include "core/product.h"
#include "log/eventlog.h"
#include "platform/desktop.h"

#include <cstdint>
#include <string>

namespace wenlo {

const char* const MakerPageAddress = ProductMakerPage;

void FollowMakerLink(const Context& context, void* owner) {
    // The context holds references to the front end's parts; the verdict may come after this press returned.
    auto outcome = [context](std::intptr_t result) {
        if (result <= platform::ShellLastError)
            LogEvent(context, std::string("The web page ") + MakerPageAddress + " could not be opened.");
    };
    if (context.services.openAddress)
        context.services.openAddress(owner, MakerPageAddress, outcome);
    else
        outcome(
            context.services.ShellExecuteA(owner, "open", MakerPageAddress, nullptr, nullptr, platform::ShowRestore));
}

} // namespace wenlo
