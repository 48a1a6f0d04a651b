#include "frontends/qt/accessible.h"

#include "frontends/qt/controls.h"
#include "frontends/qt/lines.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace wenlo {

namespace {

// A link label as a screen reader should meet it: a link, named by its text, described by its address,
// with the one action that opens it.
class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(TLink* label) : QAccessibleWidget(label, QAccessible::Link) {}
    QString text(QAccessible::Text t) const override {
        const auto* label = static_cast<const TLink*>(widget());
        if (t == QAccessible::Name)
            return label->text();
        if (t == QAccessible::Description)
            return label->Link();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        s.focusable = true;
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && widget()->isEnabled())
            static_cast<TLink*>(widget())->Activate();
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        return name == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList{};
    }
};

// Panels are named groups of controls (the style's frames would be unnamed "frames"); link labels are links.
QAccessibleInterface* ControlAccessibleFactory(const QString&, QObject* object) {
    if (auto* panel = qobject_cast<TPanel*>(object))
        return new QAccessibleWidget(panel, QAccessible::Grouping);
    auto* link = dynamic_cast<TLink*>(qobject_cast<TLabel*>(object));
    return link && !link->Link().isEmpty() ? new LinkAccessible(link) : nullptr;
}

} // namespace

void InstallAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(ControlAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace wenlo
