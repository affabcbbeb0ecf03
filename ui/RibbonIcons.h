#pragma once

#include <QIcon>

namespace mosaro {

// The pictures of the ribbon buttons and menu entries. They are drawn by the program itself,
// so the window looks the same on a bare desktop and under any icon theme.
enum class TRibbonIcon {
    NewProject,
    OpenProject,
    SaveProject,
    SaveProjectAs,
    AddPicture,
    AddFolder,
    MoveUp,
    MoveDown,
    ClearList,
    Remove,
    Portrait,
    Landscape,
    MakePdf,
    Stop,
    Print,
    PrintSetup,
    Exit,
    Options,
    Preview,
    Browse,
    SortByName,
    SortByDate,
    ReverseOrder,
    Thumbnails,
    Mosaro,
};

QIcon RibbonIcon(TRibbonIcon which);

} // namespace mosaro
