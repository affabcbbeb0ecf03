/*
 * Builds the ribbon page "Home" out of five groups, each with its own object name, whose buttons
 * come from AddCommandButton and are bound to a member of TMainActions. Project, Insert and Move
 * and remove add their buttons straight to the group's content and pass true as the last argument.
 * Sort and View pass false and stack their buttons in a vertical layout that has no spacing and
 * ends in a stretch. The two View buttons also take their action's text as accessible name and
 * follow its checked state.
 */
#include "ui/HomePage.h"

#include "ui/CommandTable.h"
#include "ui/MainActions.h"
#include "ui/QtChild.h"

#include <QAction>
#include <QVBoxLayout>

namespace mosaro {

THomePage::THomePage(const TMainActions& actions, QWidget* parent) : TRibbonPage(parent) {
    using A = TMainActions;
    setObjectName(QStringLiteral("PageHome"));
    setStatusTip(tr("Prepare conversion"));

    TRibbonGroup* project = AddGroup(tr("Project"));
    project->setObjectName(QStringLiteral("ToolBarProject"));
    AddCommandButton(project->Content(), actions, &A::actNew, true);
    AddCommandButton(project->Content(), actions, &A::actOpen, true);
    AddCommandButton(project->Content(), actions, &A::actSave, true);

    TRibbonGroup* insert = AddGroup(tr("Insert"));
    insert->setObjectName(QStringLiteral("ToolBarInsert"));
    AddCommandButton(insert->Content(), actions, &A::actInsertImage, true);
    AddCommandButton(insert->Content(), actions, &A::actInsertFolder, true);

    TRibbonGroup* arrange = AddGroup(tr("Move and remove"));
    arrange->setObjectName(QStringLiteral("ToolBarArrange"));
    AddCommandButton(arrange->Content(), actions, &A::actMoveUp, true);
    AddCommandButton(arrange->Content(), actions, &A::actMoveDown, true);
    // The separator puts the two moves apart from the two commands that delete entries.
    arrange->AddSeparator();
    AddCommandButton(arrange->Content(), actions, &A::actClear, true);
    AddCommandButton(arrange->Content(), actions, &A::actRemove, true);

    // Rearranging the whole list: three small buttons one above the other.
    TRibbonGroup* order = AddGroup(tr("Sort"));
    order->setObjectName(QStringLiteral("ToolBarOrder"));
    // The column layout is set on the group's content, so the small buttons stack instead of lying
    // side by side.
    auto* orderColumn = MakeChild<QVBoxLayout>(order->Content());
    orderColumn->setSpacing(0);
    for (const auto command : {&A::actSortByName, &A::actSortByDate, &A::actReverseOrder}) {
        AddCommandButton(orderColumn, actions, command, false);
    }
    // The stretch takes up the spare height, so the buttons stay at the top of the group.
    orderColumn->addStretch(1);

    // How the list is shown (as thumbnails or in columns) and whether the page preview is
    // beside it: two switches, each showing its state.
    TRibbonGroup* view = AddGroup(tr("View"));
    view->setObjectName(QStringLiteral("ToolBarView"));
    auto* viewColumn = MakeChild<QVBoxLayout>(view->Content());
    viewColumn->setSpacing(0);
    for (const auto command : {&A::actThumbnails, &A::actPagePreview}) {
        TRibbonButton* button = AddCommandButton(viewColumn, actions, command, false);
        // command is a pointer to a member of TMainActions, so (actions.*command) is the action
        // itself and its text names the button for screen readers.
        button->setAccessibleName((actions.*command)->text());
        button->FollowCheckedState();
    }
    viewColumn->addStretch(1);
}

} // namespace mosaro
