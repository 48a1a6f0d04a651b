#pragma once
// The main window and the state its handlers share.

#include "app/controls.h"
#include "app/services.h"
#include "platform/iphlpapi.h"
#include "platform/modules.h"

#include <QWidget>

#include <cstdint>
#include <string>

namespace wenlo {

/// State shared by the window's handlers for the whole run. Texts are in the locale's encoding.
struct TScanState {
    std::string CurrentAddress;
    std::string PreviousAddress;
    std::string HostLine;
    std::string AddressComment;
    std::uint8_t TrackingOn = 0;
    std::uint8_t BeepOn = 1;
    platform::HMODULE IpHelperModule = nullptr;
    platform::GetAdaptersInfoFn GetAdaptersInfoEntry = nullptr;
};

extern TScanState ScanState;

class TForm3;
/// The one main window; set while it exists.
extern TForm3* Form3;

class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(Services services = {}, QWidget* parent = nullptr);
    ~TForm3() override;

    TMemo* Memo1 = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    TBitBtn* BitBtn2 = nullptr;
    TBitBtn* BitBtn3 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TTimer* Timer1 = nullptr;
    TPanel* AboutPanel = nullptr;
    TBitBtn* AboutOkBtn = nullptr;
    TLabel* Label6 = nullptr;
    TStaticText* StaticText1 = nullptr;
    TStaticText* StaticText2 = nullptr;
    TLabel* Label7 = nullptr;
    TPanel* OptionsPanel = nullptr;
    TBitBtn* BitBtn4 = nullptr;
    TCheckBox* CheckBox1 = nullptr;
    TCheckBox* CheckBox2 = nullptr;
    TPanel* MainPanel = nullptr;
    TLabel* Label8 = nullptr;

    void FormDestroy();
    void FormCreate();
    void BitBtn3Click();
    void Timer1Timer();
    void Label7MouseDown();
    void AboutOkBtnClick();
    void BitBtn1Click();
    void BitBtn4Click();
    void BitBtn2Click();

    /// The window caption as a locale-encoded text.
    void setCaption(const std::string& caption);

    const Services& services() const { return services_; }
    const platform::RegionalSettings& regionalSettings() const { return regional_; }

private:
    void applyLayout();
    void bindEvents();

    Services services_;
    platform::RegionalSettings regional_;
};

} // namespace wenlo
