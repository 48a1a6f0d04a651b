#include "inspect/address.h"

#include "app/wenlo1.h"
#include "inspect/adapters.h"
#include "log/eventlog.h"
#include "platform/desktop.h"
#include "platform/sockets.h"

#include <cstring>

namespace wenlo {

void CheckAddress() {
    const Services& os = Form3->services();
    ScanState.PreviousAddress = ScanState.CurrentAddress;

    char hostName[128] = {};
    std::string failure;
    const platform::hostent* entry = nullptr;
    if (os.gethostname(hostName, sizeof hostName) != 0) {
        hostName[0] = '\0';
        failure = "Address lookup failed: gethostname could not read this computer's name.";
    } else {
        hostName[sizeof hostName - 1] = '\0';
        entry = os.gethostbyname(hostName);
        if (!entry)
            failure = std::string("Address lookup failed: gethostbyname found no entry for \"") + hostName + "\".";
        else if (!entry->h_addr_list || !entry->h_addr_list[0])
            failure = std::string("Address lookup failed: gethostbyname gave no address for \"") + hostName + "\".";
    }

    if (failure.empty()) {
        ScanState.HostLine = entry->h_name ? entry->h_name : hostName;
        platform::in_addr address{};
        std::memcpy(&address.s_addr, entry->h_addr_list[0], sizeof address.s_addr);
        ScanState.CurrentAddress = platform::inet_ntoa(address);
        ScanState.AddressComment = ClassifyAddress(ScanState.CurrentAddress);
    } else {
        ScanState.HostLine = entry && entry->h_name ? entry->h_name : hostName;
        ScanState.CurrentAddress.clear();
        ScanState.AddressComment = CommentNoAddress;
    }
    ScanState.HostLine += ": " + ScanState.CurrentAddress;

    if (ScanState.BeepOn && ScanState.PreviousAddress != ScanState.CurrentAddress)
        os.MessageBeep(platform::MB_OK);

    Form3->setCaption("[" + ScanState.CurrentAddress + "] Wenlo 1.01");
    Form3->Label4->setCaption(QString::fromLocal8Bit(ScanState.HostLine));
    Form3->Label5->setCaption(QString::fromLocal8Bit(ScanState.AddressComment));

    if (!failure.empty())
        LogEvent(failure);
    LogEvent(ScanState.HostLine);
    LogEvent("ADAPTERS INFO:  ");
    ReportAdapters();
}

} // namespace wenlo
