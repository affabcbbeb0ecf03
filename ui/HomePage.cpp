#include "ui/HomePage.h"

#include "ui/MainActions.h"
#include "ui/QtChild.h"

#include <QAction>
#include <QVBoxLayout>
#include <utility>

namespace mosaro {

namespace {

TRibbonButton* AddButton(TRibbonGroup* group, const char* name, QAction* action,
                         const QString& caption) {
    auto* button = MakeChild<TRibbonButton>(group->Content(), action, caption, true);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

THomePage::THomePage(const TMainActions& actions, QWidget* parent) : TRibbonPage(parent) {
    setObjectName(QStringLiteral("PageHome"));
    setStatusTip(tr("Prepare conversion"));

    TRibbonGroup* project = AddGroup(tr("Project"));
    project->setObjectName(QStringLiteral("ToolBarProject"));
    AddButton(project, "btnNew", actions.actNew, actions.actNew->text());
    AddButton(project, "btnOpen", actions.actOpen, tr("Open Project"));
    AddButton(project, "btnSave", actions.actSave, tr("Save Project"));

    TRibbonGroup* insert = AddGroup(tr("Insert"));
    insert->setObjectName(QStringLiteral("ToolBarInsert"));
    AddButton(insert, "btnAddImage", actions.actInsertImage, tr("Add Picture"));
    AddButton(insert, "btnAddFolder", actions.actInsertFolder, tr("Add Folder"));

    TRibbonGroup* arrange = AddGroup(tr("Arrange images"));
    arrange->setObjectName(QStringLiteral("ToolBarArrange"));
    AddButton(arrange, "btnMoveUp", actions.actMoveUp, tr("Move Up"));
    AddButton(arrange, "btnMoveDown", actions.actMoveDown, tr("Move Down"));
    arrange->AddSeparator();
    AddButton(arrange, "btnClear", actions.actClear, tr("Clear List"));
    AddButton(arrange, "btnRemove", actions.actRemove, tr("Remove"));

    // Rearranging the whole list: three small buttons one above the other.
    TRibbonGroup* order = AddGroup(tr("Arrange"));
    order->setObjectName(QStringLiteral("ToolBarOrder"));
    auto* orderColumn = MakeChild<QVBoxLayout>(order->Content());
    orderColumn->setSpacing(0);
    for (auto [name, action] : {std::pair{"btnSortByName", actions.actSortByName},
                                std::pair{"btnSortByDate", actions.actSortByDate},
                                std::pair{"btnReverseOrder", actions.actReverseOrder}}) {
        auto* button = MakeChild<TRibbonButton>(orderColumn, action, action->text(), false);
        button->setObjectName(QString::fromLatin1(name));
    }
    orderColumn->addStretch(1);

    // How the list is shown (as thumbnails or in columns) and whether the page preview is
    // beside it: two switches, each showing its state.
    TRibbonGroup* view = AddGroup(tr("View"));
    view->setObjectName(QStringLiteral("ToolBarView"));
    auto* viewColumn = MakeChild<QVBoxLayout>(view->Content());
    viewColumn->setSpacing(0);
    for (auto [name, action] : {std::pair{"btnThumbnails", actions.actThumbnails},
                                std::pair{"btnPagePreview", actions.actPagePreview}}) {
        auto* button = MakeChild<TRibbonButton>(viewColumn, action, action->text(), false);
        button->setObjectName(QString::fromLatin1(name));
        button->setAccessibleName(action->text());
        button->FollowCheckedState();
    }
    viewColumn->addStretch(1);
}

} // namespace mosaro
