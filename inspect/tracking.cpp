// START, the tracking timer's tick and the Options panel.
#include "app/wenlo1.h"
#include "inspect/address.h"

namespace wenlo {

void TForm3::BitBtn3Click() {
    if (ScanState.TrackingOn && !Timer1->Enabled()) {
        Timer1->setEnabled(true);
        BitBtn3->setText(QStringLiteral("Stop Scan"));
    } else if (ScanState.TrackingOn && Timer1->Enabled()) {
        Timer1->setEnabled(false);
        BitBtn3->setText(QStringLiteral("START Scan"));
    }
    if (ScanState.TrackingOn)
        return;
    CheckAddress();
}

void TForm3::Timer1Timer() {
    if (!ScanState.TrackingOn)
        return;
    CheckAddress();
}

void TForm3::BitBtn2Click() {
    Timer1->setEnabled(false);
    services_.Sleep(50);
    MainPanel->setEnabled(false);
    MainPanel->setVisible(false);
    OptionsPanel->setEnabled(true);
    OptionsPanel->setVisible(true);
    CheckBox1->setChecked(ScanState.TrackingOn);
    CheckBox2->setChecked(ScanState.BeepOn);
    BitBtn4->setFocus(Qt::OtherFocusReason);
}

void TForm3::BitBtn4Click() {
    if (CheckBox1->isChecked()) {
        ScanState.TrackingOn = 1;
        BitBtn3->setText(QStringLiteral("START Scan"));
    } else {
        ScanState.TrackingOn = 0;
        BitBtn3->setText(QStringLiteral("START"));
    }
    ScanState.BeepOn = CheckBox2->isChecked() ? 1 : 0;
    services_.Sleep(50);
    OptionsPanel->setEnabled(false);
    OptionsPanel->setVisible(false);
    MainPanel->setEnabled(true);
    MainPanel->setVisible(true);
    BitBtn2->setFocus(Qt::OtherFocusReason);
}

} // namespace wenlo
