#include "ui/MosaroMain.h"

#include "base/AsciiText.h"
#include "core/ConversionOptions.h"
#include "core/ImageList.h"
#include "core/MosaroUtils.h"
#include "ui/AboutBox.h"
#include "ui/Accessibility.h"
#include "ui/ErrorDisplay.h"
#include "ui/FilesListView.h"
#include "ui/FocusFrameStyle.h"
#include "ui/HelpWindow.h"
#include "ui/HintTexts.h"
#include "ui/HomePage.h"
#include "ui/ImageListModel.h"
#include "ui/JobPresenter.h"
#include "ui/ListArea.h"
#include "ui/ListPrinter.h"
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
#include <QCoreApplication>
#include <QCursor>
#ifdef MOSARO_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#endif
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QGuiApplication>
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
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>
#include <climits>
#include <exception>
#include <filesystem>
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

const char* const ImageFilter =
    "All Formats (*.jpg *.jpeg *.png *.bmp *.tif *.tiff *.webp *.heic *.heif *.gif);;"
    "JPEG Image File (*.jpg *.jpeg);;"
    "PNG Image File (*.png);;"
    "Windows Bitmap (*.bmp);;"
    "TIFF Image File (*.tif *.tiff);;"
    "WebP Image File (*.webp);;"
    "HEIF Image File (*.heic *.heif);;"
    "GIF Image File (*.gif)";
const char* const ProjectFilter = "Mosaro Project (*.list)";

// A file name from a dialog as the bytes it stands for.
std::string ToStd(const QString& text) {
    return PathBytes(text);
}

// The path from the current folder, without "." and ".." components or a slash at its end.
std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        absolute = path;
    }
    std::string normal = absolute.lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}

// A menu entry's widget that takes no room but the focus, which it hands on to its proxy.
// (A menu passes over an entry whose widget has no size.)
class TFocusStop : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {1, 1}; }
};

// The address of a local file, its bytes percent-encoded (a name need not be UTF-8).
QString FileAddress(const std::string& path) {
    return QString::fromLatin1("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

// Shows a file selected in the file manager (over D-Bus), else opens its folder.
void ShowInFileManager(const std::string& path) {
    const std::string absolute = AbsolutePath(path);
    const std::string folder = IsDirectory(absolute) ? absolute : FolderPart(absolute);
#ifdef MOSARO_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{FileAddress(absolute)} << QString();
        auto* watcher =
            MakeChild<QDBusPendingCallWatcher>(QCoreApplication::instance(), bus.asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [folder](QDBusPendingCallWatcher* done) {
                             if (done->isError()) {
                                 OpenWithDesktop(folder);
                             }
                             done->deleteLater();
                         });
        return;
    }
#endif
    OpenWithDesktop(folder);
}

} // namespace

TMosaroMain::TMosaroMain(QWidget* parent)
    : QMainWindow(parent), Opener([](const std::string& path) { OpenWithDesktop(path); }),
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

    CreateActions();
    CreateApplicationMenu();
    CreateRibbon();
    CreateWorkplace();
    CreateContextMenu();
    CreateStatusBar();
    Job = MakeChild<TJobPresenter>(
        this, this, StatusBar, [this](const std::string& path) { Opener(path); },
        [this](const std::string& path) { FileManager(path); });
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
    // Shown as the list's view, not run: it follows its checked state (CreateWorkplace).
    Actions.actThumbnails = MakeChild<QAction>(this, tr("Thumbnails"));
    Actions.actThumbnails->setObjectName(QStringLiteral("actThumbnails"));
    Actions.actThumbnails->setStatusTip(tr("Show the images as thumbnails"));
    Actions.actThumbnails->setCheckable(true);
    Actions.actThumbnails->setIcon(RibbonIcon(TRibbonIcon::Thumbnails));
    addAction(Actions.actThumbnails);
    // Likewise for the page preview beside the list (CreatePagePreview).
    Actions.actPagePreview = MakeChild<QAction>(this, tr("Page Preview"));
    Actions.actPagePreview->setObjectName(QStringLiteral("actPagePreview"));
    Actions.actPagePreview->setStatusTip(tr("Show the page of the selected image beside the list"));
    Actions.actPagePreview->setCheckable(true);
    Actions.actPagePreview->setIcon(RibbonIcon(TRibbonIcon::Portrait));
    addAction(Actions.actPagePreview);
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

    // The two buttons below the items, side by side in one row. Each is also an entry of
    // the menu, named by its caption: the arrow keys reach it (its button takes the focus),
    // Return runs it and a screen reader hears its name. The second entry has no row of its
    // own; it hands the focus to its button in the first one.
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
    buttons->setFocusPolicy(Qt::TabFocus);
    buttons->setFocusProxy(closeButton);
    auto* optionsStop = MakeChild<TFocusStop>(ApplicationMenu);
    optionsStop->setFocusPolicy(Qt::TabFocus);
    optionsStop->setFocusProxy(optionsButton);

    const auto closeMosaro = [this] {
        ApplicationMenu->close();
        Actions.actExit->trigger();
    };
    const auto showOptions = [this] { Actions.actOptions->trigger(); };
    connect(closeButton, &QPushButton::clicked, this, closeMosaro);
    connect(optionsButton, &QPushButton::clicked, this, showOptions);
    auto* closeEntry = MakeChild<QWidgetAction>(ApplicationMenu, ApplicationMenu);
    closeEntry->setObjectName(QStringLiteral("StartMenuClose"));
    closeEntry->setText(closeButton->text());
    closeEntry->setDefaultWidget(buttons);
    connect(closeEntry, &QAction::triggered, this, closeMosaro);
    ApplicationMenu->addAction(closeEntry);
    auto* optionsEntry = MakeChild<QWidgetAction>(ApplicationMenu, ApplicationMenu);
    optionsEntry->setObjectName(QStringLiteral("StartMenuOptions"));
    optionsEntry->setText(optionsButton->text());
    optionsEntry->setDefaultWidget(optionsStop);
    connect(optionsEntry, &QAction::triggered, this, showOptions);
    ApplicationMenu->addAction(optionsEntry);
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
        "QToolButton#StartButton:focus { border: 2px solid #ffbf00; }"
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
    split->addWidget(ListArea);
    Preview = MakeChild<TPagePreview>(split);
    split->addWidget(Preview);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    Guarded(this, [this] { Preview->SetPreferredWidth(Settings->PreviewWidth()); });

    bool shown = true;
    Guarded(this, [&] { shown = Settings->PreviewShown(); });
    Actions.actPagePreview->setChecked(shown);
    Preview->setVisible(shown);
    // A screen reader's toggle and a click alike.
    connect(Actions.actPagePreview, &QAction::toggled, this, &TMosaroMain::ShowPagePreview);

    connect(FilesListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMosaroMain::ShowSelectedPage);
    connect(ListModel, &QAbstractItemModel::modelReset, this, &TMosaroMain::ShowSelectedPage);
    connect(ListModel, &QAbstractItemModel::rowsRemoved, this, &TMosaroMain::ShowSelectedPage);
    connect(PageOptions, &TOptionsPage::OptionsChanged, this, [this] {
        Guarded(this, [this] { Preview->SetOptions(ReadConversionOptions(*Settings)); });
    });
    Guarded(this, [this] { Preview->SetOptions(ReadConversionOptions(*Settings)); });
    ShowSelectedPage();
}

void TMosaroMain::ShowSelectedPage() {
    const int row = ListArea->SelectedRow();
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
    connect(ListArea, &TListArea::ContextMenuRequested, this, [this](const QPoint& at) {
        UpdateActions();
        ContextMenu->popup(at);
    });
}

void TMosaroMain::CreateStatusBar() {
    StatusBar = MakeChild<TMosaroStatusBar>(this, this);
    setStatusBar(StatusBar);
    connect(StatusBar, &TMosaroStatusBar::HomeRequested, this, [this] { OpenHome(); });
}

void TMosaroMain::FormCreate() {
    setWindowTitle(tr("Mosaro (Freeware)"));
    setStatusTip(tr("Convert images to PDF"));
    ApplyWindowPlacement();
    Guarded(this, [this] { PageOptions->LoadFromSettings(); });
    Guarded(this, [this] { PageRun->LoadFromSettings(); });
    FollowOptionsInThumbnails();
    Guarded(this, [this] { Actions.actThumbnails->setChecked(Settings->ThumbnailsShown()); });
    // The rich hints of the controls and menu entries, with the copies between them.
    Hints = MakeChild<TRichHintController>(this);
    InstallDesignedRichHints(*Hints, this);
    DescribeControls(this, *Hints);
    RefreshAccessibleRoles(this);
}

void TMosaroMain::FollowOptionsInThumbnails() {
    Guarded(this, [this] {
        ListArea->Thumbnails()->SetRules(
            TThumbnailRules{.JpegQuality = JobJpegQuality(Settings->Quality()),
                            .AutoRotate = Settings->AutoRotate()});
    });
}

void TMosaroMain::ApplyWindowPlacement() {
    TStoredPlacement stored;
    bool maximized = true;
    Guarded(this, [&] {
        maximized = Settings->WindowMaximized();
        stored = TStoredPlacement{Settings->WindowLeft(), Settings->WindowTop(),
                                  Settings->WindowWidth(), Settings->WindowHeight()};
    });
    // The screen the stored position is on, else the one the window starts on.
    const QScreen* screen = QGuiApplication::screenAt(QPoint(stored.Left, stored.Top));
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
    Destroyed = true;
    const bool maximized = isMaximized();
    Settings->SetWindowLeft(x());
    Settings->SetWindowTop(y());
    Settings->SetWindowHeight(height());
    Settings->SetWindowWidth(width());
    Settings->SetWindowMaximized(maximized);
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
        StatusBar->ShowHint(tip);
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

void TMosaroMain::OpenPathsWhenShown(std::vector<std::string> paths) {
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
        std::string absolute = AbsolutePath(path);
        if (project.empty() && EqualsIgnoringAsciiCase(FileExtension(absolute), ".list")) {
            project = std::move(absolute);
        } else {
            images.push_back(std::move(absolute));
        }
    }
    Guarded(this, [&] {
        if (!project.empty()) {
            OpenProject(project);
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
    Actions.actPreviewImage->setEnabled(ListArea->SelectedRow() >= 0);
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
    std::size_t leftOut = 0;
    ListModel->Change([&](TImageList& list) { leftOut = list.OpenProject(path); });
    for (int column = 0; column < TImageList::ColumnCount; ++column) {
        FilesListView->setColumnWidth(column, Images().ColumnWidth(column));
    }
    if (leftOut > 0) {
        ShowMessage(
            this, TMessageKind::Warning,
            tr("Entries of %1 left out because their paths are longer than a path can be: %n.",
               nullptr, static_cast<int>(std::min<std::size_t>(leftOut, INT_MAX)))
                .arg(PathText(path)));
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
    const int row = ListArea->SelectedRow();
    if (row >= 0) {
        ListArea->SelectRow(ListModel->MoveUp(row));
    }
}

void TMosaroMain::actMoveDownExecute() {
    const int row = ListArea->SelectedRow();
    if (row >= 0) {
        ListArea->SelectRow(ListModel->MoveDown(row));
    }
}

void TMosaroMain::actRemoveExecute() {
    ListModel->Remove(ListArea->SelectedRow());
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
    const int row = ListArea->SelectedRow();
    if (row >= 0) {
        Opener(EntryPath(Images().Entry(static_cast<std::size_t>(row))));
    }
}

template <class TChange>
void TMosaroMain::Rearrange(TChange change) {
    const int row = ListArea->SelectedRow();
    std::optional<TImageListEntry> selected;
    if (row >= 0) {
        selected = Images().Entry(static_cast<std::size_t>(row));
    }
    ListModel->Change(change);
    if (selected) {
        const auto& entries = Images().Entries();
        const auto found = std::find(entries.begin(), entries.end(), *selected);
        if (found != entries.end()) {
            ListArea->SelectRow(static_cast<int>(found - entries.begin()));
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

QProgressBar* TMosaroMain::ProgressBar() const {
    return StatusBar->Progress();
}

QLabel* TMosaroMain::StatusHint() const {
    return StatusBar->HintPanel();
}

void TMosaroMain::OpenHome() {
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
