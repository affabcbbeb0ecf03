#include "ui/Ribbon.h"

#include "ui/QtChild.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace mosaro {

TRibbonButton::TRibbonButton(QAction* action, const QString& caption, bool large, QWidget* parent)
    : QToolButton(parent), BoundAction(action) {
    // A large button carries a two-word caption on two lines, as ribbons do, which keeps the
    // groups narrow.
    QString shown = caption;
    const qsizetype space = caption.indexOf(QLatin1Char(' '));
    if (large && space > 0) {
        shown[space] = QLatin1Char('\n');
    } else if (large) {
        shown += QLatin1Char('\n'); // the picture stays level with its neighbours'
    }
    setText(shown);
    setAccessibleName(caption);
    setIcon(action->icon());
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    if (large) {
        setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        setIconSize(QSize(32, 32));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    } else {
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setIconSize(QSize(16, 16));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    connect(this, &QToolButton::clicked, action, [action] { action->trigger(); });
    connect(action, &QAction::changed, this, &TRibbonButton::FollowAction);
    FollowAction();
}

void TRibbonButton::FollowAction() {
    setEnabled(BoundAction->isEnabled());
    setStatusTip(BoundAction->statusTip());
}

TRibbonGroup::TRibbonGroup(const QString& caption, QWidget* parent)
    : QFrame(parent), CaptionText(caption) {
    setObjectName(QStringLiteral("RibbonGroup"));
    auto* outer = MakeChild<QHBoxLayout>(this);
    outer->setContentsMargins(4, 2, 0, 0);
    outer->setSpacing(4);
    auto* column = MakeChild<QVBoxLayout>(outer);
    column->setSpacing(0);
    ContentLayout = MakeChild<QHBoxLayout>(column);
    ContentLayout->setSpacing(2);
    column->setStretchFactor(ContentLayout, 1);
    CaptionWidget = MakeChild<QLabel>(column, caption);
    CaptionWidget->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    CaptionWidget->setObjectName(QStringLiteral("RibbonGroupCaption"));
    auto* line = MakeChild<QFrame>(outer);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
}

void TRibbonGroup::AddWidget(QWidget* widget) {
    ContentLayout->addWidget(widget);
}

void TRibbonGroup::AddSeparator() {
    auto* line = MakeChild<QFrame>(ContentLayout);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
}

TRibbonPage::TRibbonPage(QWidget* parent) : QWidget(parent) {
    GroupsLayout = MakeChild<QHBoxLayout>(this);
    GroupsLayout->setContentsMargins(2, 2, 2, 2);
    GroupsLayout->setSpacing(2);
    GroupsLayout->addStretch(1);
}

TRibbonGroup* TRibbonPage::AddGroup(const QString& caption) {
    auto* group = MakeChild<TRibbonGroup>(this, caption);
    GroupsLayout->insertWidget(GroupsLayout->count() - 1, group);
    return group;
}

} // namespace mosaro
