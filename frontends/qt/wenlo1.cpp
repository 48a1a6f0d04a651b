#include "frontends/qt/wenlo1.h"

#include "frontends/qt/pictures.h"

#include "inspect/adapters.h"
#include "log/eventlog.h"
#include "ui/about.h"
#include "ui/colours.h"
#include "ui/readers.h"
#include "ui/panels.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFont>
#include <QPalette>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace wenlo {

namespace {

/// Layout pixels (120 px/in) in Qt's logical pixels (96 px/in).
constexpr int px(int layoutPixels) {
    return (layoutPixels * 4 + (layoutPixels >= 0 ? 2 : -2)) / 5;
}

QFont makeFont(const layout::Font& f) {
    QFont font(QString::fromLatin1(f.family));
    font.setPointSize(f.points);
    font.setBold(f.bold);
    font.setUnderline(f.underline);
    return font;
}

void setTextColour(QWidget* w, std::uint32_t argb) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgb(argb));
    w->setPalette(pal);
}

QString captionOf(const layout::Control& c) {
    return c.caption ? QString::fromLatin1(c.caption) : QString();
}

template <class T> T* make(const layout::Control& c, QWidget* parent);

template <> TPanel* make<TPanel>(const layout::Control&, QWidget* parent) {
    return new TPanel(parent);
}
template <> TLabel* make<TLabel>(const layout::Control& c, QWidget* parent) {
    auto* label = new TLabel(parent);
    label->SetCaption(captionOf(c));
    return label;
}
template <> TStaticText* make<TStaticText>(const layout::Control& c, QWidget* parent) {
    auto* text = new TStaticText(parent);
    text->setText(captionOf(c));
    text->setWordWrap(!c.autoSize);
    return text;
}
template <> TMemo* make<TMemo>(const layout::Control&, QWidget* parent) {
    return new TMemo(parent);
}
template <> TBitBtn* make<TBitBtn>(const layout::Control& c, QWidget* parent) {
    auto* button = new TBitBtn(parent);
    button->setText(captionOf(c));
    if (c.picture.key)
        button->SetGlyph(Picture(c.picture.key), c.picture.count, px(c.picture.side));
    return button;
}
template <> TCheckBox* make<TCheckBox>(const layout::Control& c, QWidget* parent) {
    auto* box = new TCheckBox(parent);
    box->setText(captionOf(c));
    return box;
}

// The window as a screen reader should meet it: a frame named by its caption, not an unnamed filler.
QAccessibleInterface* windowAccessibleFactory(const QString&, QObject* object) {
    if (auto* form = qobject_cast<TForm3*>(object))
        return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

// Which handler each event calls.
template <class Control, class Signal>
std::function<void(TForm3&)> on(Control* TForm3::*control, Signal signal, void (TForm3::*handler)()) {
    return [=](TForm3& form) { QObject::connect(form.*control, signal, &form, handler); };
}

const std::function<void(TForm3&)> kEventBindings[] = {
    on(&TForm3::BitBtn3, &TBitBtn::clicked, &TForm3::BitBtn3Click),
    on(&TForm3::Timer1, &TTimer::OnTimer, &TForm3::Timer1Timer),
    on(&TForm3::BitBtn2, &TBitBtn::clicked, &TForm3::BitBtn2Click),
    on(&TForm3::BitBtn4, &TBitBtn::clicked, &TForm3::BitBtn4Click),
    on(&TForm3::BitBtn1, &TBitBtn::clicked, &TForm3::BitBtn1Click),
    on(&TForm3::AboutOkBtn, &TBitBtn::clicked, &TForm3::AboutOkBtnClick),
    on(&TForm3::Label7, &TLabel::MouseDown, &TForm3::Label7MouseDown),
};

} // namespace

TForm3::TForm3(Services services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    static const bool accessibleWindow = [] {
        QAccessible::installFactory(windowAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleWindow);
    regional_ = services_.RegionalSettings ? services_.RegionalSettings() : platform::RegionalSettings{};
    ApplyLayout();
    PresentForReaders();
    BindEvents();
    FormCreate();
}

TForm3::~TForm3() {
    FormDestroy();
}

Context TForm3::MakeContext() {
    return {ScanState, services_, regional_, *this, *this};
}

QWidget* TForm3::Control(ControlId id) const {
    switch (id) {
#define WENLO_CONTROL_WIDGET(name, kind)                                                                               \
    case ControlId::name:                                                                                              \
        return name;
        WENLO_CONTROLS(WENLO_CONTROL_WIDGET)
#undef WENLO_CONTROL_WIDGET
    case ControlId::Form:
        break;
    }
    return const_cast<TForm3*>(this);
}

QWidget* TForm3::CreateControl(const layout::Control& c, QWidget* parent) {
    switch (c.id) {
#define WENLO_CREATE_CONTROL(name, kind)                                                                               \
    case ControlId::name:                                                                                              \
        return name = make<T##kind>(c, parent);
        WENLO_CONTROLS(WENLO_CREATE_CONTROL)
#undef WENLO_CREATE_CONTROL
    case ControlId::Form:
        break;
    }
    return nullptr;
}

void TForm3::ApplyLayout() {
    const layout::FormRow& f = layout::form();
    setObjectName(QString::fromLatin1(f.name));
    setWindowTitle(QString::fromLatin1(f.caption));
    // The program's icon, drawn after the layout's 32 × 32 picture, in every size the desktop may ask for.
    setWindowIcon(ProgramIcon(f.icon));
    setFont(makeFont(f.font));
    resize(px(f.clientWidth), px(f.clientHeight));

    struct Focusable {
        int panelOrder;
        int order;
        QWidget* widget;
    };
    std::vector<Focusable> focusables;
    std::array<int, ControlCount> panelOrder{};

    for (const layout::Control& c : layout::controls()) {
        QWidget* w = CreateControl(c, Control(c.parent));
        w->setObjectName(QString::fromLatin1(ControlName(c.id)));
        w->setFont(makeFont(c.font));
        SetColour(c.id, c.font.colour);
        w->setGeometry(px(c.box.left), px(c.box.top), px(c.box.width), px(c.box.height));
        if (auto* label = qobject_cast<TLabel*>(w))
            label->SetAutoSize(c.autoSize); // sizes the label to its caption when on
        else if (c.autoSize)
            w->adjustSize();
        w->setEnabled(c.enabled);
        w->setVisible(c.visible);
        if (layout::KindOf(c.id) == layout::Kind::Panel)
            panelOrder[static_cast<std::size_t>(c.id)] = c.tabOrder;
        else if (c.tabOrder >= 0 && w->focusPolicy() != Qt::NoFocus)
            focusables.push_back(
                {c.parent == ControlId::Form ? -1 : panelOrder[static_cast<std::size_t>(c.parent)], c.tabOrder, w});
    }

    std::stable_sort(focusables.begin(), focusables.end(), [](const Focusable& a, const Focusable& b) {
        return a.panelOrder != b.panelOrder ? a.panelOrder < b.panelOrder : a.order < b.order;
    });
    for (std::size_t i = 1; i < focusables.size(); ++i)
        QWidget::setTabOrder(focusables[i - 1].widget, focusables[i].widget);

    Timer1 = new TTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->SetInterval(5000);
    Timer1->SetEnabled(false);
}

void TForm3::SetColour(ControlId id, layout::FontColour colour) {
    colours_[static_cast<std::size_t>(id)] = colour;
    if (colour.system)
        return; // the palette's own text colour
    const QPalette& scheme = palette();
    const SchemeColours colours{scheme.color(QPalette::Window).rgb(), scheme.color(QPalette::WindowText).rgb(),
                                scheme.color(QPalette::Link).rgb()};
    setTextColour(Control(id), 0xFF000000 | ReadableColour(colour, colours));
}

void TForm3::ApplyColours() {
    for (int i = 0; i < ControlCount; ++i)
        SetColour(ControlId(i), colours_[static_cast<std::size_t>(i)]);
}

void TForm3::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        ApplyColours();
}

void TForm3::PresentForReaders() {
    for (ControlId panel : {ControlId::MainPanel, ControlId::OptionsPanel, ControlId::AboutPanel})
        Control(panel)->setAccessibleName(QString::fromLatin1(PanelName(panel)));
    // The log is named by its label.
    auto* logLabel = static_cast<TLabel*>(Control(LabelOf(ControlId::Memo1)));
    logLabel->setBuddy(Memo1);
    Memo1->setAccessibleName(logLabel->Caption().remove(QLatin1Char(':')).trimmed());
    // The address is the point of the program: the host name gives way to it, and both lines can be copied.
    static_cast<TLabel*>(Control(HostLineControl))->SetElidesName(true);
    for (ControlId line : {HostLineControl, CommentControl})
        static_cast<TLabel*>(Control(line))->SetSelectable(true);
    static_cast<TLabel*>(Control(LinkControl))->SetLink(QString::fromLatin1(MakerPageAddress));
    // Tab reaches the two blue lines after the main panel's buttons, and the link before the About panel's OK.
    QWidget::setTabOrder(BitBtn3, Label4);
    QWidget::setTabOrder(Label4, Label5);
    QWidget::setTabOrder(Label5, Control(LinkControl));
    QWidget::setTabOrder(Control(LinkControl), Control(LinkTabsBefore));
}

void TForm3::BindEvents() {
    for (const auto& bind : kEventBindings)
        bind(*this);
}

// ---- The two views ---------------------------------------------------------------------------------

void TForm3::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromLocal8Bit(caption));
}

void TForm3::SetHostLine(const std::string& text) {
    Label4->SetCaption(QString::fromLocal8Bit(text));
}

void TForm3::SetComment(const std::string& text) {
    Label5->SetCaption(QString::fromLocal8Bit(text));
}

int TForm3::LineCount() const {
    return Memo1->LineCount();
}

std::string TForm3::Line(int index) const {
    return Memo1->Line(index).toLocal8Bit().toStdString();
}

void TForm3::AddLine(const std::string& text) {
    Memo1->AddLine(QString::fromLocal8Bit(text));
}

void TForm3::AddLines(const std::vector<std::string>& texts) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts)
        lines.append(QString::fromLocal8Bit(text));
    Memo1->AddLines(lines);
}

void TForm3::DeleteLines(int first, int count) {
    Memo1->DeleteLines(first, count);
}

void TForm3::Reveal() {
    Memo1->setEnabled(true);
    Memo1->setVisible(true);
}

// ---- Handlers ----------------------------------------------------------------------------------------

void TForm3::FormCreate() {
    OpenSession(ScanState, services_);
    CheckBox1->setChecked(false);
}

void TForm3::FormDestroy() {
    CloseSession(ScanState);
}

void TForm3::BitBtn3Click() {
    PressStart(MakeContext(), *this);
}

void TForm3::Timer1Timer() {
    TimerTick(MakeContext());
}

void TForm3::BitBtn2Click() {
    RunPanelSteps(OpenOptionsSteps(), ScanState, *this);
}

void TForm3::BitBtn4Click() {
    RunPanelSteps(CloseOptionsSteps(), ScanState, *this);
}

void TForm3::BitBtn1Click() {
    RunPanelSteps(OpenAboutSteps(), ScanState, *this);
}

void TForm3::AboutOkBtnClick() {
    RunPanelSteps(CloseAboutSteps(), ScanState, *this);
}

void TForm3::Label7MouseDown() {
    SetColour(ControlId::Label7, layout::clFuchsia);
    FollowMakerLink(MakeContext(), reinterpret_cast<void*>(winId()));
}

// ---- FrontEnd ----------------------------------------------------------------------------------------

void TForm3::ShowPanel(ControlId panel, bool shown) {
    Control(panel)->setEnabled(shown);
    Control(panel)->setVisible(shown);
}

bool TForm3::TimerRunning() const {
    return Timer1->Enabled();
}

void TForm3::SetTimerRunning(bool on) {
    Timer1->SetEnabled(on);
}

bool TForm3::BoxChecked(ControlId box) const {
    return static_cast<TCheckBox*>(Control(box))->isChecked();
}

void TForm3::SetBoxChecked(ControlId box, bool checked) {
    static_cast<TCheckBox*>(Control(box))->setChecked(checked);
}

void TForm3::SetStartCaption(const char* caption) {
    BitBtn3->setText(QString::fromLatin1(caption));
}

void TForm3::Focus(ControlId id) {
    Control(id)->setFocus(Qt::TabFocusReason);
}

void TForm3::Pause(unsigned milliseconds) {
    services_.Sleep(milliseconds);
}

} // namespace wenlo
