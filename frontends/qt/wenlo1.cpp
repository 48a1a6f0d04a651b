#include "frontends/qt/wenlo1.h"

#include "frontends/qt/application.h"
#include "frontends/qt/lines.h"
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
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QFontMetricsF>
#include <QPalette>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace wenlo {

namespace {

/// Text height per em of Tahoma's lines as Qt lays them out (its typographic ascent and descent).
constexpr double TahomaTextHeightPerEm = (1566.0 + 423.0) / 2048.0;

QFont MakeFont(const layout::Font& f) {
    QFont font(QString::fromLatin1(f.family));
    font.setPointSize(f.points);
    font.setBold(f.bold);
    font.setUnderline(f.underline);
    // The window's texts are plain lines, drawn as the Windows form draws them: not shaped where their script
    // does not need it. For the log that is most of an append's cost; one setting for every control also
    // means one loaded face per size and weight, each of which costs the start a font match.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void SetTextColour(QWidget* w, std::uint32_t argb) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgb(argb));
    w->setPalette(pal);
}

QString CaptionOf(const layout::Control& c) {
    return c.caption ? QString::fromLatin1(c.caption) : QString();
}

template <class T> T* Make(const layout::Control& c, QWidget* parent, double scale);

template <> TPanel* Make<TPanel>(const layout::Control&, QWidget* parent, double) {
    return new TPanel(parent);
}
template <> TLabel* Make<TLabel>(const layout::Control& c, QWidget* parent, double) {
    // The link and the two lines that can be copied are labels with behaviour of their own.
    TLabel* label = c.id == LinkControl      ? new TLink(parent)
                    : IsSelectableLine(c.id) ? static_cast<TLabel*>(new THostLine(parent))
                                             : new TLabel(parent);
    label->SetCaption(CaptionOf(c));
    return label;
}
template <> TStaticText* Make<TStaticText>(const layout::Control& c, QWidget* parent, double) {
    auto* text = new TStaticText(parent);
    text->setText(CaptionOf(c));
    text->setWordWrap(!c.autoSize);
    return text;
}
template <> TMemo* Make<TMemo>(const layout::Control&, QWidget* parent, double) {
    return new TMemo(parent);
}
template <> TBitBtn* Make<TBitBtn>(const layout::Control& c, QWidget* parent, double scale) {
    auto* button = new TBitBtn(parent);
    button->setText(CaptionOf(c));
    if (c.picture.key)
        button->SetGlyph(Picture(c.picture.key), c.picture.count, qRound(c.picture.side * scale));
    return button;
}
template <> TCheckBox* Make<TCheckBox>(const layout::Control& c, QWidget* parent, double) {
    auto* box = new TCheckBox(parent);
    box->setText(CaptionOf(c));
    return box;
}

// Qt lays out an empty text in the application's font whenever it makes a text box (the log) or a label that
// takes the focus, before the control's own font applies. While the window's controls are made, the window's
// font stands in as the application's, so that no face is loaded for a font that the window never shows;
// the application's font is put back after.
class WindowFontAsApplicationFont {
public:
    explicit WindowFontAsApplicationFont(const QFont& windowFont) : applicationFont_(QGuiApplication::font()) {
        QGuiApplication::setFont(windowFont);
    }
    ~WindowFontAsApplicationFont() { QGuiApplication::setFont(applicationFont_); }
    WindowFontAsApplicationFont(const WindowFontAsApplicationFont&) = delete;
    WindowFontAsApplicationFont& operator=(const WindowFontAsApplicationFont&) = delete;

private:
    const QFont applicationFont_;
};

// The window as a screen reader should meet it: a frame named by its caption, not an unnamed filler.
QAccessibleInterface* WindowAccessibleFactory(const QString&, QObject* object) {
    if (auto* form = qobject_cast<TForm3*>(object))
        return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

// An error that escapes a handler ends the handler here, in the program's own code, and the application
// object shows it; it never unwinds through Qt's frames, whose objects it would leave behind. Under an
// application object of another kind it goes on to that one.
void RunHandler(TForm3& form, void (TFormBase::*handler)()) {
    try {
        (form.*handler)();
    } catch (...) {
        auto* application = qobject_cast<TApplication*>(QCoreApplication::instance());
        if (!application)
            throw;
        application->HandleException();
    }
}

} // namespace

double LayoutScale(const QFont& windowFont) {
    // The layout's pixels are 120 px/in with Tahoma's text height of 16 px: 96/120 in Qt's logical pixels.
    constexpr double LayoutToLogical = 96.0 / 120.0;
    if (QFontInfo(windowFont).family().compare(QLatin1String("Tahoma"), Qt::CaseInsensitive) == 0)
        return LayoutToLogical;
    // Another typeface stands in for Tahoma: the layout grows or shrinks with its text height against
    // Tahoma's at the same size, measured large, where no pixel rounds.
    QFont large = windowFont;
    large.setPixelSize(2048);
    const double perEm = QFontMetricsF(large).height() / 2048.0;
    return perEm > 0 ? LayoutToLogical * perEm / TahomaTextHeightPerEm : LayoutToLogical;
}

TForm3::TForm3(Services services, QWidget* parent) : QWidget(parent), TFormBase(std::move(services)) {
    static const bool accessibleWindow = [] {
        QAccessible::installFactory(WindowAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleWindow);
    ApplyLayout();
    PresentForReaders();
    BindEvents();
    // Where the tab order puts the focus when the window first shows (Qt would take the first stop of the
    // window's whole chain).
    Control(FirstFocus())->setFocus(Qt::OtherFocusReason);
    FormCreate();
}

TForm3::~TForm3() {
    FormDestroy();
}

int TForm3::Scaled(int layoutPixels) const {
    return qRound(layoutPixels * scale_);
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
        return name = Make<T##kind>(c, parent, scale_);
        WENLO_CONTROLS(WENLO_CREATE_CONTROL)
#undef WENLO_CREATE_CONTROL
    case ControlId::Form:
        break;
    }
    return nullptr;
}

void TForm3::ApplyLayout() {
    const layout::FormRow& f = layout::Form();
    setObjectName(QString::fromLatin1(f.name));
    setWindowTitle(QString::fromLatin1(f.caption));
    // The program's icon, drawn after the layout's 32 × 32 picture, in every size the desktop may ask for.
    setWindowIcon(ProgramIcon(f.icon));
    setFont(MakeFont(f.font));
    scale_ = LayoutScale(font());
    // Sizeable with the platform's defaults: no least size of its own.
    resize(Scaled(f.clientWidth), Scaled(f.clientHeight));

    const WindowFontAsApplicationFont makingControls(font());
    for (const layout::Control& c : layout::Controls()) {
        QWidget* w = CreateControl(c, Control(c.parent));
        w->setObjectName(QString::fromLatin1(ControlName(c.id)));
        w->setFont(MakeFont(c.font));
        SetColour(c.id, c.font.colour);
        w->setGeometry(Scaled(c.box.left), Scaled(c.box.top), Scaled(c.box.width), Scaled(c.box.height));
        if (auto* label = qobject_cast<TLabel*>(w))
            label->SetAutoSize(c.autoSize); // sizes the label to its caption when on
        else if (c.autoSize)
            w->adjustSize();
        w->setEnabled(c.enabled);
        w->setVisible(c.visible);
        // The link is a tab stop (PresentForReaders makes it a link) already, so that it takes its place.
        if (c.id == LinkControl)
            w->setFocusPolicy(Qt::StrongFocus);
    }

    Timer1 = new TTimer(this);
    Timer1->setObjectName(QString::fromLatin1(layout::Timer1().name));
    Timer1->SetInterval(static_cast<int>(layout::Timer1().interval));
    Timer1->SetEnabled(false);
}

void TForm3::SetColour(ControlId id, layout::FontColour colour) {
    colours_[static_cast<std::size_t>(id)] = colour;
    if (colour.system)
        return; // the palette's own text colour
    const QPalette& scheme = palette();
    const SchemeColours colours{scheme.color(QPalette::Window).rgb(), scheme.color(QPalette::WindowText).rgb(),
                                scheme.color(QPalette::Link).rgb()};
    SetTextColour(Control(id), 0xFF000000 | ReadableColour(colour, colours));
}

void TForm3::ApplyColours() {
    for (int i = 0; i < ControlCount; ++i)
        SetColour(ControlId(i), colours_[static_cast<std::size_t>(i)]);
}

void TForm3::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        ApplyColours();
    // Once set by the program, the application's font no longer follows the desktop's by itself (what the
    // window's controls were made with); menus and message boxes take the desktop's new font from here.
    if (event->type() == QEvent::ThemeChange)
        QGuiApplication::setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
}

void TForm3::PresentForReaders() {
    for (ControlId panel : Panels())
        Control(panel)->setAccessibleName(QString::fromLatin1(PanelName(panel)));
    // The log is named by its label.
    auto* logLabel = static_cast<TLabel*>(Control(LabelOf(ControlId::Memo1)));
    logLabel->setBuddy(Memo1);
    Memo1->setAccessibleName(logLabel->Caption().remove(QLatin1Char(':')).trimmed());
    // The address is the point of the program: the host name gives way to it, and both lines can be copied.
    static_cast<THostLine*>(Control(HostLineControl))->SetShortens(true);
    for (ControlId line : {HostLineControl, CommentControl}) {
        // "IP: " names the host line and "Comment: " the kind (labelled-by).
        static_cast<TLabel*>(Control(LineLabel(line)))->setBuddy(Control(line));
    }
    static_cast<TLink*>(Control(LinkControl))->SetLink(QString::fromLatin1(MakerPageAddress));
    OrderTabStops();
    // Ordered as tab stops first: an empty line then leaves the chain's stops until it shows text.
    for (ControlId line : {HostLineControl, CommentControl})
        UpdateLineStop(line);
}

void TForm3::OrderTabStops() {
    // The panels by their tab order, each panel's controls in its tab sequence; the window's own (the two
    // lines) after those of the panel shown at the start (the main panel), so that Tab goes from START to them.
    std::vector<const layout::Control*> panels;
    for (const layout::Control& c : layout::Controls()) {
        if (layout::KindOf(c.id) == layout::Kind::Panel)
            panels.push_back(&c);
    }
    std::stable_sort(panels.begin(), panels.end(),
                     [](const layout::Control* a, const layout::Control* b) { return a->tabOrder < b->tabOrder; });
    std::vector<QWidget*> chain;
    const auto add = [this, &chain](ControlId parent) {
        for (ControlId id : TabSequence(parent)) {
            QWidget* w = Control(id);
            // A label takes no focus; a line is in the chain and a tab stop while it shows text.
            if (w->focusPolicy() != Qt::NoFocus || IsSelectableLine(id))
                chain.push_back(w);
        }
    };
    for (const layout::Control* panel : panels) {
        add(panel->id);
        if (panel->visible)
            add(ControlId::Form);
    }
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TForm3::BindEvents() {
    for (const EventBinding& b : EventBindings()) {
        const auto run = [this, handler = b.handler] { RunHandler(*this, handler); };
        switch (b.event) {
        case FormEvent::Click:
            connect(static_cast<TBitBtn*>(Control(b.control)), &TBitBtn::clicked, this, run);
            break;
        case FormEvent::Timer:
            connect(Timer1, &TTimer::OnTimer, this, run);
            break;
        case FormEvent::MouseDown:
            connect(static_cast<TLabel*>(Control(b.control)), &TLabel::MouseDown, this, run);
            break;
        }
    }
}

void* TForm3::NativeHandle() const {
    return reinterpret_cast<void*>(winId());
}

// ---- The two views ---------------------------------------------------------------------------------

void TForm3::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromLocal8Bit(caption));
}

void TForm3::SetHostLine(const std::string& text) {
    if (!AnnouncesChange(HostLineControl, Label4->Caption().toLocal8Bit().toStdString(), text))
        return;
    Label4->SetCaption(QString::fromLocal8Bit(text));
    UpdateLineStop(HostLineControl);
}

void TForm3::SetComment(const std::string& text) {
    if (!AnnouncesChange(CommentControl, Label5->Caption().toLocal8Bit().toStdString(), text))
        return;
    Label5->SetCaption(QString::fromLocal8Bit(text));
    UpdateLineStop(CommentControl);
}

void TForm3::UpdateLineStop(ControlId line) {
    auto* label = static_cast<TLabel*>(Control(line));
    label->setFocusPolicy(IsTabStopLine(line, label->Caption().isEmpty()) ? Qt::StrongFocus : Qt::NoFocus);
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

} // namespace wenlo
