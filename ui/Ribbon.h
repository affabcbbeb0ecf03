#pragma once

#include <QFrame>
#include <QString>
#include <QToolButton>
#include <vector>

class QAction;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QTabWidget;

namespace mosaro {

// A button of a ribbon group that runs an action under a caption of its own (the ribbon says
// "Open Project" where the menu says "Open Project..."). It follows the action's enablement
// and status tip; a large button has its picture above the caption, a small one beside it.
class TRibbonButton : public QToolButton {
    Q_OBJECT
public:
    TRibbonButton(QAction* action, const QString& caption, bool large, QWidget* parent = nullptr);

    QAction* Action() const { return BoundAction; }
    // For a checkable action: the button shows its state and sets it when pressed or toggled,
    // a screen reader's toggle included.
    void FollowCheckedState();

private:
    void FollowAction();

    QAction* BoundAction;
    QMetaObject::Connection Trigger;
};

// A labelled group of controls on a ribbon page: the controls side by side, the caption
// centred below them and a thin line at the right. When the page is too narrow for it, the
// group collapses into one drop-down button under its caption, which shows the controls in a
// popup below it. A screen reader hears the group as a grouping named by its caption.
class TRibbonGroup : public QFrame {
    Q_OBJECT
public:
    explicit TRibbonGroup(const QString& caption, QWidget* parent = nullptr);

    const QString& Caption() const { return CaptionText; }
    // The controls' row; whatever is put there shows in the group or, collapsed, in its popup.
    QHBoxLayout* Content() const { return ContentLayout; }
    QLabel* CaptionLabel() const { return CaptionWidget; }
    void AddWidget(QWidget* widget);
    // A vertical line between parts of the group.
    void AddSeparator();

    bool Collapsed() const { return IsCollapsed; }
    void SetCollapsed(bool collapsed);
    // The width the group takes on its page, with its controls or collapsed.
    int ExpandedWidth() const;
    int CollapsedWidth() const;
    QToolButton* DropDownButton() const { return DropDown; }
    // The popup that holds the controls while the group is collapsed.
    QFrame* DropDownPopup() const { return Popup; }
    void ShowDropDown();
    // The drop-down button shows the picture of the group's first control that has one.
    void UpdateDropDownPicture();

    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int ChromeWidth() const;

    QString CaptionText;
    QHBoxLayout* OuterLayout;
    QVBoxLayout* Column;
    QWidget* Body;
    QHBoxLayout* ContentLayout;
    QLabel* CaptionWidget;
    QFrame* Line;
    QToolButton* DropDown;
    QFrame* Popup;
    bool IsCollapsed = false;
};

// The page of a ribbon: groups from the left, the rest of the width empty. Groups that do not
// fit the page's width collapse, the rightmost first; they open up again when there is room.
class TRibbonPage : public QWidget {
    Q_OBJECT
public:
    explicit TRibbonPage(QWidget* parent = nullptr);
    TRibbonGroup* AddGroup(const QString& caption);
    // Collapses and expands the groups for this width.
    void FitGroups(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QHBoxLayout* GroupsLayout;
    std::vector<TRibbonGroup*> Groups;
};

} // namespace mosaro
