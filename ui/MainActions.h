#pragma once

class QAction;

namespace mosaro {

// The main window's commands, made from the command table (ui/CommandTable) and owned by the
// window; the ribbon pages, the menus and the shortcuts all run these. Each action carries its
// design name as object name.
struct TMainActions {
    QAction* actNew = nullptr;
    QAction* actOpen = nullptr;
    QAction* actSave = nullptr;
    QAction* actSaveAs = nullptr;
    QAction* actPrintSetup = nullptr;
    QAction* actPrint = nullptr;
    QAction* actExit = nullptr;
    QAction* actOptions = nullptr;
    QAction* actRun = nullptr;
    QAction* actMoveUp = nullptr;
    QAction* actMoveDown = nullptr;
    QAction* actRemove = nullptr;
    QAction* actClear = nullptr;
    QAction* actInsertImage = nullptr;
    QAction* actInsertFolder = nullptr;
    QAction* actPreviewImage = nullptr;
    QAction* actStop = nullptr;
    QAction* actSortByName = nullptr;
    QAction* actSortByDate = nullptr;
    QAction* actReverseOrder = nullptr;
    // Checkable: the list shown as thumbnails instead of its two columns.
    QAction* actThumbnails = nullptr;
    QAction* actPagePreview = nullptr;
};

} // namespace mosaro
