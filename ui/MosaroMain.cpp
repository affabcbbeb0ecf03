#include "ui/MosaroMain.h"

#include "core/ImageList.h"
#include "core/MosaroUtils.h"
#include "ui/AboutBox.h"
#include "ui/ErrorDisplay.h"
#include "ui/FilesListView.h"
#include "ui/HintTexts.h"
#include "ui/HomePage.h"
#include "ui/ImageListModel.h"
#include "ui/JobPresenter.h"
#include "ui/ListPrinter.h"
#include "ui/OptionsPage.h"
#include "ui/QtChild.h"
#include "ui/Ribbon.h"
#include "ui/RibbonIcons.h"
#include "ui/RichHint.h"
#include "ui/RunPage.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>
#include <exception>
#include <optional>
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

const char* const ImageFilter = "All Formats (*.jpg *.jpeg *.png *.bmp);;"
                                "JPEG Image File (*.jpg *.jpeg);;"
                                "PNG Image File (*.png);;"
                                "Windows Bitmap (*.bmp)";
const char* const ProjectFilter = "Mosaro Project (*.list)";

std::string ToStd(const QString& text) {
    return text.toStdString();
}

// The installed README (the home link's target until the project has a web page), else the
// one of the source tree this program was built from.
QString HomeDocument() {
    const QString installed = QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                              QStringLiteral(MOSARO_DOC_DIR_FROM_BIN) +
                              QStringLiteral("/README.md");
    if (QFileInfo::exists(installed)) {
        return QFileInfo(installed).canonicalFilePath();
    }
    return QStringLiteral(MOSARO_SOURCE_README);
}

// The frame of a ribbon page: it scrolls sideways when the window is narrower than the page,
// so no control is ever squeezed or cut.
QScrollArea* AddPageFrame(QTabWidget* ribbon, const QString& caption, const char* name) {
    auto* area = MakeChild<QScrollArea>(ribbon);
    ribbon->addTab(area, caption);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setObjectName(QString::fromLatin1(name));
    return area;
}

} // namespace

TMosaroMain::TMosaroMain(QWidget* parent)
    : QMainWindow(parent), Opener([](const std::string& path) { OpenWithDesktop(path); }) {
    setObjectName(QStringLiteral("MosaroMain"));
    setWindowIcon(RibbonIcon(TRibbonIcon::Mosaro));
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(DefaultWidth, DefaultHeight + RibbonHeight);
    // The settings folder is made on the way, so the first change can be stored.
    GetSettingsFolder();
    Settings = std::make_unique<TMosaroSettings>(GetSettingsFileName());
    // A file too large to be a settings file is named once; the window then runs on the
    // defaults and never overwrites it.
    Guarded(this, [this] { Settings->RefuseOversizedFile(); });
    ListModel = MakeChild<TImageListModel>(this);

    CreateActions();
    CreateApplicationMenu();
    CreateRibbon();
    CreateWorkplace();
    CreateContextMenu();
    CreateStatusBar();
    Job = MakeChild<TJobPresenter>(this, this, Progress,
                                   [this](const std::string& path) { Opener(path); });
    connect(Job, &TJobPresenter::Finished, this, [this] {
        UpdateActions();
        emit JobFinished();
    });
    FormCreate();

    // The commands' enablement follows the state whenever the application has nothing to do.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TMosaroMain::UpdateActions);
    UpdateActions();
}

TMosaroMain::~TMosaroMain() {
    Job->StopAndWait();
    if (!Destroyed) {
        try {
            FormDestroy();
        } catch (const std::exception&) {
            // The window is going away; a settings file that cannot be written keeps its values.
        }
    }
}

QAction* TMosaroMain::MakeAction(const char* name, const QString& caption, const QString& hint,
                                 const QKeySequence& shortcut, void (TMosaroMain::*handler)()) {
    auto* action = MakeChild<QAction>(this, caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setStatusTip(hint);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this,
            [this, handler] { Guarded(this, [&] { (this->*handler)(); }); });
    addAction(action);
    return action;
}

void TMosaroMain::CreateActions() {
    Actions.actNew = MakeAction("actNew", tr("New Project"), tr("Create new project"),
                                QKeySequence(Qt::CTRL | Qt::Key_N), &TMosaroMain::actNewExecute);
    Actions.actNew->setIcon(RibbonIcon(TRibbonIcon::NewProject));
    Actions.actOpen = MakeAction("actOpen", tr("Open Project..."), tr("Open existing project"),
                                 QKeySequence(Qt::CTRL | Qt::Key_O), &TMosaroMain::actOpenExecute);
    Actions.actOpen->setIcon(RibbonIcon(TRibbonIcon::OpenProject));
    Actions.actSave = MakeAction("actSave", tr("Save"), tr("Save the project to the file"),
                                 QKeySequence(Qt::CTRL | Qt::Key_S), &TMosaroMain::actSaveExecute);
    Actions.actSave->setIcon(RibbonIcon(TRibbonIcon::SaveProject));
    Actions.actSaveAs = MakeAction(
        "actSaveAs", tr("Save Project As..."), tr("Save the project with the different name"),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), &TMosaroMain::actSaveAsExecute);
    Actions.actSaveAs->setIcon(RibbonIcon(TRibbonIcon::SaveProjectAs));
    Actions.actPrintSetup =
        MakeAction("actPrintSetup", tr("Printer Setup"), tr("Configure printer"), QKeySequence(),
                   &TMosaroMain::actPrintSetupExecute);
    Actions.actPrintSetup->setIcon(RibbonIcon(TRibbonIcon::PrintSetup));
    Actions.actPrint =
        MakeAction("actPrint", tr("Print..."), tr("Print the images list"),
                   QKeySequence(Qt::CTRL | Qt::Key_P), &TMosaroMain::actPrintExecute);
    Actions.actPrint->setIcon(RibbonIcon(TRibbonIcon::Print));
    Actions.actExit = MakeAction("actExit", tr("Close Mosaro"), tr("Close Mosaro"),
                                 QKeySequence(Qt::ALT | Qt::Key_X), &TMosaroMain::actExitExecute);
    Actions.actExit->setIcon(RibbonIcon(TRibbonIcon::Exit));
    Actions.actOptions =
        MakeAction("actOptions", tr("Options"), QString(),
                   QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O), &TMosaroMain::actOptionsExecute);
    Actions.actOptions->setIcon(RibbonIcon(TRibbonIcon::Options));
    Actions.actRun = MakeAction("actRun", tr("Run"), QString(), QKeySequence(Qt::CTRL | Qt::Key_F9),
                                &TMosaroMain::actRunExecute);
    Actions.actRun->setIcon(RibbonIcon(TRibbonIcon::MakePdf));
    Actions.actMoveUp = MakeAction("actMoveUp", tr("Move Image Up"), QString(), QKeySequence(),
                                   &TMosaroMain::actMoveUpExecute);
    Actions.actMoveUp->setIcon(RibbonIcon(TRibbonIcon::MoveUp));
    Actions.actMoveDown = MakeAction("actMoveDown", tr("Move Image Down"), QString(),
                                     QKeySequence(), &TMosaroMain::actMoveDownExecute);
    Actions.actMoveDown->setIcon(RibbonIcon(TRibbonIcon::MoveDown));
    Actions.actRemove =
        MakeAction("actRemove", tr("Remove Image"), tr("Remove the image from the project"),
                   QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R), &TMosaroMain::actRemoveExecute);
    Actions.actRemove->setIcon(RibbonIcon(TRibbonIcon::Remove));
    Actions.actClear =
        MakeAction("actClear", tr("Clear Images List"), tr("Clear images list"),
                   QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), &TMosaroMain::actClearExecute);
    Actions.actClear->setIcon(RibbonIcon(TRibbonIcon::ClearList));
    Actions.actInsertImage = MakeAction(
        "actInsertImage", tr("Insert Image"), tr("Add an image to the project"),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), &TMosaroMain::actInsertImageExecute);
    Actions.actInsertImage->setIcon(RibbonIcon(TRibbonIcon::AddPicture));
    Actions.actInsertFolder = MakeAction(
        "actInsertFolder", tr("Insert Folder"), tr("Add images from the folder to the project"),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F), &TMosaroMain::actInsertFolderExecute);
    Actions.actInsertFolder->setIcon(RibbonIcon(TRibbonIcon::AddFolder));
    Actions.actPreviewImage = MakeAction("actPreviewImage", tr("Preview Image"), QString(),
                                         QKeySequence(), &TMosaroMain::actPreviewImageExecute);
    Actions.actPreviewImage->setIcon(RibbonIcon(TRibbonIcon::Preview));
    // Beside the commands of the list: stops a running conversion (Esc does the same).
    Actions.actStop =
        MakeAction("actStop", tr("Stop"), tr("Stop the conversion after the current image"),
                   QKeySequence(Qt::Key_Escape), &TMosaroMain::actStopExecute);
    Actions.actStop->setIcon(RibbonIcon(TRibbonIcon::Stop));
    // Rearranging the whole list at once.
    Actions.actSortByName =
        MakeAction("actSortByName", tr("Sort by Name"), tr("Sort the images by their file names"),
                   QKeySequence(), &TMosaroMain::actSortByNameExecute);
    Actions.actSortByName->setIcon(RibbonIcon(TRibbonIcon::SortByName));
    Actions.actSortByDate = MakeAction("actSortByDate", tr("Sort by Date Taken"),
                                       tr("Sort the images by the date the photos were taken"),
                                       QKeySequence(), &TMosaroMain::actSortByDateExecute);
    Actions.actSortByDate->setIcon(RibbonIcon(TRibbonIcon::SortByDate));
    Actions.actReverseOrder = MakeAction("actReverseOrder", tr("Reverse Order"),
                                         tr("Put the images in the opposite order"), QKeySequence(),
                                         &TMosaroMain::actReverseOrderExecute);
    Actions.actReverseOrder->setIcon(RibbonIcon(TRibbonIcon::ReverseOrder));
}

void TMosaroMain::CreateApplicationMenu() {
    ApplicationMenu = MakeChild<QMenu>(this, this);
    ApplicationMenu->setObjectName(QStringLiteral("StartMenu"));
    ApplicationMenu->addAction(Actions.actNew);
    ApplicationMenu->addAction(Actions.actOpen);
    QMenu* saveMenu =
        ApplicationMenu->addMenu(RibbonIcon(TRibbonIcon::SaveProject), tr("Save Project"));
    saveMenu->setObjectName(QStringLiteral("SaveProjectMenu"));
    saveMenu->addSection(tr("Save Project"));
    saveMenu->addAction(Actions.actSave);
    saveMenu->addAction(Actions.actSaveAs);
    QMenu* printMenu =
        ApplicationMenu->addMenu(RibbonIcon(TRibbonIcon::Print), tr("Print Project List"));
    printMenu->setObjectName(QStringLiteral("PrintProjectListMenu"));
    printMenu->addSection(tr("Print"));
    printMenu->addAction(Actions.actPrintSetup);
    printMenu->addAction(Actions.actPrint);
    QAction* about =
        ApplicationMenu->addAction(tr("About Mosaro"), this, [this] { ShowAboutBox(this); });
    about->setObjectName(QStringLiteral("actAbout"));
    ApplicationMenu->addAction(Actions.actExit);
    ApplicationMenu->addSeparator();

    // The two buttons below the items.
    auto* buttons = MakeChild<QWidget>(ApplicationMenu);
    auto* row = MakeChild<QHBoxLayout>(buttons);
    row->setContentsMargins(8, 4, 8, 4);
    row->addStretch(1);
    auto* closeButton =
        MakeChild<QPushButton>(row, RibbonIcon(TRibbonIcon::Exit), tr("Close Mosaro"));
    closeButton->setObjectName(QStringLiteral("btnMenuClose"));
    closeButton->setStatusTip(Actions.actExit->statusTip());
    auto* optionsButton =
        MakeChild<QPushButton>(row, RibbonIcon(TRibbonIcon::Options), tr("Options"));
    optionsButton->setObjectName(QStringLiteral("btnMenuOptions"));
    connect(closeButton, &QPushButton::clicked, this, [this] {
        ApplicationMenu->close();
        Actions.actExit->trigger();
    });
    connect(optionsButton, &QPushButton::clicked, this, [this] { Actions.actOptions->trigger(); });
    auto* buttonsAction = MakeChild<QWidgetAction>(ApplicationMenu, ApplicationMenu);
    buttonsAction->setDefaultWidget(buttons);
    ApplicationMenu->addAction(buttonsAction);
}

void TMosaroMain::CreateRibbon() {
    RibbonTabs = MakeChild<QTabWidget>(this);
    RibbonTabs->setObjectName(QStringLiteral("Ribbon"));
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
        "QToolButton#StartButton::menu-indicator { image: none; width: 0px; }"));
    RibbonTabs->setCornerWidget(StartButton, Qt::TopLeftCorner);

    Label1 = MakeChild<QLabel>(RibbonTabs, tr("Mosaro: pictures to PDF, free"));
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
    Label1->setPalette(palette);
    Label1->setContentsMargins(8, 0, 8, 0);
    RibbonTabs->setCornerWidget(Label1, Qt::TopRightCorner);

    QScrollArea* homeFrame = AddPageFrame(RibbonTabs, tr("Home"), "PageHomeScroll");
    PageHome = MakeChild<THomePage>(homeFrame, Actions, homeFrame);
    homeFrame->setWidget(PageHome);
    QScrollArea* optionsFrame = AddPageFrame(RibbonTabs, tr("Options"), "PageOptionsScroll");
    PageOptions = MakeChild<TOptionsPage>(optionsFrame, *Settings, optionsFrame);
    optionsFrame->setWidget(PageOptions);
    QScrollArea* runFrame = AddPageFrame(RibbonTabs, tr("Make PDF"), "PageRunScroll");
    PageRun = MakeChild<TRunPage>(runFrame, *Settings, Actions, runFrame);
    runFrame->setWidget(PageRun);
    RibbonTabs->setCurrentIndex(0);
}

void TMosaroMain::CreateWorkplace() {
    auto* central = MakeChild<QWidget>(this);
    auto* layout = MakeChild<QVBoxLayout>(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RibbonTabs);

    auto* workplace = MakeChild<QWidget>(central);
    workplace->setObjectName(QStringLiteral("Workplace"));
    workplace->setStatusTip(tr("Convert JPEG to PDF"));
    workplace->setAutoFillBackground(true);
    QPalette sky = workplace->palette();
    sky.setColor(QPalette::Window, QColor(0xd6, 0xe6, 0xf7));
    workplace->setPalette(sky);
    auto* listArea = MakeChild<QVBoxLayout>(workplace);
    listArea->setContentsMargins(6, 6, 6, 6);
    FilesListView = MakeChild<TFilesListView>(listArea);
    FilesListView->setObjectName(QStringLiteral("FilesList"));
    FilesListView->setAccessibleName(tr("Images list"));
    FilesListView->setStatusTip(tr("Images list"));
    FilesListView->setModel(ListModel);
    FilesListView->header()->setSectionResizeMode(QHeaderView::Interactive);
    FilesListView->setColumnWidth(0, Images().ColumnWidth(0));
    connect(ListModel, &TImageListModel::RowMoved, FilesListView, &TFilesListView::SelectRow);
    connect(ListModel, &QAbstractItemModel::modelReset, this, [this] {
        FilesListView->resizeColumnToContents(0);
        FilesListView->setColumnWidth(
            0, std::max(FilesListView->columnWidth(0), Images().ColumnWidth(0)));
    });
    layout->addWidget(workplace, 1);
    setCentralWidget(central);
    setAcceptDrops(true);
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
    connect(FilesListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateActions();
        ContextMenu->popup(FilesListView->viewport()->mapToGlobal(at));
    });
}

void TMosaroMain::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    StatusPanel0 = MakeChild<QLabel>(bar, tr("Save All"));
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(180);
    StatusPanel0->setAccessibleName(tr("Hint"));
    bar->addWidget(StatusPanel0);
    StatusPanel1 = MakeChild<QLabel>(bar);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setText(
        QStringLiteral("<a href=\"%1\">%2</a>")
            .arg(QUrl::fromLocalFile(HomeDocument()).toString(QUrl::FullyEncoded), HomeLinkText()));
    StatusPanel1->setTextFormat(Qt::RichText);
    StatusPanel1->setOpenExternalLinks(false);
    StatusPanel1->setAccessibleName(HomeLinkText());
    StatusPanel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                          Qt::LinksAccessibleByKeyboard);
    connect(StatusPanel1, &QLabel::linkActivated, this, [this] { OpenHome(); });
    bar->addWidget(StatusPanel1);
    Progress = MakeChild<QProgressBar>(bar);
    Progress->setObjectName(QStringLiteral("ProgressBar"));
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Progress->setTextVisible(false);
    Progress->setFixedWidth(50);
    Progress->setMaximumHeight(16);
    Progress->setAccessibleName(tr("Work progress"));
    bar->addWidget(Progress);
    // Keeps the three panels at the left, as their widths are fixed or fitted.
    bar->addWidget(MakeChild<QWidget>(bar), 1);
}

void TMosaroMain::FormCreate() {
    setWindowTitle(tr("Mosaro (Freeware)"));
    setStatusTip(tr("Convert images to PDF"));
    ApplyWindowPlacement();
    Guarded(this, [this] { PageOptions->LoadFromSettings(); });
    Guarded(this, [this] { PageRun->LoadFromSettings(); });
    // The rich hints of the controls and menu entries, with the copies between them.
    Hints = MakeChild<TRichHintController>(this);
    InstallDesignedRichHints(*Hints, this);
}

void TMosaroMain::ApplyWindowPlacement() {
    Guarded(this, [this] {
        if (Settings->WindowMaximized()) {
            setWindowState(windowState() | Qt::WindowMaximized);
            return;
        }
        const int left = Settings->WindowLeft();
        const int top = Settings->WindowTop();
        const int height = Settings->WindowHeight();
        const int width = Settings->WindowWidth();
        // A position needs both coordinates; without them the window manager places it.
        if (left >= 0 && top >= 0) {
            move(left, top);
        }
        if (height >= 0 || width >= 0) {
            resize(width >= 0 ? width : this->width(), height >= 0 ? height : this->height());
        }
    });
}

void TMosaroMain::FormDestroy() {
    Destroyed = true;
    const bool maximized = isMaximized();
    Settings->SetWindowLeft(x());
    Settings->SetWindowTop(y());
    Settings->SetWindowHeight(height());
    Settings->SetWindowWidth(width());
    Settings->SetWindowMaximized(maximized);
    Settings->SetOutputFolder(PageRun->OutputFolderText());
}

void TMosaroMain::closeEvent(QCloseEvent* event) {
    // A running job stops at its next image; its thread is gone before the window is.
    Job->StopAndWait();
    if (!Destroyed) {
        Guarded(this, [this] { FormDestroy(); });
    }
    event->accept();
}

bool TMosaroMain::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        // Leaving a control shows the hint of what the mouse is over now: the nearest
        // enclosing control that has one, up to the window's own.
        if (tip.isEmpty()) {
            for (QWidget* under = QApplication::widgetAt(QCursor::pos());
                 under != nullptr && tip.isEmpty(); under = under->parentWidget()) {
                tip = under->statusTip();
                if (under == this) {
                    break;
                }
            }
        }
        StatusPanel0->setText(tip);
        return true;
    }
    return QMainWindow::event(event);
}

void TMosaroMain::dragEnterEvent(QDragEnterEvent* event) {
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
    const std::vector<std::string> paths = LocalPathsOf(*event->mimeData());
    event->acceptProposedAction();
    Guarded(this, [&] { ListModel->AddPaths(paths); });
}

void TMosaroMain::OpenPaths(const QStringList& paths) {
    std::vector<std::string> images;
    QString project;
    for (const QString& path : paths) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (project.isEmpty() && absolute.endsWith(QStringLiteral(".list"), Qt::CaseInsensitive)) {
            project = absolute;
        } else {
            images.push_back(ToStd(absolute));
        }
    }
    Guarded(this, [&] {
        if (!project.isEmpty()) {
            OpenProject(ToStd(project));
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
    const bool running = Running();
    Actions.actNew->setEnabled(!running);
    Actions.actOpen->setEnabled(!running);
    Actions.actSave->setEnabled(!running);
    Actions.actSaveAs->setEnabled(!running);
    Actions.actRun->setEnabled(!running && !Images().IsEmpty());
    Actions.actPreviewImage->setEnabled(FilesListView->SelectedRow() >= 0);
    Actions.actStop->setEnabled(running);
}

// Commands ---------------------------------------------------------------------------------

void TMosaroMain::actNewExecute() {
    ListModel->New();
}

void TMosaroMain::actOpenExecute() {
    ApplicationMenu->close();
    QCoreApplication::processEvents();
    QFileDialog dialog(this, tr("Open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(tr(ProjectFilter));
    dialog.setDefaultSuffix(QStringLiteral("list"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    OpenProject(ToStd(dialog.selectedFiles().first()));
}

void TMosaroMain::OpenProject(const std::string& path) {
    ListModel->Change([&](TImageList& list) { list.OpenProject(path); });
    for (int column = 0; column < TImageList::ColumnCount; ++column) {
        FilesListView->setColumnWidth(column, Images().ColumnWidth(column));
    }
}

void TMosaroMain::StoreColumnWidths() {
    for (int column = 0; column < TImageList::ColumnCount; ++column) {
        ListModel->SetColumnWidth(column, FilesListView->columnWidth(column));
    }
}

void TMosaroMain::SaveProjectTo(const std::string& path) {
    StoreColumnWidths();
    ListModel->SetProjectFileName(path);
    if (!path.empty()) {
        Images().SaveProject();
    }
}

void TMosaroMain::actSaveExecute() {
    StoreColumnWidths();
    if (!Images().SaveProject()) {
        actSaveAsExecute();
    }
}

void TMosaroMain::actSaveAsExecute() {
    QFileDialog dialog(this, tr("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(tr(ProjectFilter));
    dialog.setDefaultSuffix(QStringLiteral("list"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    SaveProjectTo(ToStd(dialog.selectedFiles().first()));
}

QPrinter& TMosaroMain::ListPrinter() {
    if (!Printer) {
        Printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        ApplyListPrintDefaults(*Printer);
    }
    return *Printer;
}

void TMosaroMain::actPrintSetupExecute() {
    // The menu vanishes before the dialog shows.
    ApplicationMenu->close();
    QCoreApplication::processEvents();
    QPageSetupDialog dialog(&ListPrinter(), this);
    dialog.exec();
}

void TMosaroMain::actPrintExecute() {
    ApplicationMenu->close();
    QCoreApplication::processEvents();
    QPrintDialog dialog(&ListPrinter(), this);
    if (dialog.exec() == QDialog::Accepted) {
        PrintImageList(ListPrinter(), Images().Entries());
    }
}

void TMosaroMain::actExitExecute() {
    close();
}

void TMosaroMain::actOptionsExecute() {
    RibbonTabs->setCurrentIndex(OptionsPageIndex);
    ApplicationMenu->close();
}

void TMosaroMain::actMoveUpExecute() {
    const int row = FilesListView->SelectedRow();
    if (row >= 0) {
        FilesListView->SelectRow(ListModel->MoveUp(row));
    }
}

void TMosaroMain::actMoveDownExecute() {
    const int row = FilesListView->SelectedRow();
    if (row >= 0) {
        FilesListView->SelectRow(ListModel->MoveDown(row));
    }
}

void TMosaroMain::actRemoveExecute() {
    ListModel->Remove(FilesListView->SelectedRow());
}

void TMosaroMain::actClearExecute() {
    ListModel->Clear();
}

void TMosaroMain::actInsertImageExecute() {
    QFileDialog dialog(this, tr("Open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(tr(ImageFilter));
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    std::vector<std::string> paths;
    for (const QString& file : dialog.selectedFiles()) {
        paths.push_back(ToStd(file));
    }
    ListModel->AddPaths(paths);
}

void TMosaroMain::actInsertFolderExecute() {
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Select Images Folder"),
                                                             QString(), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty()) {
        ListModel->AddFolder(ToStd(folder));
    }
}

void TMosaroMain::actPreviewImageExecute() {
    const int row = FilesListView->SelectedRow();
    if (row >= 0) {
        Opener(EntryPath(Images().Entry(static_cast<std::size_t>(row))));
    }
}

template <class TChange>
void TMosaroMain::Rearrange(TChange change) {
    const int row = FilesListView->SelectedRow();
    std::optional<TImageListEntry> selected;
    if (row >= 0) {
        selected = Images().Entry(static_cast<std::size_t>(row));
    }
    ListModel->Change(change);
    if (selected) {
        const auto& entries = Images().Entries();
        const auto found = std::find(entries.begin(), entries.end(), *selected);
        if (found != entries.end()) {
            FilesListView->SelectRow(static_cast<int>(found - entries.begin()));
        }
    }
}

void TMosaroMain::actSortByNameExecute() {
    Rearrange([](TImageList& list) { list.SortByName(); });
}

void TMosaroMain::actSortByDateExecute() {
    Rearrange([](TImageList& list) { list.SortByDateTaken(); });
}

void TMosaroMain::actReverseOrderExecute() {
    Rearrange([](TImageList& list) { list.ReverseOrder(); });
}

void TMosaroMain::OpenHome() {
    Opener(ToStd(HomeDocument()));
}

// The conversion ---------------------------------------------------------------------------

void TMosaroMain::actRunExecute() {
    if (Images().IsEmpty() || Running()) {
        return;
    }
    // Options are taken once, now: a change made while the job runs applies to the next job.
    // Options that cannot make a page are shown in the error box before anything starts.
    TConversionOptions options = ReadConversionOptions(*Settings);
    if (NormaliseOptions(options)) {
        Settings->SetOutputFolder(options.OutputFolder);
    }
    Job->Start(Images().EntryPaths(), PageRun->FileNameText(), std::move(options));
    UpdateActions();
}

void TMosaroMain::actStopExecute() {
    if (Running()) {
        Job->RequestStop();
    }
}

} // namespace mosaro
