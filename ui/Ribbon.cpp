/*
 * Builds the ribbon's widgets: buttons that mirror a QAction, groups that can fold their controls
 * into a popup behind a drop-down button, and pages that decide which groups fold at a given
 * width. A group keeps its controls in one Body widget, which moves between the group's column and
 * the popup's layout, so the controls themselves are never rebuilt. On every resize and show, the
 * page measures each group expanded and collapsed and collapses groups from the right until the
 * total fits. A factory installed once with QAccessible presents groups to screen readers as
 * groupings.
 */
#include "ui/Ribbon.h"

#include "ui/QtChild.h"
#include "ui/RibbonIcons.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace mosaro {

TRibbonButton::TRibbonButton(QAction* action, const QString& caption, bool large, QWidget* parent)
    : QToolButton(parent), BoundAction(action) {
    // A large button carries a two-word caption on two lines, as ribbons do, which keeps the
    // groups narrow.
    QString shown = caption;
    // Only the first space becomes a line break: "Open Project" becomes "Open" over "Project", and
    // "Save Project As" becomes "Save" over "Project As". A space at index 0 is not split.
    const qsizetype space = caption.indexOf(QLatin1Char(' '));
    if (large && space > 0) {
        shown[space] = QLatin1Char('\n');
    } else if (large) {
        // A one-word large caption gets a trailing empty line, so its text takes two lines like
        // its neighbours' and the icons line up.
        shown += QLatin1Char('\n'); // the picture stays level with its neighbours'
    }
    setText(shown);
    // The accessible name keeps the unsplit caption, so a screen reader does not meet the inserted
    // line break.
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
    // The connection is kept so that FollowCheckedState can remove it; the lambda ignores the
    // checked argument that clicked carries.
    Trigger = connect(this, &QToolButton::clicked, action, [action] { action->trigger(); });
    connect(action, &QAction::changed, this, &TRibbonButton::FollowAction);
    // The enablement and tip are copied once here; later changes arrive through the action's
    // changed signal.
    FollowAction();
}

void TRibbonButton::FollowCheckedState() {
    // A click toggles the button, which sets the action; triggering it as well would undo that.
    disconnect(Trigger);
    setCheckable(true);
    setChecked(BoundAction->isChecked());
    // The two connections keep the button and the action in step both ways; setting a state they
    // already have emits no further toggled, so the pair settles after one round.
    connect(this, &QToolButton::toggled, BoundAction, &QAction::setChecked);
    connect(BoundAction, &QAction::toggled, this, &QToolButton::setChecked);
}

void TRibbonButton::FollowAction() {
    setEnabled(BoundAction->isEnabled());
    setStatusTip(BoundAction->statusTip());
    setAccessibleDescription(BoundAction->statusTip());
}

namespace {

// How a screen reader meets a ribbon group: a grouping named by the group's caption.
class TRibbonGroupAccessible : public QAccessibleWidget {
public:
    explicit TRibbonGroupAccessible(QWidget* group)
        : QAccessibleWidget(group, QAccessible::Grouping) {}
    ~TRibbonGroupAccessible() override = default;
    TRibbonGroupAccessible(const TRibbonGroupAccessible&) = delete;
    TRibbonGroupAccessible& operator=(const TRibbonGroupAccessible&) = delete;
};

QAccessibleInterface* RibbonGroupAccessible(const QString& className, QObject* object) {
    // The factory is asked about every accessible object; the name compared is the meta-object's
    // class name with its namespace, and nullptr lets Qt use its default interface.
    if (className == QLatin1String("mosaro::TRibbonGroup") && object->isWidgetType()) {
        // The accessibility cache owns the interface.
        return std::make_unique<TRibbonGroupAccessible>(static_cast<QWidget*>(object)).release();
    }
    return nullptr;
}

void InstallRibbonGroupAccessible() {
    // The static local's initialiser runs once per process, so building many groups installs the
    // factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(RibbonGroupAccessible);
        return true;
    }();
    (void)installed;
}

QFrame* MakeLine(QObject* owner) {
    auto* line = MakeChild<QFrame>(owner);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

TRibbonGroup::TRibbonGroup(const QString& caption, QWidget* parent)
    : QFrame(parent), CaptionText(caption) {
    InstallRibbonGroupAccessible();
    setObjectName(QStringLiteral("RibbonGroup"));
    setAccessibleName(caption);
    OuterLayout = MakeChild<QHBoxLayout>(this);
    OuterLayout->setContentsMargins(4, 2, 0, 0);
    OuterLayout->setSpacing(4);
    Column = MakeChild<QVBoxLayout>(OuterLayout);
    Column->setSpacing(0);
    Body = MakeChild<QWidget>(Column);
    Body->setObjectName(QStringLiteral("RibbonGroupBody"));
    ContentLayout = MakeChild<QHBoxLayout>(Body);
    ContentLayout->setContentsMargins(0, 0, 0, 0);
    ContentLayout->setSpacing(2);
    // Body and, below, the drop-down share the column's spare height with stretch 1, which keeps
    // the caption at the bottom.
    Column->setStretchFactor(Body, 1);
    DropDown = MakeChild<QToolButton>(Column);
    DropDown->setObjectName(QStringLiteral("RibbonGroupDropDown"));
    DropDown->setText(caption + QStringLiteral("\n\u25BE"));
    DropDown->setAccessibleName(caption);
    DropDown->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    DropDown->setIconSize(QSize(32, 32));
    DropDown->setAutoRaise(true);
    DropDown->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The drop-down stays hidden until SetCollapsed(true) swaps it in for the caption.
    DropDown->hide();
    Column->setStretchFactor(DropDown, 1);
    connect(DropDown, &QToolButton::clicked, this, &TRibbonGroup::ShowDropDown);
    CaptionWidget = MakeChild<QLabel>(Column, caption);
    CaptionWidget->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    CaptionWidget->setObjectName(QStringLiteral("RibbonGroupCaption"));
    Line = MakeLine(OuterLayout);

    // The arguments go to QFrame's parent and flags constructor; MakeChild keeps the Popup kind
    // because it is not a plain window.
    Popup = MakeChild<QFrame>(this, nullptr, Qt::Popup);
    Popup->setObjectName(QStringLiteral("RibbonGroupPopup"));
    Popup->setAccessibleName(caption);
    Popup->setFrameShape(QFrame::StyledPanel);
    auto* popupLayout = MakeChild<QVBoxLayout>(Popup);
    popupLayout->setContentsMargins(6, 6, 6, 6);
    // The filter handles Escape and status tips for the popup; see eventFilter.
    Popup->installEventFilter(this);
}

void TRibbonGroup::AddWidget(QWidget* widget) {
    ContentLayout->addWidget(widget);
}

void TRibbonGroup::AddSeparator() {
    MakeLine(ContentLayout);
}

void TRibbonGroup::UpdateDropDownPicture() {
    // The picture of the group's first control that has one, else the one of the options.
    QIcon picture = RibbonIcon(TRibbonIcon::Options);
    // The search covers every descendant of Body, so a control nested inside another widget also
    // counts.
    for (const QAbstractButton* control : Body->findChildren<QAbstractButton*>()) {
        if (!control->icon().isNull()) {
            picture = control->icon();
            break;
        }
    }
    DropDown->setIcon(picture);
}

int TRibbonGroup::ChromeWidth() const {
    const QMargins margins = OuterLayout->contentsMargins();
    // The group's own width besides its contents is the outer margins, the spacing before the
    // line, and the line itself: with margins 4 and 0 and spacing 4, that is 8 plus the line's
    // width.
    return margins.left() + margins.right() + OuterLayout->spacing() + Line->sizeHint().width();
}

int TRibbonGroup::ExpandedWidth() const {
    // The caption sits under the controls, so the expanded width is the wider of the two.
    return std::max(Body->sizeHint().width(), CaptionWidget->sizeHint().width()) + ChromeWidth();
}

int TRibbonGroup::CollapsedWidth() const {
    return DropDown->sizeHint().width() + ChromeWidth();
}

QSize TRibbonGroup::minimumSizeHint() const {
    // The page collapses the group rather than squeezing it.
    return {CollapsedWidth(), QFrame::minimumSizeHint().height()};
}

void TRibbonGroup::SetCollapsed(bool collapsed) {
    // The early return keeps Body from being removed from, or added to, a layout it is already in
    // or not in.
    if (collapsed == IsCollapsed) {
        return;
    }
    IsCollapsed = collapsed;
    if (collapsed) {
        Column->removeWidget(Body);
        // Adding Body to the popup's layout moves it into the popup.
        Popup->layout()->addWidget(Body);
        CaptionWidget->hide();
        DropDown->show();
    } else {
        Popup->hide();
        Popup->layout()->removeWidget(Body);
        // Index 0 and stretch 1 put Body back above the drop-down and caption with the stretch it
        // had at construction.
        Column->insertWidget(0, Body, 1);
        DropDown->hide();
        CaptionWidget->show();
    }
    // A widget moved to a new parent is hidden by Qt, so Body is shown again in both directions.
    Body->show();
    // Telling the layout that the size hints have changed lets the page recompute its geometry
    // with the new width.
    updateGeometry();
}

void TRibbonGroup::ShowDropDown() {
    if (!IsCollapsed) {
        return;
    }
    // The popup is sized to its contents first so that the width and height used below are the
    // ones it will show at.
    Popup->adjustSize();
    QPoint at = DropDown->mapToGlobal(QPoint(0, DropDown->height()));
    // Kept on the screen the button is on.
    if (const QScreen* screen = DropDown->screen()) {
        const QRect area = screen->availableGeometry();
        // The clamp keeps the popup inside the available area: with left 0, right 1919 and a popup
        // 300 wide, x is at most 1620, so a button at x 1800 gets its popup at 1620. The std::max
        // keeps the upper bound from falling below left when the popup is wider than the screen,
        // which std::clamp requires.
        at.setX(std::clamp(at.x(), area.left(),
                           std::max(area.left(), area.right() + 1 - Popup->width())));
        at.setY(std::clamp(at.y(), area.top(),
                           std::max(area.top(), area.bottom() + 1 - Popup->height())));
    }
    Popup->move(at);
    Popup->show();
    // The keyboard goes on inside the popup, at its first control.
    for (QWidget* control : Body->findChildren<QWidget*>()) {
        // Focus goes to the first enabled descendant that accepts Tab focus; when there is none,
        // focus stays where it was.
        if (control->isEnabled() && (control->focusPolicy() & Qt::TabFocus) != 0) {
            control->setFocus(Qt::PopupFocusReason);
            break;
        }
    }
}

bool TRibbonGroup::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Popup) {
        return QFrame::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Popup->hide();
        // Escape closes the popup and gives focus back to the button that opened it.
        DropDown->setFocus();
        return true;
    }
    // The popup is a window of its own: the hints of its controls go on to the main window's
    // status bar.
    if (event->type() == QEvent::StatusTip) {
        // The group's window() is the main window, whereas the popup's own would be the popup
        // itself.
        QCoreApplication::sendEvent(window(), event);
        return true;
    }
    // Every other event goes on to the popup as usual.
    return false;
}

TRibbonPage::TRibbonPage(QWidget* parent) : QWidget(parent) {
    GroupsLayout = MakeChild<QHBoxLayout>(this);
    GroupsLayout->setContentsMargins(2, 2, 2, 2);
    GroupsLayout->setSpacing(2);
    // The trailing stretch keeps the groups at the left; AddGroup inserts before it at count()
    // minus 1.
    GroupsLayout->addStretch(1);
}

TRibbonGroup* TRibbonPage::AddGroup(const QString& caption) {
    auto* group = MakeChild<TRibbonGroup>(this, caption);
    GroupsLayout->insertWidget(GroupsLayout->count() - 1, group);
    Groups.push_back(group);
    return group;
}

void TRibbonPage::FitGroups(int width) {
    const QMargins margins = GroupsLayout->contentsMargins();
    const int spacing = GroupsLayout->spacing();
    int needed = margins.left() + margins.right();
    for (TRibbonGroup* group : Groups) {
        // The picture is refreshed on each fit because controls may have been added after the
        // group was made.
        group->UpdateDropDownPicture();
        // Each group adds its expanded width plus one spacing to the margins' sum.
        needed += group->ExpandedWidth() + spacing;
    }
    // The rightmost groups give way first.
    std::vector<bool> collapse(Groups.size(), false);
    // Starting from the last group, each collapse saves the group's expanded width minus its
    // collapsed width until the total fits. With width 600 and 700 needed, a saving of 80 leaves
    // 620 and a next saving of 50 leaves 570, so two groups collapse. When even all collapsed
    // groups do not fit, every group stays collapsed; groups that are not marked are expanded
    // again.
    for (std::size_t i = Groups.size(); i-- > 0 && needed > width;) {
        needed -= Groups[i]->ExpandedWidth() - Groups[i]->CollapsedWidth();
        collapse[i] = true;
    }
    for (std::size_t i = 0; i < Groups.size(); ++i) {
        Groups[i]->SetCollapsed(collapse[i]);
    }
}

void TRibbonPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitGroups(width());
}

void TRibbonPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The groups are fitted when the page is shown as well, since its width at first show may have
    // come without a resize to this page.
    FitGroups(width());
}

} // namespace mosaro
