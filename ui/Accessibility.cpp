/*
 * Gives a screen reader the radio-button role for checkable buttons of an exclusive group, and
 * gives controls accessible descriptions. A factory registered once with QAccessible returns the
 * custom interface for such buttons and returns null for every other object, so Qt keeps its
 * default interface for those. Qt may have built a plain interface before a button joined its
 * group, so RefreshAccessibleRoles deletes those from the cache and the next query goes through
 * the factory again. DescribeControls fills empty descriptions from status tips or rich hints.
 */
#include "ui/Accessibility.h"

#include "ui/RichHint.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QWidget>
#include <memory>

namespace mosaro {

namespace {

// A button of an exclusive group, as a screen reader should hear it.
class TRadioButtonAccessible : public QAccessibleWidget {
public:
    explicit TRadioButtonAccessible(QAbstractButton* button)
        : QAccessibleWidget(button, QAccessible::RadioButton) {}
    ~TRadioButtonAccessible() override = default;
    TRadioButtonAccessible(const TRadioButtonAccessible&) = delete;
    TRadioButtonAccessible& operator=(const TRadioButtonAccessible&) = delete;

    // The checked state is read from the button on every query, so nothing here has to track
    // toggles.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = Button()->isChecked();
        return state;
    }
    // The button's caption is used only for the Name, and only when no accessible name was set.
    // Every other kind goes to the base class.
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return Button()->text();
        }
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override {
        return QStringList{pressAction(), toggleAction()} + QAccessibleWidget::actionNames();
    }
    // Both press and toggle go through click(), so clicked and toggled handlers run just as for a
    // mouse click.
    void doAction(const QString& name) override {
        if (name == pressAction() || name == toggleAction()) {
            Button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }
};

// A null pointer, which is what qobject_cast gives for a non-button object, is never a radio
// button. A button in a non-exclusive group is not one either.
bool IsRadioButton(const QAbstractButton* button) {
    return button != nullptr && button->isCheckable() && button->group() != nullptr &&
           button->group()->exclusive();
}

QAccessibleInterface* AccessibleRole(const QString& /*className*/, QObject* object) {
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (IsRadioButton(button)) {
        // The accessibility cache owns the interface.
        return std::make_unique<TRadioButtonAccessible>(button).release();
    }
    return nullptr;
}

} // namespace

void InstallAccessibleRoles() {
    // A function-local static is initialised once, even across threads, so repeated calls register
    // the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(AccessibleRole);
        return true;
    }();
    (void)installed;
}

void RefreshAccessibleRoles(QWidget* window) {
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!IsRadioButton(button)) {
            continue;
        }
        // An interface made while the button was being built (before it joined its group)
        // is dropped; the next query makes the radio button.
        QAccessibleInterface* known = QAccessible::queryAccessibleInterface(button);
        // An interface that already has the radio-button role is kept. Any other interface is
        // removed from the cache by its unique id.
        if (known != nullptr && known->role() != QAccessible::RadioButton) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
        }
    }
}

void DescribeControls(QWidget* window, const TRichHintController& hints) {
    // findChildren searches recursively, so nested controls are covered but the window itself is
    // not.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->accessibleDescription().isEmpty()) {
            continue;
        }
        if (!control->statusTip().isEmpty()) {
            control->setAccessibleDescription(control->statusTip());
            continue;
        }
        const TRichHint hint = hints.RichHintFor(control);
        if (!hint.IsEmpty()) {
            // The description is the hint's title, then a colon and a space, then its note.
            control->setAccessibleDescription(hint.Title + QStringLiteral(": ") + hint.Note);
        }
    }
}

} // namespace mosaro
