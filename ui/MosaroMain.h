#pragma once

#include "core/MosaroSettings.h"
#include "ui/ListCommands.h"
#include "ui/MainActions.h"
#include "ui/ProjectCommands.h"

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QBoxLayout;
class QLabel;
class QMenu;
class QPrinter;
class QProgressBar;
class QTabWidget;
class QToolButton;

namespace mosaro {

class TFilesListView;
class TListArea;
class THelpWindow;
class TMosaroStatusBar;
class TImageList;
class TImageListModel;
class TJobPresenter;
class THomePage;
class TOptionsPage;
class TPagePreview;
class TRichHintController;
class TRunPage;

// Mosaro's main window: the ribbon with its pages Home, Options and Make PDF, the image list,
// and the status bar with the hint, the link and the progress of a conversion. The window
// owns the commands (its actions), made from the command table with their enablement, and
// hands them on: list and project-file commands, the pages, the list model and the job's
// presentation are units of their own. Controls and actions carry their names as object names
// (edtLeftMargin, actRun ...).
class TMosaroMain : public QMainWindow {
    Q_OBJECT
public:
    using TOpener = std::function<void(const std::string& path)>;

    // Reads the settings file of the user (GetSettingsFileName) into the controls.
    explicit TMosaroMain(QWidget* parent = nullptr);
    ~TMosaroMain() override;

    // What "mosaro FILES..." starts with, the file system's names: a project file (.list) is
    // opened as the project, images and folders are added to the list.
    void OpenPaths(const std::vector<std::string>& paths);
    // The same for paths given as text (PathBytes finds their names).
    void OpenPaths(const QStringList& paths);
    // The same, once the window is shown: an error reading them stands over the window.
    void OpenPathsWhenShown(std::vector<std::string> paths);
    void OpenPathsWhenShown(const QStringList& paths);

    bool Running() const;
    const TImageList& Images() const;
    TImageListModel* Model() const { return ListModel; }
    TFilesListView* FilesList() const { return FilesListView; }
    TListArea* List() const { return ListArea; }
    // The page of the selected image beside the list, and the command that shows or hides it.
    TPagePreview* PagePreview() const { return Preview; }
    QAction* PagePreviewAction() const { return Actions.actPagePreview; }
    QProgressBar* ProgressBar() const;
    QLabel* StatusHint() const;
    TMosaroStatusBar* Status() const { return StatusBar; }
    // The help window, once "Mosaro home" has opened it.
    THelpWindow* HelpWindow() const { return Help; }
    QTabWidget* Ribbon() const { return RibbonTabs; }
    QMenu* StartMenu() const { return ApplicationMenu; }
    const TRichHintController& RichHints() const { return *Hints; }
    // The printer the list prints on; Printer Setup changes its page set-up for the next print.
    QPrinter& ListPrinter() { return Projects->Printer(); }

    // How images (Preview Image), results (OpenResult) and the home link are handed to the
    // desktop; the default starts the desktop's opener. An opener that cannot hand the file
    // on throws EMosaroError, so the window can say so.
    void SetOpener(TOpener opener) { Opener = std::move(opener); }
    // How a result is shown in the file manager (the status bar's link after a job); the
    // default asks the file manager to show the file selected, else opens its folder.
    void SetFileManager(TOpener show) { FileManager = std::move(show); }

    // Re-evaluates the enablement of the commands; runs whenever the application goes idle.
    void UpdateActions();

    // Command handlers, run by the actions (the command table names them).
    void actNewExecute();
    void actOpenExecute() { Projects->Open(); }
    void actSaveExecute() { Projects->Save(); }
    void actSaveAsExecute() { Projects->SaveAs(); }
    void actPrintSetupExecute() { Projects->PrintSetup(); }
    void actPrintExecute() { Projects->Print(); }
    void actExitExecute();
    void actOptionsExecute();
    void actRunExecute();
    void actStopExecute();
    void actMoveUpExecute() { Lists->MoveUp(); }
    void actMoveDownExecute() { Lists->MoveDown(); }
    void actRemoveExecute() { Lists->Remove(); }
    void actClearExecute() { Lists->Clear(); }
    void actInsertImageExecute() { Lists->InsertImage(); }
    void actInsertFolderExecute() { Lists->InsertFolder(); }
    void actPreviewImageExecute() { Lists->PreviewImage(); }
    void actSortByNameExecute() { Lists->SortByName(); }
    void actSortByDateExecute() { Lists->SortByDate(); }
    void actReverseOrderExecute() { Lists->ReverseOrder(); }

signals:
    // A conversion started from this window has ended (stopped, failed or done).
    void JobFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateRibbon();
    void CreateWorkplace();
    // The list beside the page preview, which follows the selection and the options.
    void CreatePagePreview(QBoxLayout* listArea);
    void ShowSelectedPage();
    void ShowPagePreview(bool shown);
    void CreateStatusBar();
    void CreateContextMenu();

    void FormCreate();
    void FormDestroy();
    void ApplyWindowPlacement();
    // Thumbnails judge files by the options a job would read them with.
    void FollowOptionsInThumbnails();
    // The output fields the options leave unused are disabled on the Make PDF page.
    void FollowOptionsInRunPage();

    void OpenHome();

    std::unique_ptr<TMosaroSettings> Settings;
    TMainActions Actions;
    TImageListModel* ListModel = nullptr;
    TJobPresenter* Job = nullptr;
    TRichHintController* Hints = nullptr;
    std::unique_ptr<TProjectCommands> Projects;
    std::unique_ptr<TListCommands> Lists;
    TOpener Opener;
    TOpener FileManager;
    std::vector<std::string> PathsToOpen;
    bool Destroyed = false;

    QTabWidget* RibbonTabs = nullptr;
    QToolButton* StartButton = nullptr;
    QMenu* ApplicationMenu = nullptr;
    QMenu* ContextMenu = nullptr;
    QLabel* Label1 = nullptr;
    THomePage* PageHome = nullptr;
    TOptionsPage* PageOptions = nullptr;
    TRunPage* PageRun = nullptr;
    TListArea* ListArea = nullptr;
    TFilesListView* FilesListView = nullptr;
    TPagePreview* Preview = nullptr;

    TMosaroStatusBar* StatusBar = nullptr;
    THelpWindow* Help = nullptr;
};

} // namespace mosaro
