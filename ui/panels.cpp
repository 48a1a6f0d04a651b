// The way into the About panel and back, and the About panel's link.
#include "ui/about.h"

#include "app/layout.h"
#include "app/wenlo1.h"
#include "platform/desktop.h"

#include <QPalette>

namespace wenlo {

const char* const MakerPageAddress = WENLO_MAKER_PAGE_ADDRESS;

void TForm3::BitBtn1Click() {
    Timer1->setEnabled(false);
    services_.Sleep(50);
    MainPanel->setEnabled(false);
    MainPanel->setVisible(false);
    AboutPanel->setEnabled(true);
    AboutPanel->setVisible(true);
    AboutOkBtn->setFocus(Qt::OtherFocusReason);
}

void TForm3::AboutOkBtnClick() {
    AboutPanel->setEnabled(false);
    AboutPanel->setVisible(false);
    services_.Sleep(50);
    MainPanel->setEnabled(true);
    MainPanel->setVisible(true);
    Timer1->setEnabled(true);
    BitBtn1->setFocus(Qt::OtherFocusReason);
}

void TForm3::Label7MouseDown() {
    QPalette pal = Label7->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgb(layout::clFuchsia.rgb));
    Label7->setPalette(pal);
    // Whether the page opened is not the program's concern: the shell reports its own failures.
    services_.ShellExecuteA(this, "open", MakerPageAddress, nullptr, nullptr, platform::SW_RESTORE);
}

} // namespace wenlo
