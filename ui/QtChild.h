#pragma once

#include <QBoxLayout>
#include <QLayout>
#include <QObject>
#include <QWidget>
#include <memory>
#include <type_traits>
#include <utility>

namespace mosaro {

// Qt widgets and objects belong to their owner in Qt's object tree. MakeChild makes one, hands
// it to the owner named first at the call site, and returns the non-owning pointer Qt code
// works with:
// - owner a widget: a widget becomes its child (keeping its own window kind, so a menu stays a
//   popup), a layout becomes the owner's layout, any other object its child;
// - owner a box layout: a widget or layout is appended to it (the layout's widget owns it).
template <class T, class... TArgs>
T* MakeChild(QObject* owner, TArgs&&... args) {
    auto child = std::make_unique<T>(std::forward<TArgs>(args)...);
    if constexpr (std::is_base_of_v<QLayout, T>) {
        if (auto* layout = qobject_cast<QBoxLayout*>(owner)) {
            layout->addLayout(child.get());
        } else {
            qobject_cast<QWidget*>(owner)->setLayout(child.get());
        }
    } else if constexpr (std::is_base_of_v<QWidget, T>) {
        if (auto* layout = qobject_cast<QBoxLayout*>(owner)) {
            layout->addWidget(child.get());
        } else {
            // A widget made without a parent counts as a window of its own; only popups and
            // dialogs keep their kind when they get an owner.
            const Qt::WindowFlags flags = child->windowFlags();
            if ((flags & Qt::WindowType_Mask) == Qt::Window) {
                child->setParent(qobject_cast<QWidget*>(owner));
            } else {
                child->setParent(qobject_cast<QWidget*>(owner), flags);
            }
        }
    } else {
        child->setParent(owner);
    }
    return child.release();
}

} // namespace mosaro
