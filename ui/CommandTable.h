#pragma once

#include "ui/MainActions.h"
#include "ui/RibbonIcons.h"

#include <QKeyCombination>
#include <QString>
#include <span>

class QAction;
class QWidget;

namespace mosaro {

class TMosaroMain;
class TRibbonButton;

// When a command can run; the window re-evaluates it whenever it goes idle.
enum class TCommandEnabled {
    Always,
    WhenIdle,           // no conversion running
    WhenIdleWithImages, // no conversion running and the list not empty
    WithSelection,      // an entry of the list selected
    CanMoveUp,          // entries selected and none of them the first
    CanMoveDown,        // entries selected and none of them the last
    WhileRunning,       // a conversion running
};

// One command of the main window: the action it is made as, with every property that action
// carries. A checkable command shows a state (the list's view, the page preview) instead of
// running a handler; the window follows its toggled signal, which a click and a screen
// reader's toggle both emit.
struct TCommandRow {
    QAction* TMainActions::*Action;
    // The action's object name, which tests, hints and the ribbon find it by.
    const char* Name;
    // Caption and status bar hint; these texts and the button's caption below are translated
    // in the window's context (mosaro::TMosaroMain). The rich hints (ui/HintTexts) take the
    // shortcut from here.
    const char* Caption;
    const char* Hint = nullptr;
    QKeyCombination Shortcut = {};
    TRibbonIcon Icon;
    TCommandEnabled Enabled = TCommandEnabled::Always;
    void (TMosaroMain::*Run)() = nullptr;
    bool Checkable = false;
    // Its button on a ribbon page: object name, and caption when not the command's.
    const char* Button = nullptr;
    const char* ButtonCaption = nullptr;
};

// Every command, in the order the window makes them.
std::span<const TCommandRow> CommandRows();

// The row of an action of TMainActions; raises EMosaroError for one no row names.
const TCommandRow& CommandRow(QAction* TMainActions::*action);

// The command's shortcut as the user's language writes it ("Ctrl+N", "Strg+N"); empty for a
// command without one.
QString ShortcutText(const TCommandRow& row);

// The caption of the command's ribbon button.
QString ButtonCaption(const TCommandRow& row);

// Adds the command's ribbon button, large or small, to the owner (a group's content or a box
// layout in it).
TRibbonButton* AddCommandButton(QObject* owner, const TMainActions& actions,
                                QAction* TMainActions::*command, bool large);

// Makes every command as a child of the window, with its caption, hint, shortcut and icon;
// a command's trigger runs its handler, an error it raises shown over the window.
void MakeCommands(TMosaroMain& window, TMainActions& actions);

// What the enablement of the commands depends on.
struct TCommandState {
    bool Running = false;
    bool HasImages = false;
    bool HasSelection = false;
    bool CanMoveUp = false;
    bool CanMoveDown = false;
};

// Enables or disables every command that depends on the state.
void EnableCommands(const TMainActions& actions, const TCommandState& state);

} // namespace mosaro
