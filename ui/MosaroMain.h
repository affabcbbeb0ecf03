#pragma once

#include "core/ImageList.h"
#include "core/MosaroSettings.h"
#include "ui/ConversionRunner.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QProgressBar;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace mosaro {

class TFilesListView;
class TImageListModel;
class TRibbonGroup;
class TRibbonPage;
class TRichHintController;

// Mosaro's main window: the ribbon with its pages Home, Options and Make PDF, the image list,
// and the status bar with the hint, the link and the progress of a conversion. Every option
// control stores its option at once; "Make PDF" runs the conversion on a worker thread.
// Controls and actions carry their names as object names (edtLeftMargin, actRun ...).
class TMosaroMain : public QMainWindow {
    Q_OBJECT
public:
    using TOpener = std::function<void(const std::string& path)>;

    // Reads the settings file of the user (GetSettingsFileName) into the controls.
    explicit TMosaroMain(QWidget* parent = nullptr);
    ~TMosaroMain() override;

    // What "mosaro FILES..." starts with: a project file (.list) is opened as the project,
    // images and folders are added to the list.
    void OpenPaths(const QStringList& paths);

    bool Running() const;
    TImageList& Images() { return ImageList; }
    TImageListModel* Model() const { return ListModel; }
    TFilesListView* FilesList() const { return FilesListView; }
    QProgressBar* ProgressBar() const { return Progress; }
    QLabel* StatusHint() const { return StatusPanel0; }
    QTabWidget* Ribbon() const { return RibbonTabs; }
    QMenu* StartMenu() const { return ApplicationMenu; }
    const TRichHintController& RichHints() const { return *Hints; }
    // The printer the list prints on; Printer Setup changes its page set-up for the next print.
    QPrinter& ListPrinter();

    // How images (Preview Image), results (OpenResult) and the home link are handed to the
    // desktop; the default starts the desktop's opener.
    void SetOpener(TOpener opener) { Opener = std::move(opener); }

    // Re-evaluates the enablement of the commands; runs whenever the application goes idle.
    void UpdateActions();

    // Command handlers, also reachable through the actions.
    void actNewExecute();
    void actOpenExecute();
    void actSaveExecute();
    void actSaveAsExecute();
    void actPrintSetupExecute();
    void actPrintExecute();
    void actExitExecute();
    void actOptionsExecute();
    void actRunExecute();
    void actStopExecute();
    void actMoveUpExecute();
    void actMoveDownExecute();
    void actRemoveExecute();
    void actClearExecute();
    void actInsertImageExecute();
    void actInsertFolderExecute();
    void actPreviewImageExecute();
    void actSortByNameExecute();
    void actSortByDateExecute();
    void actReverseOrderExecute();

signals:
    // A conversion started from this window has ended (stopped, failed or done).
    void JobFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateActions();
    QAction* MakeAction(const char* name, const QString& caption, const QString& hint,
                        const QKeySequence& shortcut, void (TMosaroMain::*handler)());
    void CreateRibbon();
    void CreateHomePage(TRibbonPage* page);
    void CreateOptionsPage(TRibbonPage* page);
    void CreateRunPage(TRibbonPage* page);
    void CreateApplicationMenu();
    void CreateWorkplace();
    void CreateStatusBar();
    void CreateContextMenu();

    void FormCreate();
    void FormDestroy();
    void ApplyWindowPlacement();

    // Option handlers: each stores its option at once.
    void edtLeftMarginChange(int value);
    void edtRightMarginChange(int value);
    void edtTopMarginChange(int value);
    void edtBottomMarginChange(int value);
    void edtSeparateImagesClick(bool ticked);
    void edtSameFolderClick(bool ticked);
    void edtStretchClick(bool ticked);
    void edtAutoRotateClick(bool ticked);
    void TrackBarQualityChange(int position);
    void btnPortaitClick(bool down);
    void btnLandscapeClick(bool down);
    void edtOutputFolderChange(const QString& text);
    void cmbPaperSizeChange(int index);
    void BrowseOutputFolder();

    // Runs a change of the whole list's order and keeps the selected entry selected.
    template <class TChange>
    void Rearrange(TChange change);
    void JobEnded(const TConversionOutcome& outcome);
    void ShowJobNotices(const TConversionResult& result);
    void Timer1Timer();
    void OpenHome();

    // Runs a handler; an error it raises is shown in the "Mosaro" box and the window goes on.
    template <class THandler>
    void Guarded(THandler handler);

    std::unique_ptr<TMosaroSettings> Settings;
    TImageList ImageList;
    TImageListModel* ListModel = nullptr;
    TConversionRunner* Runner = nullptr;
    TRichHintController* Hints = nullptr;
    std::unique_ptr<QPrinter> Printer;
    QTimer Timer1;
    TOpener Opener;
    bool Destroyed = false;

    QTabWidget* RibbonTabs = nullptr;
    QToolButton* StartButton = nullptr;
    QMenu* ApplicationMenu = nullptr;
    QMenu* ContextMenu = nullptr;
    QLabel* Label1 = nullptr;
    TRibbonPage* PageHome = nullptr;
    TRibbonPage* PageOptions = nullptr;
    TRibbonPage* PageRun = nullptr;
    TFilesListView* FilesListView = nullptr;

    QSpinBox* edtLeftMargin = nullptr;
    QSpinBox* edtRightMargin = nullptr;
    QSpinBox* edtTopMargin = nullptr;
    QSpinBox* edtBottomMargin = nullptr;
    QCheckBox* edtSeparateImages = nullptr;
    QCheckBox* edtSameFolder = nullptr;
    QSlider* TrackBarQuality = nullptr;
    QCheckBox* edtStretch = nullptr;
    QCheckBox* edtAutoRotate = nullptr;
    QToolButton* btnPortait = nullptr;
    QToolButton* btnLandscape = nullptr;
    QComboBox* cmbPaperSize = nullptr;
    QLineEdit* edtOutputFolder = nullptr;
    QLineEdit* edtFileName = nullptr;

    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QProgressBar* Progress = nullptr;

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
};

} // namespace mosaro
