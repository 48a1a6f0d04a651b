/*
 * Builds the main window from the layout tables, wires its events and owns the process-wide state
 * its handlers share. The constructor sets Form3 and loads the pictures and regional settings. It
 * then runs applyLayout, bindEvents and FormCreate in that order, because signals can only be
 * connected, and CheckBox1 touched, once the controls exist. applyLayout makes each widget through
 * createControl, then applies its font, geometry and visibility, derives the focus chain and
 * fetches member pointers by object name. The destructor undoes FormCreate through FormDestroy.
 */
#include "app/wenlo1.h"

#include "app/layout.h"

#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

// The pictures are compiled into a static library; nothing else would pull them in.
static void initWindowResources() {
    Q_INIT_RESOURCE(wenlo);
}

namespace wenlo {

// This state lives for the process, not the window. Its texts and flags outlast the window, and
// FormDestroy resets only the two module fields.
TScanState ScanState;
// The destructor clears this only while it still points at that window, so destroying an older
// window leaves a newer one registered.
TForm3* Form3 = nullptr;

namespace {

QFont makeFont(const layout::Font& f) {
    QFont font(QString::fromLatin1(f.family));
    font.setPointSize(f.points);
    font.setBold(f.bold);
    font.setUnderline(f.underline);
    return font;
}

// A system colour leaves the inherited palette untouched, so the widget follows the theme's
// window-text colour.
void applyFont(QWidget* w, const layout::Font& f) {
    w->setFont(makeFont(f));
    if (!f.colour.system) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::WindowText, QColor::fromRgb(f.colour.rgb));
        w->setPalette(pal);
    }
}

QWidget* createControl(const layout::Control& c, QWidget* parent) {
    const QString caption = c.caption ? QString::fromLatin1(c.caption) : QString();
    switch (c.kind) {
    case layout::Kind::Panel:
        return new TPanel(parent);
    case layout::Kind::Label: {
        auto* label = new TLabel(parent);
        label->setText(caption);
        return label;
    }
    case layout::Kind::StaticText: {
        auto* text = new TStaticText(parent);
        text->setText(caption);
        // StaticText1 (autoSize off) wraps its long text inside its box, while StaticText2 keeps
        // one line and is resized by adjustSize in applyLayout.
        text->setWordWrap(!c.autoSize);
        return text;
    }
    case layout::Kind::Memo:
        return new TMemo(parent);
    case layout::Kind::BitBtn: {
        auto* button = new TBitBtn(parent);
        button->setText(caption);
        if (c.glyph)
            button->setGlyph(QPixmap(QString::fromLatin1(c.glyph)), c.numGlyphs, layout::px(c.glyphSize));
        return button;
    }
    case layout::Kind::CheckBox: {
        auto* box = new TCheckBox(parent);
        box->setText(caption);
        return box;
    }
    }
    return nullptr;
}

// Which handler each event calls.
template <class Control, class Signal>
std::function<void(TForm3&)> on(Control* TForm3::*control, Signal signal, void (TForm3::*handler)()) {
    // The lambda captures the member pointer, not the widget, and reads form.*control only when it
    // is called. That is why bindEvents must run after applyLayout has filled the members, Timer1
    // included. Passing &form as the context ties each connection's lifetime to the window.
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
    Form3 = this;
    initWindowResources();
    // An empty RegionalSettings callback yields default-constructed settings.
    regional_ = services_.RegionalSettings ? services_.RegionalSettings() : platform::RegionalSettings{};
    applyLayout();
    bindEvents();
    FormCreate();
}

TForm3::~TForm3() {
    FormDestroy();
    if (Form3 == this)
        Form3 = nullptr;
}

void TForm3::applyLayout() {
    const layout::Form& f = layout::form();
    setObjectName(QString::fromLatin1(f.name));
    setWindowTitle(QString::fromLatin1(f.caption));
    setWindowIcon(QIcon(QString::fromLatin1(f.icon)));
    setFont(makeFont(f.font));
    resize(layout::px(f.clientWidth), layout::px(f.clientHeight));

    // at() throws std::out_of_range for a parent that is not yet built, which is why the table
    // lists parents first.
    std::map<QString, QWidget*> byName;
    struct Focusable {
        int panelOrder;
        int order;
        QWidget* widget;
    };
    std::vector<Focusable> focusables;
    std::map<QString, int> panelOrder;

    for (const layout::Control& c : layout::controls()) {
        QWidget* parentWidget = c.parent ? byName.at(QString::fromLatin1(c.parent)) : this;
        QWidget* w = createControl(c, parentWidget);
        const QString name = QString::fromLatin1(c.name);
        w->setObjectName(name);
        byName[name] = w;
        applyFont(w, c.font);
        // For example, Memo1's 16, 32, 625, 175 becomes 13, 26, 500, 140.
        w->setGeometry(layout::px(c.left), layout::px(c.top), layout::px(c.width), layout::px(c.height));
        if (auto* label = qobject_cast<TLabel*>(w))
            label->setAutoSize(c.autoSize); // sizes the label to its caption when on
        else if (c.autoSize)
            w->adjustSize();
        w->setEnabled(c.enabled);
        w->setVisible(c.visible);
        // Panels join no chain themselves; they only rank their children. Rows with tabOrder -1,
        // or widgets that take no focus, are left out.
        if (c.kind == layout::Kind::Panel)
            panelOrder[name] = c.tabOrder;
        else if (c.tabOrder >= 0 && w->focusPolicy() != Qt::NoFocus)
            focusables.push_back({c.parent ? panelOrder[QString::fromLatin1(c.parent)] : -1, c.tabOrder, w});
    }

    // The sort orders controls by group, then by their own tabOrder. AboutPanel's controls come
    // first, then OptionsPanel's BitBtn4, CheckBox1 and CheckBox2, then MainPanel's Memo1 and
    // BitBtn1 to BitBtn3.
    std::stable_sort(focusables.begin(), focusables.end(), [](const Focusable& a, const Focusable& b) {
        return a.panelOrder != b.panelOrder ? a.panelOrder < b.panelOrder : a.order < b.order;
    });
    // Each control is linked to the next; with fewer than two entries no order is set.
    for (std::size_t i = 1; i < focusables.size(); ++i)
        QWidget::setTabOrder(focusables[i - 1].widget, focusables[i].widget);

    // findChild searches every descendant for the object name set above; a name not in the table
    // leaves its member null.
    Memo1 = findChild<TMemo*>("Memo1");
    BitBtn1 = findChild<TBitBtn*>("BitBtn1");
    BitBtn2 = findChild<TBitBtn*>("BitBtn2");
    BitBtn3 = findChild<TBitBtn*>("BitBtn3");
    Label1 = findChild<TLabel*>("Label1");
    Label2 = findChild<TLabel*>("Label2");
    Label3 = findChild<TLabel*>("Label3");
    Label4 = findChild<TLabel*>("Label4");
    Label5 = findChild<TLabel*>("Label5");
    AboutPanel = findChild<TPanel*>("AboutPanel");
    AboutOkBtn = findChild<TBitBtn*>("AboutOkBtn");
    Label6 = findChild<TLabel*>("Label6");
    StaticText1 = findChild<TStaticText*>("StaticText1");
    StaticText2 = findChild<TStaticText*>("StaticText2");
    Label7 = findChild<TLabel*>("Label7");
    OptionsPanel = findChild<TPanel*>("OptionsPanel");
    BitBtn4 = findChild<TBitBtn*>("BitBtn4");
    CheckBox1 = findChild<TCheckBox*>("CheckBox1");
    CheckBox2 = findChild<TCheckBox*>("CheckBox2");
    MainPanel = findChild<TPanel*>("MainPanel");
    Label8 = findChild<TLabel*>("Label8");

    // The timer is not in the layout table and must exist before bindEvents. Its 5000 ms interval
    // matches CheckBox1's caption, and it stays off until a handler enables it.
    Timer1 = new TTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(5000);
    Timer1->setEnabled(false);
}

void TForm3::bindEvents() {
    for (const auto& bind : kEventBindings)
        bind(*this);
}

// Local 8-bit decoding matches the locale-encoded texts kept in ScanState.
void TForm3::setCaption(const std::string& caption) {
    setWindowTitle(QString::fromLocal8Bit(caption));
}

void TForm3::FormCreate() {
    platform::WSADATA data{};
    // Starts the socket layer before any handler runs; FormDestroy's WSACleanup is the matching
    // call.
    platform::WSAStartup(0x0101, &data);
    // The handle is null if loading fails; FormDestroy releases the module only when the handle is
    // set.
    ScanState.IpHelperModule = platform::LoadLibraryA(services_.IpHelperModuleName.c_str());
    CheckBox1->setChecked(false);
}

void TForm3::FormDestroy() {
    platform::WSACleanup();
    if (ScanState.IpHelperModule) {
        platform::FreeLibrary(ScanState.IpHelperModule);
        ScanState.IpHelperModule = nullptr;
        // The cached entry point belongs to the freed module, so it is cleared together with the
        // handle.
        ScanState.GetAdaptersInfoEntry = nullptr;
    }
}

} // namespace wenlo
