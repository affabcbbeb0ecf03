#pragma once

#include "ui/RichHint.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

class QWidget;

namespace mosaro {

// Object names of the window's pieces that carry a rich hint but have no name of their own.
namespace hintnames {
// The application menu's sub-menu "Print"; its item "Print Project List" carries the hint.
inline constexpr QStringView PrintProjectList = u"PrintProjectListMenu";
// The "Close Mosaro" button below the application menu's items.
inline constexpr QStringView CloseMosaroButton = u"btnMenuClose";
// The status bar's link (panel 1) and progress bar (panel 2).
inline constexpr QStringView StatusPanel1 = u"StatusPanel1";
inline constexpr QStringView StatusPanel2 = u"ProgressBar";
} // namespace hintnames

// The text of the status bar's link to the home page.
QString HomeLinkText();

// Title, note and help line of a control's or menu entry's rich hint, by object name: the
// window's controls ("btnNew", "FilesList", "TrackBarQuality", "edtSeparateImages",
// "StartButton" ...), its actions ("actNew", "actOpen", "actSave" ...) and the names above.
// The picture is left empty: it comes from the window. nullopt for a name without a hint.
std::optional<TRichHint> DesignedRichHint(QStringView name);

// Every name DesignedRichHint knows, those whose hint is chosen when shown included.
QStringList DesignedRichHintNames();

// Gives every control and action of the window that carries one of those names its rich hint,
// then makes the start-up copies: "Close Mosaro" takes actExit's hint, btnNew actNew's,
// btnOpen actOpen's, btnSave actSave's, actPrint that of "Print Project List".
//
// A sub-menu found by name stands for its item in the parent menu (QMenu::menuAction()).
// Pictures: an object's "richHintPicture" property (a QIcon) when set, else its own icon
// (button or action), else the window's icon. The list shows btnAddImage's picture, the quality
// slider its group's whole hint, and the option check boxes and fields StartButton's picture, all
// looked up when the hint is shown. Returns the names for which the window has no object.
QStringList InstallDesignedRichHints(TRichHintController& controller, QWidget* window);

} // namespace mosaro
