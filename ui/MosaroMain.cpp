/*
 * Builds the main window and runs its commands. The constructor's order matters: the settings come
 * before the ribbon pages that read them, the actions before the menu and ribbon that show them,
 * the list area before the command objects that take its views, and the status bar before the job
 * presenter that writes to it. Command enablement is recomputed by UpdateActions whenever the
 * event loop goes idle, the selection changes or a job ends. The window's placement, preview width
 * and output folder are written back once, at close or else at destruction, as Destroyed records.
 * Paths given before the window shows are held until it is on screen.
 */
#include "ui/MosaroMain.h"

#include "base/AsciiText.h"
#include "base/MosaroError.h"
#include "core/ConversionOptions.h"
#include "core/ImageList.h"
#include "core/MosaroSettings.h"
#include "core/MosaroUtils.h"
#include "core/OptionCheck.h"
#include "ui/Accessibility.h"
#include "ui/ApplicationMenu.h"
#include "ui/CommandTable.h"
#include "ui/ErrorDisplay.h"
#include "ui/FileManager.h"
#include "ui/FilesListView.h"
#include "ui/FocusFrameStyle.h"
#include "ui/HelpWindow.h"
#include "ui/HintTexts.h"
#include "ui/HomePage.h"
#include "ui/ImageListModel.h"
#include "ui/JobPresenter.h"
#include "ui/ListArea.h"
#include "ui/MosaroStatusBar.h"
#include "ui/OptionsPage.h"
#include "ui/PagePreview.h"
#include "ui/QtChild.h"
#include "ui/Ribbon.h"
#include "ui/RibbonIcons.h"
#include "ui/RichHint.h"
#include "ui/RunPage.h"
#include "ui/ShownPath.h"
#include "ui/ThumbnailStore.h"
#include "ui/WindowPlacement.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <utility>

namespace mosaro {

namespace {

constexpr int DefaultWidth = 820;
constexpr int DefaultHeight = 561;
constexpr int MinimumWidth = 693;
constexpr int MinimumHeight = 265;
constexpr int RibbonHeight = 140;
// The ribbon's pages in order: Home, Options, Make PDF.
constexpr int OptionsPageIndex = 1;

} // namespace

TMosaroMain::TMosaroMain(QWidget* parent)
    : QMainWindow(parent), Opener([](const std::string& path) {
          // A path no desktop program takes is raised as an EMosaroError that names it.
          if (!OpenWithDesktop(path)) {
              throw EMosaroError("No program to open " + path + " was found.");
          }
      }),
      FileManager(ShowInFileManager) {
    setObjectName(QStringLiteral("MosaroMain"));
    InstallAccessibleRoles();
    setWindowIcon(RibbonIcon(TRibbonIcon::Mosaro));
    // The settings folder is made on the way, so the first change can be stored.
    GetSettingsFolder();
    Settings = std::make_unique<TMosaroSettings>(GetSettingsFileName());
    // A file too large to be a settings file is named once; the window then runs on the
    // defaults and never overwrites it.
    Guarded(this, [this] { Settings->RefuseOversizedFile(); });
    ListModel = MakeChild<TImageListModel>(this);

    // The actions exist from here on; the application menu, the ribbon pages and the context menu
    // only add them.
    MakeCommands(*this, Actions);
    ApplicationMenu = MakeApplicationMenu(this, Actions);
    CreateRibbon();
    CreateWorkplace();
    // Made after CreateWorkplace, since both take the list views it creates.
    Projects =
        std::make_unique<TProjectCommands>(this, *ListModel, *FilesListView, *ApplicationMenu);
    Lists = std::make_unique<TListCommands>(this, *ListModel, *ListArea,
                                            [this](const std::string& path) { Opener(path); });
    CreateContextMenu();
    CreateStatusBar();
    // The presenter reaches the desktop through the window's own Opener and FileManager members,
    // called through this.
    Job = MakeChild<TJobPresenter>(
        this, this, StatusBar, [this](const std::string& path) { Opener(path); },
        [this](const std::string& path) { FileManager(path); });
    // A job's end changes Running, so the commands are re-enabled before the window tells its own
    // listeners.
    connect(Job, &TJobPresenter::Finished, this, [this] {
        UpdateActions();
        emit JobFinished();
    });
    FormCreate();

    // The commands' enablement follows the state whenever the application has nothing to do.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TMosaroMain::UpdateActions);
    // The commands on the selection follow it at once, so a key pressed or a command run right
    // after a click finds them enabled as they should be.
    connect(FilesListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMosaroMain::UpdateActions);
    // Once by hand, so the commands are right before the first idle moment.
    UpdateActions();
}

TMosaroMain::~TMosaroMain() {
    // The job is stopped first, so none still runs while the window's members are torn down.
    Job->StopAndWait();
    // closeEvent usually has stored the window's state already; Destroyed stops a second write. A
    // destructor must not throw, so a failing write is dropped.
    if (!Destroyed) {
        try {
            FormDestroy();
        } catch (const std::exception&) {
            // The window is going away; a settings file that cannot be written keeps its values.
        }
    }
}

void TMosaroMain::CreateRibbon() {
    RibbonTabs = MakeChild<QTabWidget>(this);
    RibbonTabs->setObjectName(QStringLiteral("Ribbon"));
    // The ribbon's height is fixed, so resizing the window only changes the workplace below it.
    RibbonTabs->setFixedHeight(RibbonHeight);
    RibbonTabs->setDocumentMode(false);
    RibbonTabs->setUsesScrollButtons(false);

    StartButton = MakeChild<QToolButton>(RibbonTabs);
    StartButton->setObjectName(QStringLiteral("StartButton"));
    StartButton->setText(tr("Mosaro"));
    StartButton->setAccessibleName(tr("Mosaro"));
    StartButton->setIcon(RibbonIcon(TRibbonIcon::Mosaro));
    StartButton->setIconSize(QSize(20, 20));
    StartButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    StartButton->setPopupMode(QToolButton::InstantPopup);
    StartButton->setMenu(ApplicationMenu);
    StartButton->setStyleSheet(QStringLiteral(
        "QToolButton#StartButton { background: #2b63b5; color: white; font-weight: bold;"
        " border: 1px solid #1d4a8c; border-radius: 11px; padding: 2px 10px 2px 4px;"
        " margin: 2px 6px 2px 2px; }"
        "QToolButton#StartButton:hover { background: #3a78d0; }"
        "QToolButton#StartButton:focus { border: 2px solid #ffbf00; }"
        "QToolButton#StartButton::menu-indicator { image: none; width: 0px; }"));
    // The application button sits left of the tabs and the label right of them, both inside the
    // tab widget.
    RibbonTabs->setCornerWidget(StartButton, Qt::TopLeftCorner);

    Label1 = MakeChild<QLabel>(RibbonTabs, tr("Mosaro: pictures to PDF, free"));
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    QPalette palette = Label1->palette();
    // The label takes the palette's highlight colour, so it follows the desktop's theme.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
    Label1->setPalette(palette);
    Label1->setContentsMargins(8, 0, 8, 0);
    RibbonTabs->setCornerWidget(Label1, Qt::TopRightCorner);

    // Each page fits the ribbon's width by collapsing groups that do not.
    PageHome = MakeChild<THomePage>(RibbonTabs, Actions, RibbonTabs);
    RibbonTabs->addTab(PageHome, tr("Home"));
    PageOptions = MakeChild<TOptionsPage>(RibbonTabs, *Settings, RibbonTabs);
    RibbonTabs->addTab(PageOptions, tr("Options"));
    PageRun = MakeChild<TRunPage>(RibbonTabs, *Settings, Actions, RibbonTabs);
    RibbonTabs->addTab(PageRun, tr("Make PDF"));
    RibbonTabs->setCurrentIndex(0);
    // The keyboard meets the application button first, then the tabs, then the page.
    RibbonTabs->tabBar()->setFocusPolicy(Qt::TabFocus);
    RibbonTabs->tabBar()->setStyle(FocusFrameStyle());
    setTabOrder(StartButton, RibbonTabs->tabBar());
}

void TMosaroMain::CreateWorkplace() {
    auto* central = MakeChild<QWidget>(this);
    auto* layout = MakeChild<QVBoxLayout>(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RibbonTabs);

    auto* workplace = MakeChild<QWidget>(central);
    workplace->setObjectName(QStringLiteral("Workplace"));
    // A control without a tip of its own shows this one through the parent walk in event().
    workplace->setStatusTip(tr("Convert JPEG to PDF"));
    workplace->setAutoFillBackground(true);
    QPalette sky = workplace->palette();
    sky.setColor(QPalette::Window, QColor(0xd6, 0xe6, 0xf7));
    workplace->setPalette(sky);
    auto* listArea = MakeChild<QVBoxLayout>(workplace);
    listArea->setContentsMargins(6, 6, 6, 6);
    // The list area goes into the splitter beside the preview (CreatePagePreview).
    ListArea = MakeChild<TListArea>(workplace, ListModel);
    FilesListView = ListArea->Columns();
    FilesListView->setObjectName(QStringLiteral("FilesList"));
    FilesListView->setAccessibleName(tr("Images list"));
    FilesListView->setStatusTip(tr("Images list"));
    FilesListView->header()->setSectionResizeMode(QHeaderView::Interactive);
    FilesListView->setColumnWidth(0, Images().ColumnWidth(0));
    // The setting is written only when it differs, so checking the action at start-up from the
    // stored value writes nothing.
    connect(Actions.actThumbnails, &QAction::toggled, this, [this](bool shown) {
        ListArea->ShowThumbnails(shown);
        Guarded(this, [&] {
            if (Settings->ThumbnailsShown() != shown) {
                Settings->SetThumbnailsShown(shown);
            }
        });
    });
    connect(PageOptions, &TOptionsPage::OptionsChanged, this,
            &TMosaroMain::FollowOptionsInThumbnails);
    // After a reset the name column fits the new names but never narrows below the list's own
    // column width.
    connect(ListModel, &QAbstractItemModel::modelReset, this, [this] {
        FilesListView->resizeColumnToContents(0);
        FilesListView->setColumnWidth(
            0, std::max(FilesListView->columnWidth(0), Images().ColumnWidth(0)));
    });
    CreatePagePreview(listArea);
    layout->addWidget(workplace, 1);
    setCentralWidget(central);
    setAcceptDrops(true);
}

void TMosaroMain::CreatePagePreview(QBoxLayout* listArea) {
    auto* split = MakeChild<QSplitter>(listArea, Qt::Horizontal);
    split->setObjectName(QStringLiteral("ListAndPreview"));
    split->setChildrenCollapsible(false);
    // Adding the list area reparents it from the workplace into the splitter.
    split->addWidget(ListArea);
    Preview = MakeChild<TPagePreview>(split);
    split->addWidget(Preview);
    // Extra width goes to the list; the preview keeps its width as the window grows.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    // A screen reader meets the handle between the two: it says what it divides.
    QSplitterHandle* handle = split->handle(1);
    // Handle 0 stands before the first widget and is never shown, so handle 1 is the one between
    // them.
    handle->setObjectName(QStringLiteral("ListAndPreviewHandle"));
    handle->setAccessibleName(tr("Divider between the list and the page preview"));
    Guarded(this, [this] { Preview->SetPreferredWidth(Settings->PreviewWidth()); });

    // The preview is shown if the setting cannot be read.
    bool shown = true;
    Guarded(this, [&] { shown = Settings->PreviewShown(); });
    // The action is checked before it is connected, so the stored state is not written back at
    // start-up.
    Actions.actPagePreview->setChecked(shown);
    Preview->setVisible(shown);
    // A screen reader's toggle and a click alike.
    connect(Actions.actPagePreview, &QAction::toggled, this, &TMosaroMain::ShowPagePreview);

    connect(FilesListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMosaroMain::ShowSelectedPage);
    // After a reset or a removal the preview is shown again for whatever row is selected then.
    connect(ListModel, &QAbstractItemModel::modelReset, this, &TMosaroMain::ShowSelectedPage);
    connect(ListModel, &QAbstractItemModel::rowsRemoved, this, &TMosaroMain::ShowSelectedPage);
    connect(PageOptions, &TOptionsPage::OptionsChanged, this, [this] {
        Guarded(this, [this] { Preview->SetOptions(ReadConversionOptions(*Settings)); });
    });
    // The preview starts with the options as stored.
    Guarded(this, [this] { Preview->SetOptions(ReadConversionOptions(*Settings)); });
    ShowSelectedPage();
}

void TMosaroMain::ShowSelectedPage() {
    const int row = ListArea->SelectedRow();
    // An empty path is passed when nothing is selected or the row lies beyond the list.
    Preview->ShowPicture(row >= 0 && static_cast<std::size_t>(row) < Images().Count()
                             ? EntryPath(Images().Entry(static_cast<std::size_t>(row)))
                             : std::string());
}

void TMosaroMain::ShowPagePreview(bool shown) {
    Preview->setVisible(shown);
    Guarded(this, [&] { Settings->SetPreviewShown(shown); });
}

void TMosaroMain::CreateContextMenu() {
    ContextMenu = MakeChild<QMenu>(this, this);
    ContextMenu->setObjectName(QStringLiteral("AdvPopupMenu1"));
    ContextMenu->addAction(Actions.actInsertImage);
    ContextMenu->addAction(Actions.actInsertFolder);
    ContextMenu->addSeparator();
    ContextMenu->addAction(Actions.actRemove);
    ContextMenu->addAction(Actions.actClear);
    ContextMenu->addSeparator();
    ContextMenu->addAction(Actions.actPreviewImage);
    ContextMenu->addSeparator();
    ContextMenu->addAction(Actions.actSortByName);
    ContextMenu->addAction(Actions.actSortByDate);
    ContextMenu->addAction(Actions.actReverseOrder);
    // The Delete key runs the same action as the menu entry.
    connect(ListArea, &TListArea::RemoveRequested, Actions.actRemove, &QAction::trigger);
    connect(ListArea, &TListArea::ContextMenuRequested, this, [this](const QPoint& at) {
        // The enablement is refreshed first, so the menu shows the commands for the selection just
        // clicked.
        UpdateActions();
        ContextMenu->popup(at);
    });
}

void TMosaroMain::CreateStatusBar() {
    StatusBar = MakeChild<TMosaroStatusBar>(this, this);
    setStatusBar(StatusBar);
    connect(StatusBar, &TMosaroStatusBar::HomeRequested, this, [this] { OpenHome(); });
    // The count follows every change of the list's size: reset, insert or removal.
    const auto showCount = [this] { StatusBar->ShowImageCount(Images().Count()); };
    connect(ListModel, &QAbstractItemModel::modelReset, StatusBar, showCount);
    connect(ListModel, &QAbstractItemModel::rowsInserted, StatusBar, showCount);
    connect(ListModel, &QAbstractItemModel::rowsRemoved, StatusBar, showCount);
}

void TMosaroMain::FormCreate() {
    setWindowTitle(tr("Mosaro (Freeware)"));
    setStatusTip(tr("Convert images to PDF"));
    ApplyWindowPlacement();
    Guarded(this, [this] { PageOptions->LoadFromSettings(); });
    Guarded(this, [this] { PageRun->LoadFromSettings(); });
    // The run page follows the options once now and then after every change on the options page.
    FollowOptionsInRunPage();
    connect(PageOptions, &TOptionsPage::OptionsChanged, this, &TMosaroMain::FollowOptionsInRunPage);
    FollowOptionsInThumbnails();
    // Checking the action emits toggled only when that changes its state, which then switches the
    // list area.
    Guarded(this, [this] { Actions.actThumbnails->setChecked(Settings->ThumbnailsShown()); });
    // The rich hints of the controls and menu entries, with the copies between them.
    Hints = MakeChild<TRichHintController>(this);
    InstallDesignedRichHints(*Hints, this);
    DescribeControls(this, *Hints);
    RefreshAccessibleRoles(this);
}

void TMosaroMain::FollowOptionsInThumbnails() {
    Guarded(this, [this] {
        // The thumbnails follow the same quality and auto-rotate settings a job uses.
        ListArea->Thumbnails()->SetRules(
            TThumbnailRules{.JpegQuality = JobJpegQuality(Settings->Quality()),
                            .AutoRotate = Settings->AutoRotate()});
    });
}

void TMosaroMain::FollowOptionsInRunPage() {
    Guarded(this, [this] { PageRun->FollowOptions(ReadConversionOptions(*Settings)); });
}

void TMosaroMain::ApplyWindowPlacement() {
    TStoredPlacement stored;
    // A window whose settings cannot be read opens maximized.
    bool maximized = true;
    Guarded(this, [&] {
        maximized = Settings->WindowMaximized();
        stored = TStoredPlacement{Settings->WindowLeft(), Settings->WindowTop(),
                                  Settings->WindowWidth(), Settings->WindowHeight()};
    });
    // The screen the stored position is on, else the one the window starts on.
    const QScreen* screen = QGuiApplication::screenAt(QPoint(stored.Left, stored.Top));
    // screenAt gives null when the stored corner lies on no screen.
    if (screen == nullptr) {
        screen = this->screen();
    }
    const TWindowPlacement placement =
        PlaceWindow(maximized ? TStoredPlacement{} : stored, screen->availableGeometry(),
                    QSize(DefaultWidth, DefaultHeight), QSize(MinimumWidth, MinimumHeight));
    setMinimumSize(placement.MinimumSize);
    resize(placement.Size);
    if (maximized) {
        // The stored bounds are ignored; the designed size is what the window returns to.
        setWindowState(windowState() | Qt::WindowMaximized);
    } else if (placement.Position) {
        move(*placement.Position);
    }
}

void TMosaroMain::FormDestroy() {
    // Set first, so a setter that throws below still keeps the destructor from trying again.
    Destroyed = true;
    const bool maximized = isMaximized();
    Settings->SetWindowLeft(x());
    Settings->SetWindowTop(y());
    Settings->SetWindowHeight(height());
    Settings->SetWindowWidth(width());
    Settings->SetWindowMaximized(maximized);
    // The preview's width is stored only while it is visible and when it has changed.
    if (Preview->isVisible() && Preview->width() != Settings->PreviewWidth()) {
        Settings->SetPreviewWidth(Preview->width());
    }
    // The folder is stored at each change; an untouched one is not written again.
    const std::string folder = PageRun->OutputFolderText();
    if (folder != Settings->OutputFolder()) {
        Settings->SetOutputFolder(folder);
    }
}

void TMosaroMain::closeEvent(QCloseEvent* event) {
    // A running job stops at its next image; its thread is gone before the window is.
    Job->StopAndWait();
    // The state is written here, and Destroyed keeps the destructor from writing it again.
    if (!Destroyed) {
        Guarded(this, [this] { FormDestroy(); });
    }
    event->accept();
}

bool TMosaroMain::event(QEvent* event) {
    // Handled whole here, returning true, so QMainWindow never puts the tip on the status bar its
    // own way.
    if (event->type() == QEvent::StatusTip) {
        QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        // Leaving a control shows the hint of what the mouse is over now: the nearest
        // enclosing control that has one, up to the window's own.
        if (tip.isEmpty()) {
            // Leaving a ribbon button with the mouse over the list gives the list's Images list
            // tip; over bare workplace it gives Convert JPEG to PDF.
            for (QWidget* under = QApplication::widgetAt(QCursor::pos());
                 under != nullptr && tip.isEmpty(); under = under->parentWidget()) {
                tip = under->statusTip();
                // The walk stops at the window, whose own tip is the last resort.
                if (under == this) {
                    break;
                }
            }
        }
        StatusBar->ShowHint(tip);
        return true;
    }
    return QMainWindow::event(event);
}

void TMosaroMain::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry URLs are accepted, at entry and on every move, so the drop cursor
    // shows only for them.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void TMosaroMain::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void TMosaroMain::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) {
        return;
    }
    // LocalPathsOf reads the paths from the URLs; the drop is accepted before they are added.
    const std::vector<std::string> paths = LocalPathsOf(*event->mimeData());
    event->acceptProposedAction();
    Guarded(this, [&] { ListModel->AddPaths(paths); });
}

void TMosaroMain::OpenPathsWhenShown(std::vector<std::string> paths) {
    // Held until showEvent; a later call replaces the paths not yet opened.
    PathsToOpen = std::move(paths);
}

void TMosaroMain::OpenPathsWhenShown(const QStringList& paths) {
    std::vector<std::string> names;
    for (const QString& path : paths) {
        names.push_back(PathBytes(path));
    }
    OpenPathsWhenShown(std::move(names));
}

void TMosaroMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!PathsToOpen.empty()) {
        // Once the window is on the screen, so that an error box stands over it.
        QTimer::singleShot(0, this,
                           [this, paths = std::exchange(PathsToOpen, {})] { OpenPaths(paths); });
    }
}

void TMosaroMain::OpenPaths(const QStringList& paths) {
    std::vector<std::string> names;
    for (const QString& path : paths) {
        names.push_back(PathBytes(path));
    }
    OpenPaths(names);
}

void TMosaroMain::OpenPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> images;
    std::string project;
    for (const std::string& path : paths) {
        // Every path is made absolute before it is classed.
        std::string absolute = AbsolutePath(path);
        // The first path ending in .list in any ASCII case opens as a project; later ones are
        // added as images. For a.list, b.jpg and c.LIST that is project a.list and images b.jpg
        // and c.LIST.
        if (project.empty() && EqualsIgnoringAsciiCase(FileExtension(absolute), ".list")) {
            project = std::move(absolute);
        } else {
            images.push_back(std::move(absolute));
        }
    }
    // The project is opened before the images are added, so the images are added to the list as
    // the project left it.
    Guarded(this, [&] {
        if (!project.empty()) {
            Projects->OpenProject(project);
        }
    });
    Guarded(this, [&] { ListModel->AddPaths(images); });
}

bool TMosaroMain::Running() const {
    return Job->Running();
}

const TImageList& TMosaroMain::Images() const {
    return ListModel->Images();
}

void TMosaroMain::UpdateActions() {
    // The selection is read once and gives the state for every command on it.
    const std::vector<int> selected = ListArea->SelectedRows();
    EnableCommands(Actions, TCommandState{.Running = Running(),
                                          .HasImages = !Images().IsEmpty(),
                                          .HasSelection = !selected.empty(),
                                          .CanMoveUp = ListModel->CanMoveUp(selected),
                                          .CanMoveDown = ListModel->CanMoveDown(selected)});
}

// Commands ---------------------------------------------------------------------------------

void TMosaroMain::actNewExecute() {
    ListModel->New();
}

void TMosaroMain::actExitExecute() {
    close();
}

void TMosaroMain::actOptionsExecute() {
    // The ribbon's Options page is shown and the application menu closed, in case the command came
    // from it.
    RibbonTabs->setCurrentIndex(OptionsPageIndex);
    ApplicationMenu->close();
}

QProgressBar* TMosaroMain::ProgressBar() const {
    return StatusBar->Progress();
}

QLabel* TMosaroMain::StatusHint() const {
    return StatusBar->HintPanel();
}

void TMosaroMain::OpenHome() {
    // The help window is made on first use and reused; its text is loaded again each time it is
    // shown.
    if (Help == nullptr) {
        Help = MakeChild<THelpWindow>(this, this);
    }
    Help->Load(InstalledReadme());
    Help->show();
    Help->raise();
    Help->activateWindow();
}

// The conversion ---------------------------------------------------------------------------

void TMosaroMain::actRunExecute() {
    if (Images().IsEmpty() || Running()) {
        return;
    }
    // Options are taken once, now: a change made while the job runs applies to the next job.
    // Options that cannot make a page are shown in the error box before anything starts.
    TConversionOptions options = ReadConversionOptions(*Settings);
    // When NormaliseOptions returns true the output folder it leaves is stored, before the job is
    // started with it.
    if (NormaliseOptions(options)) {
        Settings->SetOutputFolder(options.OutputFolder);
    }
    // The paths and the file name are read now; the presenter copies them, so later edits to the
    // list do not reach the running job.
    Job->Start(Images().EntryPaths(), PageRun->FileNameText(), std::move(options));
    // The enablement is refreshed at once after starting rather than at the next idle moment.
    UpdateActions();
}

void TMosaroMain::actStopExecute() {
    // Stop is asked for only while a job runs; the job ends before its next image and Finished
    // refreshes the commands.
    if (Running()) {
        Job->RequestStop();
    }
}

} // namespace mosaro
