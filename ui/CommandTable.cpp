/*
 * Keeps the main window's commands as one static table, and turns each row into a QAction owned by
 * the window. MakeCommands has to run first: it stores each action into TMainActions through the
 * row's member pointer, and CommandRow lookups, AddCommandButton and EnableCommands later read the
 * actions back through that pointer. Captions, hints and button captions stay untranslated in the
 * table and are translated in the window's context when used. Each trigger runs its handler inside
 * Guarded. EnableCommands maps a TCommandState through each row's Enabled rule.
 */
#include "ui/CommandTable.h"

#include "base/MosaroError.h"
#include "ui/ErrorDisplay.h"
#include "ui/MosaroMain.h"
#include "ui/QtChild.h"
#include "ui/Ribbon.h"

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

// The row order is the order in which the actions are made and added to the window. CommandRow
// returns the first row that names an action, and MakeCommands would overwrite the pointer of a
// repeated one. A row without Run (Thumbnails, Page Preview) gets no trigger handler. A row
// without Enabled stays Always and is never touched by EnableCommands. Designated initialisers
// must follow the member order of TCommandRow. QT_TRANSLATE_NOOP only marks the strings for
// extraction; translation happens in WindowText.
const std::array Commands{
    TCommandRow{.Action = &TMainActions::actNew,
                .Name = "actNew",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "New Project"),
                .Hint = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Create new project"),
                .Shortcut = Qt::CTRL | Qt::Key_N,
                .Icon = I::NewProject,
                .Enabled = E::WhenIdle,
                .Run = &M::actNewExecute,
                .Button = "btnNew"},
    TCommandRow{.Action = &TMainActions::actOpen,
                .Name = "actOpen",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Open Project..."),
                .Hint = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Open existing project"),
                .Shortcut = Qt::CTRL | Qt::Key_O,
                .Icon = I::OpenProject,
                .Enabled = E::WhenIdle,
                .Run = &M::actOpenExecute,
                .Button = "btnOpen",
                .ButtonCaption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Open Project")},
    TCommandRow{.Action = &TMainActions::actSave,
                .Name = "actSave",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Save"),
                .Hint = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Save the project to the file"),
                .Shortcut = Qt::CTRL | Qt::Key_S,
                .Icon = I::SaveProject,
                .Enabled = E::WhenIdle,
                .Run = &M::actSaveExecute,
                .Button = "btnSave",
                .ButtonCaption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Save Project")},
    TCommandRow{.Action = &TMainActions::actSaveAs,
                .Name = "actSaveAs",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Save Project As..."),
                .Hint = QT_TRANSLATE_NOOP("mosaro::TMosaroMain",
                                          "Save the project with the different name"),
                .Shortcut = Qt::CTRL | Qt::ALT | Qt::Key_S,
                .Icon = I::SaveProjectAs,
                .Enabled = E::WhenIdle,
                .Run = &M::actSaveAsExecute},
    TCommandRow{.Action = &TMainActions::actPrintSetup,
                .Name = "actPrintSetup",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Printer Setup"),
                .Hint = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Configure printer"),
                .Icon = I::PrintSetup,
                .Run = &M::actPrintSetupExecute},
    TCommandRow{.Action = &TMainActions::actPrint,
                .Name = "actPrint",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Print..."),
                .Hint = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Print the images list"),
                .Shortcut = Qt::CTRL | Qt::Key_P,
                .Icon = I::Print,
                .Run = &M::actPrintExecute},
    TCommandRow{.Action = &TMainActions::actExit,
                .Name = "actExit",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Close Mosaro"),
                .Hint = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Close Mosaro"),
                .Shortcut = Qt::ALT | Qt::Key_X,
                .Icon = I::Exit,
                .Run = &M::actExitExecute},
    TCommandRow{.Action = &TMainActions::actOptions,
                .Name = "actOptions",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Options"),
                .Shortcut = Qt::CTRL | Qt::ALT | Qt::Key_O,
                .Icon = I::Options,
                .Run = &M::actOptionsExecute},
    TCommandRow{.Action = &TMainActions::actRun,
                .Name = "actRun",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Run"),
                .Shortcut = Qt::CTRL | Qt::Key_F9,
                .Icon = I::MakePdf,
                .Enabled = E::WhenIdleWithImages,
                .Run = &M::actRunExecute,
                .Button = "btnRun",
                .ButtonCaption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Make PDF")},
    TCommandRow{.Action = &TMainActions::actMoveUp,
                .Name = "actMoveUp",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Move Image Up"),
                .Shortcut = Qt::CTRL | Qt::Key_Up,
                .Icon = I::MoveUp,
                .Enabled = E::CanMoveUp,
                .Run = &M::actMoveUpExecute,
                .Button = "btnMoveUp",
                .ButtonCaption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Move Up")},
    TCommandRow{.Action = &TMainActions::actMoveDown,
                .Name = "actMoveDown",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Move Image Down"),
                .Shortcut = Qt::CTRL | Qt::Key_Down,
                .Icon = I::MoveDown,
                .Enabled = E::CanMoveDown,
                .Run = &M::actMoveDownExecute,
                .Button = "btnMoveDown",
                .ButtonCaption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Move Down")},
    TCommandRow{.Action = &TMainActions::actRemove,
                .Name = "actRemove",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Remove Image"),
                .Hint =
                    QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Remove the image from the project"),
                .Shortcut = Qt::CTRL | Qt::ALT | Qt::Key_R,
                .Icon = I::Remove,
                .Enabled = E::WithSelection,
                .Run = &M::actRemoveExecute,
                .Button = "btnRemove",
                .ButtonCaption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Remove")},
    TCommandRow{.Action = &TMainActions::actClear,
                .Name = "actClear",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Clear Images List"),
                .Hint = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Clear images list"),
                .Shortcut = Qt::CTRL | Qt::ALT | Qt::Key_C,
                .Icon = I::ClearList,
                .Run = &M::actClearExecute,
                .Button = "btnClear",
                .ButtonCaption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Clear List")},
    TCommandRow{.Action = &TMainActions::actInsertImage,
                .Name = "actInsertImage",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Insert Image"),
                .Hint = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Add an image to the project"),
                .Shortcut = Qt::CTRL | Qt::ALT | Qt::Key_I,
                .Icon = I::AddPicture,
                .Run = &M::actInsertImageExecute,
                .Button = "btnAddImage",
                .ButtonCaption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Add Picture")},
    TCommandRow{.Action = &TMainActions::actInsertFolder,
                .Name = "actInsertFolder",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Insert Folder"),
                .Hint = QT_TRANSLATE_NOOP("mosaro::TMosaroMain",
                                          "Add images from the folder to the project"),
                .Shortcut = Qt::CTRL | Qt::ALT | Qt::Key_F,
                .Icon = I::AddFolder,
                .Run = &M::actInsertFolderExecute,
                .Button = "btnAddFolder",
                .ButtonCaption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Add Folder")},
    TCommandRow{.Action = &TMainActions::actPreviewImage,
                .Name = "actPreviewImage",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Preview Image"),
                .Icon = I::Preview,
                .Enabled = E::WithSelection,
                .Run = &M::actPreviewImageExecute},
    // Beside the commands of the list: stops a running conversion (Esc does the same).
    TCommandRow{.Action = &TMainActions::actStop,
                .Name = "actStop",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Stop"),
                .Hint = QT_TRANSLATE_NOOP("mosaro::TMosaroMain",
                                          "Stop the conversion after the current image"),
                .Shortcut = QKeyCombination(Qt::Key_Escape),
                .Icon = I::Stop,
                .Enabled = E::WhileRunning,
                .Run = &M::actStopExecute,
                .Button = "btnStop",
                .ButtonCaption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Stop")},
    // Rearranging the whole list at once.
    TCommandRow{.Action = &TMainActions::actSortByName,
                .Name = "actSortByName",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Sort by Name"),
                .Hint =
                    QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Sort the images by their file names"),
                .Icon = I::SortByName,
                .Run = &M::actSortByNameExecute,
                .Button = "btnSortByName"},
    TCommandRow{.Action = &TMainActions::actSortByDate,
                .Name = "actSortByDate",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Sort by Date Taken"),
                .Hint = QT_TRANSLATE_NOOP("mosaro::TMosaroMain",
                                          "Sort the images by the date the photos were taken"),
                .Icon = I::SortByDate,
                .Run = &M::actSortByDateExecute,
                .Button = "btnSortByDate"},
    TCommandRow{
        .Action = &TMainActions::actReverseOrder,
        .Name = "actReverseOrder",
        .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Reverse Order"),
        .Hint = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Put the images in the opposite order"),
        .Icon = I::ReverseOrder,
        .Run = &M::actReverseOrderExecute,
        .Button = "btnReverseOrder"},
    // The list shown as thumbnails instead of its two columns.
    TCommandRow{.Action = &TMainActions::actThumbnails,
                .Name = "actThumbnails",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Thumbnails"),
                .Hint = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Show the images as thumbnails"),
                .Icon = I::Thumbnails,
                .Checkable = true,
                .Button = "btnThumbnails"},
    // The page of the selected image beside the list.
    TCommandRow{.Action = &TMainActions::actPagePreview,
                .Name = "actPagePreview",
                .Caption = QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Page Preview"),
                .Hint = QT_TRANSLATE_NOOP("mosaro::TMosaroMain",
                                          "Show the page of the selected image beside the list"),
                .Icon = I::Portrait,
                .Checkable = true,
                .Button = "btnPagePreview"},
};

// A null text, from a row without Hint or ButtonCaption, gives an empty string instead of reaching
// translate. For example, Options has no Hint, so its status tip is empty.
QString WindowText(const char* text) {
    return text == nullptr ? QString() : QCoreApplication::translate(WindowContext, text);
}

// Example: WhenIdleWithImages with Running false and HasImages true gives true; with an empty list
// it gives false. WithSelection ignores Running, so Remove stays enabled during a conversion when
// an entry is selected.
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
    case TCommandEnabled::CanMoveUp:
        return state.CanMoveUp;
    case TCommandEnabled::CanMoveDown:
        return state.CanMoveDown;
    case TCommandEnabled::WhileRunning:
        return state.Running;
    }
    // Reached only by a value outside the listed enumerators, which then counts as enabled.
    return true;
}

} // namespace

// The span views the static array, so it stays valid for the whole run of the program.
std::span<const TCommandRow> CommandRows() {
    return Commands;
}

// Does a linear search over the rows, comparing member pointers.
const TCommandRow& CommandRow(QAction* TMainActions::*action) {
    for (const TCommandRow& row : Commands) {
        if (row.Action == action) {
            return row;
        }
    }
    // Thrown for a member of TMainActions that no row names.
    throw EMosaroError("No command row for this action");
}

// A default-constructed QKeyCombination gives an empty sequence, so a command without a shortcut
// yields an empty string. NativeText uses the platform's own modifier names.
QString ShortcutText(const TCommandRow& row) {
    return QKeySequence(row.Shortcut).toString(QKeySequence::NativeText);
}

// Example: actRun has ButtonCaption "Make PDF", so its button reads the translation of "Make PDF".
// actSortByName has none, so its button falls back to the caption "Sort by Name".
QString ButtonCaption(const TCommandRow& row) {
    return WindowText(row.ButtonCaption != nullptr ? row.ButtonCaption : row.Caption);
}

// Reads the action that MakeCommands stored, so it has to run after MakeCommands. It throws
// through CommandRow for a member that has no row.
TRibbonButton* AddCommandButton(QObject* owner, const TMainActions& actions,
                                QAction* TMainActions::*command, bool large) {
    const TCommandRow& row = CommandRow(command);
    auto* button = MakeChild<TRibbonButton>(owner, actions.*command, ButtonCaption(row), large);
    button->setObjectName(QString::fromLatin1(row.Button));
    return button;
}

// Each action is a child of the window, so the window owns it and deletes it with itself.
void MakeCommands(TMosaroMain& window, TMainActions& actions) {
    for (const TCommandRow& row : Commands) {
        auto* action = MakeChild<QAction>(&window, WindowText(row.Caption));
        action->setObjectName(QString::fromLatin1(row.Name));
        action->setStatusTip(WindowText(row.Hint));
        action->setIcon(RibbonIcon(row.Icon));
        action->setCheckable(row.Checkable);
        // A default shortcut gives an empty sequence, which binds no key.
        action->setShortcut(QKeySequence(row.Shortcut));
        // The shortcut fires while any widget of this window has focus, even when no button or
        // menu shows the action.
        action->setShortcutContext(Qt::WindowShortcut);
        if (row.Run != nullptr) {
            // The member-function pointer is captured by value. The window is captured by
            // reference and is also the connection's context, so the connection goes away with the
            // window.
            QObject::connect(action, &QAction::triggered, &window, [&window, run = row.Run] {
                // Guarded runs the handler and shows over the window any error it raises, so the
                // error does not escape the slot.
                Guarded(&window, [&] { (window.*run)(); });
            });
        }
        // Adding the action to the window is what makes its shortcut work without any menu or
        // button.
        window.addAction(action);
        // Stores the action through the row's member pointer; later lookups through TMainActions
        // depend on this.
        actions.*row.Action = action;
    }
}

// Example: with Running true and nothing selected, New, Open, Save, Save As and Run are disabled
// and Stop is enabled. Remove and Preview Image follow only HasSelection.
void EnableCommands(const TMainActions& actions, const TCommandState& state) {
    for (const TCommandRow& row : Commands) {
        // The others are never disabled; leaving them alone keeps a widget's own choice.
        if (row.Enabled != TCommandEnabled::Always) {
            (actions.*row.Action)->setEnabled(EnabledIn(row.Enabled, state));
        }
    }
}

} // namespace mosaro
