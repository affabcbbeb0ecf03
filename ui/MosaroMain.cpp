#include "ui/MosaroMain.h"

#include "core/MosaroUtils.h"
#include "ui/ErrorDisplay.h"
#include "ui/FilesListView.h"
#include "ui/HintTexts.h"
#include "ui/ImageListModel.h"
#include "ui/ListPrinter.h"
#include "ui/QtChild.h"
#include "ui/Ribbon.h"
#include "ui/RibbonIcons.h"
#include "ui/RichHint.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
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
// The notices after a job name at most this many files; the rest are counted.
constexpr std::size_t NoticeLines = 15;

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

// A ribbon page in a frame that scrolls sideways when the window is narrower than the page,
// so no control is ever squeezed or cut.
QScrollArea* Scrolled(QWidget* page) {
    auto* area = MakeChild<QScrollArea>();
    area->setWidget(page);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setObjectName(page->objectName() + QStringLiteral("Scroll"));
    return area;
}

QSpinBox* MakeMarginField(const char* name, const QString& caption) {
    auto* field = MakeChild<QSpinBox>();
    field->setObjectName(QString::fromLatin1(name));
    field->setRange(0, 100);
    field->setAccessibleName(caption);
    field->setMinimumWidth(50);
    return field;
}

QCheckBox* MakeCheckBox(const char* name, const QString& caption) {
    auto* box = MakeChild<QCheckBox>(caption);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(caption);
    return box;
}

QString NoticeList(const std::vector<QString>& lines) {
    QString text;
    const std::size_t shown = std::min(lines.size(), NoticeLines);
    for (std::size_t i = 0; i < shown; ++i) {
        text += QStringLiteral("\n") + lines[i];
    }
    if (lines.size() > shown) {
        text += QStringLiteral("\n... and %1 more").arg(lines.size() - shown);
    }
    return text;
}

} // namespace

template <class THandler>
void TMosaroMain::Guarded(THandler handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowError(this, error.what());
    }
}

TMosaroMain::TMosaroMain(QWidget* parent)
    : QMainWindow(parent), Opener([](const std::string& path) { OpenWithDesktop(path); }) {
    setObjectName(QStringLiteral("MosaroMain"));
    setWindowIcon(RibbonIcon(TRibbonIcon::Mosaro));
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(DefaultWidth, DefaultHeight + RibbonHeight);
    Runner = MakeChild<TConversionRunner>(this);
    connect(Runner, &TConversionRunner::ProgressChanged, this,
            [this](int percent) { Progress->setValue(percent); });
    connect(Runner, &TConversionRunner::Finished, this, &TMosaroMain::JobEnded);
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TMosaroMain::Timer1Timer);

    CreateActions();
    CreateApplicationMenu();
    CreateRibbon();
    CreateWorkplace();
    CreateContextMenu();
    CreateStatusBar();
    FormCreate();

    // The commands' enablement follows the state whenever the application has nothing to do.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TMosaroMain::UpdateActions);
    UpdateActions();
}

TMosaroMain::~TMosaroMain() {
    Runner->StopAndWait();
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
    auto* action = MakeChild<QAction>(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setStatusTip(hint);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this,
            [this, handler] { Guarded([&] { (this->*handler)(); }); });
    addAction(action);
    return action;
}

void TMosaroMain::CreateActions() {
    actNew = MakeAction("actNew", tr("New Project"), tr("Create new project"),
                        QKeySequence(Qt::CTRL | Qt::Key_N), &TMosaroMain::actNewExecute);
    actNew->setIcon(RibbonIcon(TRibbonIcon::NewProject));
    actOpen = MakeAction("actOpen", tr("Open Project..."), tr("Open existing project"),
                         QKeySequence(Qt::CTRL | Qt::Key_O), &TMosaroMain::actOpenExecute);
    actOpen->setIcon(RibbonIcon(TRibbonIcon::OpenProject));
    actSave = MakeAction("actSave", tr("Save"), tr("Save the project to the file"),
                         QKeySequence(Qt::CTRL | Qt::Key_S), &TMosaroMain::actSaveExecute);
    actSave->setIcon(RibbonIcon(TRibbonIcon::SaveProject));
    actSaveAs = MakeAction(
        "actSaveAs", tr("Save Project As..."), tr("Save the project with the different name"),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), &TMosaroMain::actSaveAsExecute);
    actSaveAs->setIcon(RibbonIcon(TRibbonIcon::SaveProjectAs));
    actPrintSetup = MakeAction("actPrintSetup", tr("Printer Setup"), tr("Configure printer"),
                               QKeySequence(), &TMosaroMain::actPrintSetupExecute);
    actPrintSetup->setIcon(RibbonIcon(TRibbonIcon::PrintSetup));
    actPrint = MakeAction("actPrint", tr("Print..."), tr("Print the images list"),
                          QKeySequence(Qt::CTRL | Qt::Key_P), &TMosaroMain::actPrintExecute);
    actPrint->setIcon(RibbonIcon(TRibbonIcon::Print));
    actExit = MakeAction("actExit", tr("Close Mosaro"), tr("Close Mosaro"),
                         QKeySequence(Qt::ALT | Qt::Key_X), &TMosaroMain::actExitExecute);
    actExit->setIcon(RibbonIcon(TRibbonIcon::Exit));
    actOptions =
        MakeAction("actOptions", tr("Options"), QString(),
                   QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O), &TMosaroMain::actOptionsExecute);
    actOptions->setIcon(RibbonIcon(TRibbonIcon::Options));
    actRun = MakeAction("actRun", tr("Run"), QString(), QKeySequence(Qt::CTRL | Qt::Key_F9),
                        &TMosaroMain::actRunExecute);
    actRun->setIcon(RibbonIcon(TRibbonIcon::MakePdf));
    actMoveUp = MakeAction("actMoveUp", tr("Move Image Up"), QString(), QKeySequence(),
                           &TMosaroMain::actMoveUpExecute);
    actMoveUp->setIcon(RibbonIcon(TRibbonIcon::MoveUp));
    actMoveDown = MakeAction("actMoveDown", tr("Move Image Down"), QString(), QKeySequence(),
                             &TMosaroMain::actMoveDownExecute);
    actMoveDown->setIcon(RibbonIcon(TRibbonIcon::MoveDown));
    actRemove =
        MakeAction("actRemove", tr("Remove Image"), tr("Remove the image from the project"),
                   QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R), &TMosaroMain::actRemoveExecute);
    actRemove->setIcon(RibbonIcon(TRibbonIcon::Remove));
    actClear =
        MakeAction("actClear", tr("Clear Images List"), tr("Clear images list"),
                   QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), &TMosaroMain::actClearExecute);
    actClear->setIcon(RibbonIcon(TRibbonIcon::ClearList));
    actInsertImage = MakeAction(
        "actInsertImage", tr("Insert Image"), tr("Add an image to the project"),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), &TMosaroMain::actInsertImageExecute);
    actInsertImage->setIcon(RibbonIcon(TRibbonIcon::AddPicture));
    actInsertFolder = MakeAction(
        "actInsertFolder", tr("Insert Folder"), tr("Add images from the folder to the project"),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F), &TMosaroMain::actInsertFolderExecute);
    actInsertFolder->setIcon(RibbonIcon(TRibbonIcon::AddFolder));
    actPreviewImage = MakeAction("actPreviewImage", tr("Preview Image"), QString(), QKeySequence(),
                                 &TMosaroMain::actPreviewImageExecute);
    actPreviewImage->setIcon(RibbonIcon(TRibbonIcon::Preview));
    // Beside the commands of the list: stops a running conversion (Esc does the same).
    actStop = MakeAction("actStop", tr("Stop"), tr("Stop the conversion after the current image"),
                         QKeySequence(Qt::Key_Escape), &TMosaroMain::actStopExecute);
    actStop->setIcon(RibbonIcon(TRibbonIcon::Stop));
    // Rearranging the whole list at once.
    actSortByName =
        MakeAction("actSortByName", tr("Sort by Name"), tr("Sort the images by their file names"),
                   QKeySequence(), &TMosaroMain::actSortByNameExecute);
    actSortByName->setIcon(RibbonIcon(TRibbonIcon::SortByName));
    actSortByDate = MakeAction("actSortByDate", tr("Sort by Date Taken"),
                               tr("Sort the images by the date the photos were taken"),
                               QKeySequence(), &TMosaroMain::actSortByDateExecute);
    actSortByDate->setIcon(RibbonIcon(TRibbonIcon::SortByDate));
    actReverseOrder = MakeAction("actReverseOrder", tr("Reverse Order"),
                                 tr("Put the images in the opposite order"), QKeySequence(),
                                 &TMosaroMain::actReverseOrderExecute);
    actReverseOrder->setIcon(RibbonIcon(TRibbonIcon::ReverseOrder));
}

void TMosaroMain::CreateApplicationMenu() {
    ApplicationMenu = MakeChild<QMenu>(this);
    ApplicationMenu->setObjectName(QStringLiteral("StartMenu"));
    ApplicationMenu->addAction(actNew);
    ApplicationMenu->addAction(actOpen);
    QMenu* saveMenu =
        ApplicationMenu->addMenu(RibbonIcon(TRibbonIcon::SaveProject), tr("Save Project"));
    saveMenu->setObjectName(QStringLiteral("SaveProjectMenu"));
    saveMenu->addSection(tr("Save Project"));
    saveMenu->addAction(actSave);
    saveMenu->addAction(actSaveAs);
    QMenu* printMenu =
        ApplicationMenu->addMenu(RibbonIcon(TRibbonIcon::Print), tr("Print Project List"));
    printMenu->setObjectName(QStringLiteral("PrintProjectListMenu"));
    printMenu->addSection(tr("Print"));
    printMenu->addAction(actPrintSetup);
    printMenu->addAction(actPrint);
    ApplicationMenu->addAction(actExit);
    ApplicationMenu->addSeparator();

    // The two buttons below the items.
    auto* buttons = MakeChild<QWidget>();
    auto* row = MakeChild<QHBoxLayout>(buttons);
    row->setContentsMargins(8, 4, 8, 4);
    row->addStretch(1);
    auto* closeButton =
        MakeChild<QPushButton>(RibbonIcon(TRibbonIcon::Exit), tr("Close Mosaro"), buttons);
    closeButton->setObjectName(QStringLiteral("btnMenuClose"));
    closeButton->setStatusTip(actExit->statusTip());
    auto* optionsButton =
        MakeChild<QPushButton>(RibbonIcon(TRibbonIcon::Options), tr("Options"), buttons);
    optionsButton->setObjectName(QStringLiteral("btnMenuOptions"));
    row->addWidget(closeButton);
    row->addWidget(optionsButton);
    connect(closeButton, &QPushButton::clicked, this, [this] {
        ApplicationMenu->close();
        actExit->trigger();
    });
    connect(optionsButton, &QPushButton::clicked, this, [this] { actOptions->trigger(); });
    auto* buttonsAction = MakeChild<QWidgetAction>(ApplicationMenu);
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

    Label1 = MakeChild<QLabel>(tr("Mosaro: pictures to PDF, free"), RibbonTabs);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
    Label1->setPalette(palette);
    Label1->setContentsMargins(8, 0, 8, 0);
    RibbonTabs->setCornerWidget(Label1, Qt::TopRightCorner);

    PageHome = MakeChild<TRibbonPage>();
    PageHome->setObjectName(QStringLiteral("PageHome"));
    PageHome->setStatusTip(tr("Prepare conversion"));
    CreateHomePage(PageHome);
    RibbonTabs->addTab(Scrolled(PageHome), tr("Home"));
    PageOptions = MakeChild<TRibbonPage>();
    PageOptions->setObjectName(QStringLiteral("PageOptions"));
    PageOptions->setStatusTip(tr("Output options"));
    CreateOptionsPage(PageOptions);
    RibbonTabs->addTab(Scrolled(PageOptions), tr("Options"));
    PageRun = MakeChild<TRibbonPage>();
    PageRun->setObjectName(QStringLiteral("PageRun"));
    PageRun->setStatusTip(tr("Make PDF file(s)"));
    CreateRunPage(PageRun);
    RibbonTabs->addTab(Scrolled(PageRun), tr("Make PDF"));
    RibbonTabs->setCurrentIndex(0);
}

void TMosaroMain::CreateHomePage(TRibbonPage* page) {
    auto addButton = [](TRibbonGroup* group, const char* name, QAction* action,
                        const QString& caption) {
        auto* button = MakeChild<TRibbonButton>(action, caption, true);
        button->setObjectName(QString::fromLatin1(name));
        group->AddWidget(button);
        return button;
    };
    TRibbonGroup* project = page->AddGroup(tr("Project"));
    project->setObjectName(QStringLiteral("ToolBarProject"));
    addButton(project, "btnNew", actNew, actNew->text());
    addButton(project, "btnOpen", actOpen, tr("Open Project"));
    addButton(project, "btnSave", actSave, tr("Save Project"));

    TRibbonGroup* insert = page->AddGroup(tr("Insert"));
    insert->setObjectName(QStringLiteral("ToolBarInsert"));
    addButton(insert, "btnAddImage", actInsertImage, tr("Add Picture"));
    addButton(insert, "btnAddFolder", actInsertFolder, tr("Add Folder"));

    TRibbonGroup* arrange = page->AddGroup(tr("Arrange images"));
    arrange->setObjectName(QStringLiteral("ToolBarArrange"));
    addButton(arrange, "btnMoveUp", actMoveUp, tr("Move Up"));
    addButton(arrange, "btnMoveDown", actMoveDown, tr("Move Down"));
    arrange->AddSeparator();
    addButton(arrange, "btnClear", actClear, tr("Clear List"));
    addButton(arrange, "btnRemove", actRemove, tr("Remove"));

    TRibbonGroup* order = page->AddGroup(tr("Arrange"));
    order->setObjectName(QStringLiteral("ToolBarOrder"));
    auto* orderColumn = MakeChild<QVBoxLayout>();
    orderColumn->setSpacing(0);
    for (auto [name, action] :
         {std::pair{"btnSortByName", actSortByName}, std::pair{"btnSortByDate", actSortByDate},
          std::pair{"btnReverseOrder", actReverseOrder}}) {
        auto* button = MakeChild<TRibbonButton>(action, action->text(), false);
        button->setObjectName(QString::fromLatin1(name));
        orderColumn->addWidget(button);
    }
    orderColumn->addStretch(1);
    order->Content()->addLayout(orderColumn);
}

void TMosaroMain::CreateOptionsPage(TRibbonPage* page) {
    TRibbonGroup* margins = page->AddGroup(tr("Margins"));
    margins->setObjectName(QStringLiteral("ToolBarMargins"));
    auto* marginGrid = MakeChild<QGridLayout>();
    marginGrid->setHorizontalSpacing(10);
    marginGrid->setVerticalSpacing(0);
    edtLeftMargin = MakeMarginField("edtLeftMargin", tr("Left Margin"));
    edtRightMargin = MakeMarginField("edtRightMargin", tr("Right Margin"));
    edtTopMargin = MakeMarginField("edtTopMargin", tr("Top Margin"));
    edtBottomMargin = MakeMarginField("edtBottomMargin", tr("Bottom Margin"));
    // Each caption above its field, Left and Right in the first column, Top and Bottom in the
    // second, so the group stays narrow.
    int cell = 0;
    for (QSpinBox* field : {edtLeftMargin, edtRightMargin, edtTopMargin, edtBottomMargin}) {
        auto* label = MakeChild<QLabel>(field->accessibleName());
        label->setBuddy(field);
        const int row = (cell % 2) * 2;
        const int column = cell / 2;
        marginGrid->addWidget(label, row, column);
        marginGrid->addWidget(field, row + 1, column);
        ++cell;
    }
    margins->Content()->addLayout(marginGrid);
    connect(edtLeftMargin, &QSpinBox::valueChanged, this, &TMosaroMain::edtLeftMarginChange);
    connect(edtRightMargin, &QSpinBox::valueChanged, this, &TMosaroMain::edtRightMarginChange);
    connect(edtTopMargin, &QSpinBox::valueChanged, this, &TMosaroMain::edtTopMarginChange);
    connect(edtBottomMargin, &QSpinBox::valueChanged, this, &TMosaroMain::edtBottomMarginChange);

    TRibbonGroup* output = page->AddGroup(tr("Output"));
    output->setObjectName(QStringLiteral("ToolBarOutput"));
    auto* outputColumn = MakeChild<QVBoxLayout>();
    edtSeparateImages =
        MakeCheckBox("edtSeparateImages", tr("Save every image to separate PDF file"));
    edtSameFolder = MakeCheckBox("edtSameFolder", tr("Save to the same folder"));
    edtAutoRotate = MakeCheckBox("edtAutoRotate", tr("Turn photos upright"));
    edtAutoRotate->setStatusTip(tr("Show photos upright as the camera recorded how it was held"));
    outputColumn->addWidget(edtSeparateImages);
    outputColumn->addWidget(edtSameFolder);
    outputColumn->addWidget(edtAutoRotate);
    outputColumn->addStretch(1);
    outputColumn->setSpacing(2);
    output->Content()->addLayout(outputColumn);
    connect(edtSeparateImages, &QCheckBox::toggled, this, &TMosaroMain::edtSeparateImagesClick);
    connect(edtSameFolder, &QCheckBox::toggled, this, &TMosaroMain::edtSameFolderClick);
    connect(edtAutoRotate, &QCheckBox::toggled, this, &TMosaroMain::edtAutoRotateClick);

    TRibbonGroup* quality = page->AddGroup(tr("Quality"));
    quality->setObjectName(QStringLiteral("ToolbarQuality"));
    auto* qualityColumn = MakeChild<QVBoxLayout>();
    TrackBarQuality = MakeChild<QSlider>(Qt::Horizontal);
    TrackBarQuality->setObjectName(QStringLiteral("TrackBarQuality"));
    TrackBarQuality->setRange(0, 10);
    TrackBarQuality->setPageStep(1);
    TrackBarQuality->setTickPosition(QSlider::TicksBelow);
    TrackBarQuality->setTickInterval(1);
    TrackBarQuality->setMinimumWidth(120);
    TrackBarQuality->setStatusTip(tr("PDF document quality"));
    TrackBarQuality->setAccessibleName(tr("PDF document quality"));
    edtStretch = MakeCheckBox("edtStretch", tr("Stretch small images"));
    auto* qualityLabel = MakeChild<QLabel>(tr("PDF document quality"));
    qualityLabel->setBuddy(TrackBarQuality);
    qualityColumn->addWidget(qualityLabel);
    qualityColumn->addWidget(TrackBarQuality);
    qualityColumn->addWidget(edtStretch);
    qualityColumn->addStretch(1);
    quality->Content()->addLayout(qualityColumn);
    connect(TrackBarQuality, &QSlider::valueChanged, this, &TMosaroMain::TrackBarQualityChange);
    connect(edtStretch, &QCheckBox::toggled, this, &TMosaroMain::edtStretchClick);

    TRibbonGroup* layout = page->AddGroup(tr("Page Layout"));
    layout->setObjectName(QStringLiteral("ToolBarPageLayout"));
    auto makeToggle = [](const char* name, const QString& caption, TRibbonIcon icon) {
        auto* button = MakeChild<QToolButton>();
        button->setObjectName(QString::fromLatin1(name));
        button->setText(caption);
        button->setAccessibleName(caption);
        button->setIcon(RibbonIcon(icon));
        button->setIconSize(QSize(24, 24));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return button;
    };
    btnPortait = makeToggle("btnPortait", tr("Portrait"), TRibbonIcon::Portrait);
    btnLandscape = makeToggle("btnLandscape", tr("Landscape"), TRibbonIcon::Landscape);
    auto* orientation = MakeChild<QButtonGroup>(this);
    orientation->setExclusive(true);
    orientation->addButton(btnPortait);
    orientation->addButton(btnLandscape);
    auto* orientationColumn = MakeChild<QVBoxLayout>();
    orientationColumn->setSpacing(1);
    orientationColumn->addWidget(btnPortait);
    orientationColumn->addWidget(btnLandscape);
    orientationColumn->addStretch(1);
    layout->Content()->addLayout(orientationColumn);
    connect(btnPortait, &QToolButton::toggled, this, &TMosaroMain::btnPortaitClick);
    connect(btnLandscape, &QToolButton::toggled, this, &TMosaroMain::btnLandscapeClick);

    // Beside the orientation: the paper size of the pages.
    auto* paperColumn = MakeChild<QVBoxLayout>();
    auto* paperLabel = MakeChild<QLabel>(tr("Paper size"));
    cmbPaperSize = MakeChild<QComboBox>();
    cmbPaperSize->setObjectName(QStringLiteral("cmbPaperSize"));
    cmbPaperSize->setAccessibleName(tr("Paper size"));
    cmbPaperSize->setStatusTip(tr("The size of the PDF pages"));
    cmbPaperSize->addItems({tr("A4"), tr("A5"), tr("A3"), tr("Letter"), tr("Legal")});
    paperLabel->setBuddy(cmbPaperSize);
    paperColumn->addWidget(paperLabel);
    paperColumn->addWidget(cmbPaperSize);
    paperColumn->addStretch(1);
    layout->Content()->addLayout(paperColumn);
    connect(cmbPaperSize, &QComboBox::currentIndexChanged, this, &TMosaroMain::cmbPaperSizeChange);
}

void TMosaroMain::CreateRunPage(TRibbonPage* page) {
    TRibbonGroup* run = page->AddGroup(tr("Run"));
    run->setObjectName(QStringLiteral("ToolBarRun"));
    auto* fields = MakeChild<QGridLayout>();
    fields->setHorizontalSpacing(6);
    auto* folderLabel = MakeChild<QLabel>(tr("Output folder"));
    edtOutputFolder = MakeChild<QLineEdit>();
    edtOutputFolder->setObjectName(QStringLiteral("edtOutputFolder"));
    edtOutputFolder->setAccessibleName(tr("Output folder"));
    edtOutputFolder->setMinimumWidth(280);
    folderLabel->setBuddy(edtOutputFolder);
    auto* browse = MakeChild<QToolButton>();
    browse->setObjectName(QStringLiteral("btnBrowseOutputFolder"));
    browse->setIcon(RibbonIcon(TRibbonIcon::Browse));
    browse->setToolTip(tr("Select Directory"));
    browse->setAccessibleName(tr("Select Directory"));
    browse->setStatusTip(tr("Select Directory"));
    connect(browse, &QToolButton::clicked, this,
            [this] { Guarded([this] { BrowseOutputFolder(); }); });
    auto* nameLabel = MakeChild<QLabel>(tr("Output file name"));
    edtFileName = MakeChild<QLineEdit>();
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    edtFileName->setAccessibleName(tr("Output file name"));
    nameLabel->setBuddy(edtFileName);
    fields->addWidget(folderLabel, 0, 0);
    fields->addWidget(edtOutputFolder, 0, 1);
    fields->addWidget(browse, 0, 2);
    fields->addWidget(nameLabel, 1, 0);
    fields->addWidget(edtFileName, 1, 1);
    fields->setRowStretch(2, 1);
    run->Content()->addLayout(fields);
    connect(edtOutputFolder, &QLineEdit::textChanged, this, &TMosaroMain::edtOutputFolderChange);
    run->AddSeparator();
    auto* btnRun = MakeChild<TRibbonButton>(actRun, tr("Make PDF"), true);
    btnRun->setObjectName(QStringLiteral("btnRun"));
    run->AddWidget(btnRun);
    auto* btnStop = MakeChild<TRibbonButton>(actStop, tr("Stop"), true);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    run->AddWidget(btnStop);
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
    FilesListView = MakeChild<TFilesListView>(workplace);
    FilesListView->setObjectName(QStringLiteral("FilesList"));
    FilesListView->setAccessibleName(tr("Images list"));
    FilesListView->setStatusTip(tr("Images list"));
    ListModel = MakeChild<TImageListModel>(ImageList, this);
    FilesListView->setModel(ListModel);
    FilesListView->header()->setSectionResizeMode(QHeaderView::Interactive);
    FilesListView->setColumnWidth(0, ImageList.ColumnWidth(0));
    connect(ListModel, &TImageListModel::RowMoved, FilesListView, &TFilesListView::SelectRow);
    connect(ListModel, &QAbstractItemModel::modelReset, this, [this] {
        FilesListView->resizeColumnToContents(0);
        FilesListView->setColumnWidth(
            0, std::max(FilesListView->columnWidth(0), ImageList.ColumnWidth(0)));
    });
    listArea->addWidget(FilesListView);
    layout->addWidget(workplace, 1);
    setCentralWidget(central);
    setAcceptDrops(true);
}

void TMosaroMain::CreateContextMenu() {
    ContextMenu = MakeChild<QMenu>(this);
    ContextMenu->setObjectName(QStringLiteral("AdvPopupMenu1"));
    ContextMenu->addAction(actInsertImage);
    ContextMenu->addAction(actInsertFolder);
    ContextMenu->addSeparator();
    ContextMenu->addAction(actRemove);
    ContextMenu->addAction(actClear);
    ContextMenu->addSeparator();
    ContextMenu->addAction(actPreviewImage);
    ContextMenu->addSeparator();
    ContextMenu->addAction(actSortByName);
    ContextMenu->addAction(actSortByDate);
    ContextMenu->addAction(actReverseOrder);
    connect(FilesListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateActions();
        ContextMenu->popup(FilesListView->viewport()->mapToGlobal(at));
    });
}

void TMosaroMain::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    StatusPanel0 = MakeChild<QLabel>(tr("Save All"), bar);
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
    // The settings folder is made on the way, so the first change can be stored.
    GetSettingsFolder();
    Settings = std::make_unique<TMosaroSettings>(GetSettingsFileName());
    ApplyWindowPlacement();
    Guarded([this] {
        {
            // Setting the boxes runs no handler: both stay enabled at start-up.
            const QSignalBlocker sameBlock(edtSameFolder);
            const QSignalBlocker separateBlock(edtSeparateImages);
            edtSameFolder->setChecked(Settings->SameFolder());
            edtSeparateImages->setChecked(Settings->SeparateImages());
        }
        edtOutputFolder->setText(QString::fromStdString(Settings->OutputFolder()));
        if (edtOutputFolder->text().isEmpty()) {
            edtOutputFolder->setText(QString::fromStdString(GetDocumentsFolder()));
        }
        edtFileName->setText(QStringLiteral("Document.pdf"));
        {
            const QSignalBlocker portraitBlock(btnPortait);
            const QSignalBlocker landscapeBlock(btnLandscape);
            (Settings->Portrait() ? btnPortait : btnLandscape)->setChecked(true);
        }
        // A value the field limits is written back by its handler.
        edtLeftMargin->setValue(Settings->LeftOffset());
        edtRightMargin->setValue(Settings->RightOffset());
        edtTopMargin->setValue(Settings->TopOffset());
        edtBottomMargin->setValue(Settings->BottomOffset());
        {
            const QSignalBlocker stretchBlock(edtStretch);
            edtStretch->setChecked(Settings->Stretch());
        }
        {
            const QSignalBlocker rotateBlock(edtAutoRotate);
            edtAutoRotate->setChecked(Settings->AutoRotate());
        }
        {
            const QSignalBlocker paperBlock(cmbPaperSize);
            cmbPaperSize->setCurrentIndex(Settings->PaperSize());
        }
        // Moving the slider from 0 stores its position x 10: a stored 75 becomes 70.
        TrackBarQuality->setValue(std::clamp(Settings->Quality() / 10, 0, 10));
    });
    // The rich hints of the controls and menu entries, with the copies between them.
    Hints = MakeChild<TRichHintController>(this);
    InstallDesignedRichHints(*Hints, this);
}

void TMosaroMain::ApplyWindowPlacement() {
    Guarded([this] {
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
    Settings->SetOutputFolder(ToStd(edtOutputFolder->text()));
}

void TMosaroMain::closeEvent(QCloseEvent* event) {
    // A running job stops at its next image; its thread is gone before the window is.
    Runner->StopAndWait();
    if (!Destroyed) {
        Guarded([this] { FormDestroy(); });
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
    Guarded([&] { ListModel->AddPaths(paths); });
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
    Guarded([&] {
        if (!project.isEmpty()) {
            ListModel->OpenProject(ToStd(project));
        }
    });
    Guarded([&] { ListModel->AddPaths(images); });
}

bool TMosaroMain::Running() const {
    return Runner->Running();
}

void TMosaroMain::UpdateActions() {
    const bool running = Running();
    actNew->setEnabled(!running);
    actOpen->setEnabled(!running);
    actSave->setEnabled(!running);
    actSaveAs->setEnabled(!running);
    actRun->setEnabled(!running && !ImageList.IsEmpty());
    actPreviewImage->setEnabled(FilesListView->SelectedRow() >= 0);
    actStop->setEnabled(running);
}

// Option handlers --------------------------------------------------------------------------

void TMosaroMain::edtLeftMarginChange(int value) {
    Guarded([&] { Settings->SetLeftOffset(value); });
}

void TMosaroMain::edtRightMarginChange(int value) {
    Guarded([&] { Settings->SetRightOffset(value); });
}

void TMosaroMain::edtTopMarginChange(int value) {
    Guarded([&] { Settings->SetTopOffset(value); });
}

void TMosaroMain::edtBottomMarginChange(int value) {
    Guarded([&] { Settings->SetBottomOffset(value); });
}

void TMosaroMain::edtSeparateImagesClick(bool ticked) {
    Guarded([&] {
        Settings->SetSeparateImages(ticked);
        if (ticked) {
            edtSameFolder->setEnabled(true);
        } else {
            {
                const QSignalBlocker block(edtSameFolder);
                edtSameFolder->setChecked(false);
            }
            Settings->SetSameFolder(false);
            edtSameFolder->setEnabled(false);
        }
    });
}

void TMosaroMain::edtSameFolderClick(bool ticked) {
    Guarded([&] { Settings->SetSameFolder(ticked); });
}

void TMosaroMain::edtStretchClick(bool ticked) {
    Guarded([&] { Settings->SetStretch(ticked); });
}

void TMosaroMain::edtAutoRotateClick(bool ticked) {
    Guarded([&] { Settings->SetAutoRotate(ticked); });
}

void TMosaroMain::TrackBarQualityChange(int position) {
    Guarded([&] { Settings->SetQuality(position * 10); });
}

void TMosaroMain::btnPortaitClick(bool down) {
    if (down) {
        Guarded([&] { Settings->SetPortrait(true); });
    }
}

void TMosaroMain::btnLandscapeClick(bool down) {
    if (down) {
        Guarded([&] { Settings->SetPortrait(false); });
    }
}

void TMosaroMain::edtOutputFolderChange(const QString& text) {
    Guarded([&] { Settings->SetOutputFolder(ToStd(text)); });
}

void TMosaroMain::cmbPaperSizeChange(int index) {
    if (index >= 0) {
        Guarded([&] { Settings->SetPaperSize(index); });
    }
}

void TMosaroMain::BrowseOutputFolder() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Select Directory"), edtOutputFolder->text(), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty()) {
        edtOutputFolder->setText(folder);
    }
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
    ListModel->OpenProject(ToStd(dialog.selectedFiles().first()));
    for (int column = 0; column < TImageList::ColumnCount; ++column) {
        FilesListView->setColumnWidth(column, ImageList.ColumnWidth(column));
    }
}

void TMosaroMain::actSaveExecute() {
    for (int column = 0; column < TImageList::ColumnCount; ++column) {
        ImageList.SetColumnWidth(column, FilesListView->columnWidth(column));
    }
    if (!ListModel->SaveProject()) {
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
    for (int column = 0; column < TImageList::ColumnCount; ++column) {
        ImageList.SetColumnWidth(column, FilesListView->columnWidth(column));
    }
    ListModel->SaveProjectAs(ToStd(dialog.selectedFiles().first()));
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
        PrintImageList(ListPrinter(), ImageList.Entries());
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
        Opener(EntryPath(ImageList.Entry(static_cast<std::size_t>(row))));
    }
}

template <class TChange>
void TMosaroMain::Rearrange(TChange change) {
    const int row = FilesListView->SelectedRow();
    std::optional<TImageListEntry> selected;
    if (row >= 0) {
        selected = ImageList.Entry(static_cast<std::size_t>(row));
    }
    ListModel->Change(change);
    if (selected) {
        const auto& entries = ImageList.Entries();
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
    if (ImageList.IsEmpty() || Running()) {
        return;
    }
    // Options are taken once, now: a change made while the job runs applies to the next job.
    TConversionOptions options = ReadConversionOptions(*Settings);
    if (ApplyDefaultOutputFolder(options)) {
        Settings->SetOutputFolder(options.OutputFolder);
    }
    Timer1.stop();
    Progress->setValue(0);
    Runner->Start(ImageList.EntryPaths(), ToStd(edtFileName->text()), std::move(options));
    UpdateActions();
}

void TMosaroMain::actStopExecute() {
    if (Running()) {
        Runner->RequestStop();
    }
}

void TMosaroMain::JobEnded(const TConversionOutcome& outcome) {
    UpdateActions();
    if (outcome.Failed) {
        // The progress keeps its position after an error.
        ShowError(this, outcome.ErrorMessage);
        ShowJobNotices(outcome.Result);
    } else if (outcome.Result.Stopped) {
        Progress->setValue(0);
        ShowJobNotices(outcome.Result);
    } else {
        Progress->setValue(100);
        Timer1.start();
        ShowJobNotices(outcome.Result);
        if (!outcome.Result.PathToOpen.empty()) {
            Opener(outcome.Result.PathToOpen);
        }
    }
    emit JobFinished();
}

void TMosaroMain::ShowJobNotices(const TConversionResult& result) {
    QString text;
    if (result.Stopped) {
        text = tr("The conversion was stopped; the PDF that was being written was not kept.");
    }
    if (!result.UnreadableImages.empty()) {
        std::vector<QString> lines;
        for (const TUnreadableImage& image : result.UnreadableImages) {
            lines.push_back(QString::fromStdString(image.Path) + QStringLiteral(": ") +
                            QString::fromStdString(image.Reason));
        }
        if (!text.isEmpty()) {
            text += QStringLiteral("\n\n");
        }
        text += tr("These images could not be read and have no page:") + NoticeList(lines);
    }
    if (!result.Collisions.empty()) {
        std::vector<QString> lines;
        for (const TOutputCollision& collision : result.Collisions) {
            QStringList images;
            for (const std::string& image : collision.ImagePaths) {
                images << QString::fromStdString(image);
            }
            lines.push_back(QString::fromStdString(collision.OutputPath) + QStringLiteral(" <- ") +
                            images.join(QStringLiteral(", ")));
        }
        if (!text.isEmpty()) {
            text += QStringLiteral("\n\n");
        }
        text += tr("Several images were written to the same PDF; it holds the last of them:") +
                NoticeList(lines);
    }
    if (!text.isEmpty()) {
        ShowMessage(this, result.Stopped ? TMessageKind::Information : TMessageKind::Warning, text);
    }
}

void TMosaroMain::Timer1Timer() {
    Timer1.stop();
    Progress->setValue(0);
}

} // namespace mosaro
