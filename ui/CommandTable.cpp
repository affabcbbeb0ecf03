#include "ui/CommandTable.h"

#include "base/MosaroError.h"
#include "ui/ErrorDisplay.h"
#include "ui/MosaroMain.h"
#include "ui/QtChild.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <array>

namespace mosaro {

namespace {

// The window's translation context, which the captions and hints have always been in.
constexpr const char* WindowContext = "mosaro::TMosaroMain";

using M = TMosaroMain;
using E = TCommandEnabled;
using I = TRibbonIcon;

constexpr QKeyCombination NoKey{};

const std::array Commands{
    TCommandRow{&TMainActions::actNew, "actNew",
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "New Project"),
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Create new project"),
                Qt::CTRL | Qt::Key_N, I::NewProject, E::WhenIdle, &M::actNewExecute},
    TCommandRow{&TMainActions::actOpen, "actOpen",
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Open Project..."),
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Open existing project"),
                Qt::CTRL | Qt::Key_O, I::OpenProject, E::WhenIdle, &M::actOpenExecute},
    TCommandRow{&TMainActions::actSave, "actSave", QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Save"),
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Save the project to the file"),
                Qt::CTRL | Qt::Key_S, I::SaveProject, E::WhenIdle, &M::actSaveExecute},
    TCommandRow{
        &TMainActions::actSaveAs, "actSaveAs",
        QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Save Project As..."),
        QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Save the project with the different name"),
        Qt::CTRL | Qt::ALT | Qt::Key_S, I::SaveProjectAs, E::WhenIdle, &M::actSaveAsExecute},
    TCommandRow{&TMainActions::actPrintSetup, "actPrintSetup",
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Printer Setup"),
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Configure printer"), NoKey, I::PrintSetup,
                E::Always, &M::actPrintSetupExecute},
    TCommandRow{&TMainActions::actPrint, "actPrint",
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Print..."),
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Print the images list"),
                Qt::CTRL | Qt::Key_P, I::Print, E::Always, &M::actPrintExecute},
    TCommandRow{&TMainActions::actExit, "actExit",
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Close Mosaro"),
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Close Mosaro"), Qt::ALT | Qt::Key_X,
                I::Exit, E::Always, &M::actExitExecute},
    TCommandRow{&TMainActions::actOptions, "actOptions",
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Options"), nullptr,
                Qt::CTRL | Qt::ALT | Qt::Key_O, I::Options, E::Always, &M::actOptionsExecute},
    TCommandRow{&TMainActions::actRun, "actRun", QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Run"),
                nullptr, Qt::CTRL | Qt::Key_F9, I::MakePdf, E::WhenIdleWithImages,
                &M::actRunExecute},
    TCommandRow{&TMainActions::actMoveUp, "actMoveUp",
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Move Image Up"), nullptr, NoKey,
                I::MoveUp, E::Always, &M::actMoveUpExecute},
    TCommandRow{&TMainActions::actMoveDown, "actMoveDown",
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Move Image Down"), nullptr, NoKey,
                I::MoveDown, E::Always, &M::actMoveDownExecute},
    TCommandRow{&TMainActions::actRemove, "actRemove",
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Remove Image"),
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Remove the image from the project"),
                Qt::CTRL | Qt::ALT | Qt::Key_R, I::Remove, E::Always, &M::actRemoveExecute},
    TCommandRow{&TMainActions::actClear, "actClear",
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Clear Images List"),
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Clear images list"),
                Qt::CTRL | Qt::ALT | Qt::Key_C, I::ClearList, E::Always, &M::actClearExecute},
    TCommandRow{&TMainActions::actInsertImage, "actInsertImage",
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Insert Image"),
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Add an image to the project"),
                Qt::CTRL | Qt::ALT | Qt::Key_I, I::AddPicture, E::Always,
                &M::actInsertImageExecute},
    TCommandRow{
        &TMainActions::actInsertFolder, "actInsertFolder",
        QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Insert Folder"),
        QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Add images from the folder to the project"),
        Qt::CTRL | Qt::ALT | Qt::Key_F, I::AddFolder, E::Always, &M::actInsertFolderExecute},
    TCommandRow{&TMainActions::actPreviewImage, "actPreviewImage",
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Preview Image"), nullptr, NoKey,
                I::Preview, E::WithSelection, &M::actPreviewImageExecute},
    // Beside the commands of the list: stops a running conversion (Esc does the same).
    TCommandRow{
        &TMainActions::actStop, "actStop", QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Stop"),
        QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Stop the conversion after the current image"),
        QKeyCombination(Qt::Key_Escape), I::Stop, E::WhileRunning, &M::actStopExecute},
    // Rearranging the whole list at once.
    TCommandRow{&TMainActions::actSortByName, "actSortByName",
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Sort by Name"),
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Sort the images by their file names"),
                NoKey, I::SortByName, E::Always, &M::actSortByNameExecute},
    TCommandRow{&TMainActions::actSortByDate, "actSortByDate",
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Sort by Date Taken"),
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain",
                                  "Sort the images by the date the photos were taken"),
                NoKey, I::SortByDate, E::Always, &M::actSortByDateExecute},
    TCommandRow{&TMainActions::actReverseOrder, "actReverseOrder",
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Reverse Order"),
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Put the images in the opposite order"),
                NoKey, I::ReverseOrder, E::Always, &M::actReverseOrderExecute},
    // The list shown as thumbnails instead of its two columns.
    TCommandRow{&TMainActions::actThumbnails, "actThumbnails",
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Thumbnails"),
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Show the images as thumbnails"), NoKey,
                I::Thumbnails, E::Always, nullptr, true},
    // The page of the selected image beside the list.
    TCommandRow{&TMainActions::actPagePreview, "actPagePreview",
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Page Preview"),
                QT_TRANSLATE_NOOP("mosaro::TMosaroMain",
                                  "Show the page of the selected image beside the list"),
                NoKey, I::Portrait, E::Always, nullptr, true},
};

QString WindowText(const char* text) {
    return text == nullptr ? QString() : QCoreApplication::translate(WindowContext, text);
}

bool EnabledIn(TCommandEnabled enabled, const TCommandState& state) {
    switch (enabled) {
    case TCommandEnabled::Always:
        return true;
    case TCommandEnabled::WhenIdle:
        return !state.Running;
    case TCommandEnabled::WhenIdleWithImages:
        return !state.Running && state.HasImages;
    case TCommandEnabled::WithSelection:
        return state.HasSelection;
    case TCommandEnabled::WhileRunning:
        return state.Running;
    }
    return true;
}

} // namespace

std::span<const TCommandRow> CommandRows() {
    return Commands;
}

const TCommandRow& CommandRow(QAction* TMainActions::*action) {
    for (const TCommandRow& row : Commands) {
        if (row.Action == action) {
            return row;
        }
    }
    throw EMosaroError("No command row for this action");
}

QString ShortcutText(const TCommandRow& row) {
    return QKeySequence(row.Shortcut).toString(QKeySequence::NativeText);
}

void MakeCommands(TMosaroMain& window, TMainActions& actions) {
    for (const TCommandRow& row : Commands) {
        auto* action = MakeChild<QAction>(&window, WindowText(row.Caption));
        action->setObjectName(QString::fromLatin1(row.Name));
        action->setStatusTip(WindowText(row.Hint));
        action->setIcon(RibbonIcon(row.Icon));
        action->setCheckable(row.Checkable);
        action->setShortcut(QKeySequence(row.Shortcut));
        action->setShortcutContext(Qt::WindowShortcut);
        if (row.Run != nullptr) {
            QObject::connect(action, &QAction::triggered, &window, [&window, run = row.Run] {
                Guarded(&window, [&] { (window.*run)(); });
            });
        }
        window.addAction(action);
        actions.*row.Action = action;
    }
}

void EnableCommands(const TMainActions& actions, const TCommandState& state) {
    for (const TCommandRow& row : Commands) {
        // The others are never disabled; leaving them alone keeps a widget's own choice.
        if (row.Enabled != TCommandEnabled::Always) {
            (actions.*row.Action)->setEnabled(EnabledIn(row.Enabled, state));
        }
    }
}

} // namespace mosaro
