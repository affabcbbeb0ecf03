#pragma once

#include <QFrame>
#include <QString>
#include <QToolButton>

class QAction;
class QHBoxLayout;
class QLabel;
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

private:
    void FollowAction();

    QAction* BoundAction;
};

// A labelled group of controls on a ribbon page: the controls side by side, the caption
// centred below them and a thin line at the right.
class TRibbonGroup : public QFrame {
    Q_OBJECT
public:
    explicit TRibbonGroup(const QString& caption, QWidget* parent = nullptr);

    const QString& Caption() const { return CaptionText; }
    QHBoxLayout* Content() const { return ContentLayout; }
    QLabel* CaptionLabel() const { return CaptionWidget; }
    void AddWidget(QWidget* widget);
    // A vertical line between parts of the group.
    void AddSeparator();

private:
    QString CaptionText;
    QHBoxLayout* ContentLayout;
    QLabel* CaptionWidget;
};

// The page of a ribbon: groups from the left, the rest of the width empty.
class TRibbonPage : public QWidget {
    Q_OBJECT
public:
    explicit TRibbonPage(QWidget* parent = nullptr);
    TRibbonGroup* AddGroup(const QString& caption);

private:
    QHBoxLayout* GroupsLayout;
};

} // namespace mosaro
