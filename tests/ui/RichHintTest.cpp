/*
 * Tests of the rich-hint controller against a hand-built window whose widgets, actions and menus
 * carry the object names the designed hints are keyed by. Each test gets a fresh window and a
 * fresh controller. Most tests first install the designed hints over the window. They then either
 * ask the controller for a piece's hint or send tool-tip, key and mouse events and watch whether
 * its popup is shown. The checks cover which pieces get hints, pictures looked up at show time
 * from other buttons or the window icon, hints copied at install time, the hint texts, and the
 * popup's fixed width and growing height.
 */
#include "ui/RichHint.h"

#include "ui/HintTexts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace mosaro {
namespace {

// Qt widgets belong to their parent; this makes one and hands back the plain pointer.
template <class T, class... TArgs>
T* Child(TArgs&&... args) {
    // The unique_ptr only guards construction and then gives up ownership. The Qt parent passed
    // among the arguments, or the layout, menu or action the object is handed to later, is what
    // deletes it.
    return std::make_unique<T>(std::forward<TArgs>(args)...).release();
}

// Each colour makes a distinct icon, so comparing cacheKey values ties a hint's picture to the
// exact icon it was taken from.
QIcon SolidIcon(Qt::GlobalColor colour) {
    QPixmap pixmap(32, 32);
    pixmap.fill(colour);
    return {pixmap};
}

// A stand-in for the main window: its pieces carry the names the real window gives them.
class THintedWindow {
public:
    // Every piece is parented to Window, directly or through a layout, menu or widget action, so
    // destroying Window at fixture teardown frees all of them.
    THintedWindow() : Window(std::make_unique<QWidget>()) {
        auto* layout = Child<QVBoxLayout>(Window.get());
        auto* ribbon = Child<QHBoxLayout>();
        layout->addLayout(ribbon);
        // Each button's object name and text are the name exactly as written, because the hints
        // are looked up by these names.
        for (const char* name : {"btnNew", "btnOpen", "btnSave", "btnAddImage", "btnAddFolder",
                                 "btnMoveUp", "btnMoveDown", "btnClear", "btnRemove", "btnPortait",
                                 "btnLandscape", "btnRun", "StartButton"}) {
            auto* button = Child<QToolButton>(Window.get());
            button->setObjectName(name);
            button->setText(name);
            ribbon->addWidget(button);
        }
        // Only these two buttons get icons. Later tests expect them as the pictures of other
        // pieces' hints: the list, and the separate-images box and output-folder field.
        Button("btnAddImage")->setIcon(SolidIcon(Qt::green));
        Button("StartButton")->setIcon(SolidIcon(Qt::blue));

        // The group carries its own picture in the richHintPicture property and holds the slider.
        // The tests expect the slider's hint to share the group's picture and note.
        Quality = Child<QWidget>(Window.get());
        Quality->setObjectName("ToolbarQuality");
        Quality->setProperty("richHintPicture", SolidIcon(Qt::yellow));
        Slider = Child<QSlider>(Qt::Horizontal, Quality);
        Slider->setObjectName("TrackBarQuality");
        Child<QHBoxLayout>(Quality)->addWidget(Slider);
        ribbon->addWidget(Quality);

        // A QSpinBox has an inner QLineEdit editor, and the tests check that neither the box nor
        // its editor gets a hint.
        Margin = Child<QSpinBox>(Window.get());
        Margin->setObjectName("edtLeftMargin");
        ribbon->addWidget(Margin);
        for (const char* name : {"edtSeparateImages", "edtSameFolder", "edtStretch"}) {
            auto* box = Child<QCheckBox>(name, Window.get());
            box->setObjectName(name);
            ribbon->addWidget(box);
        }
        for (const char* name : {"edtOutputFolder", "edtFileName"}) {
            auto* field = Child<QLineEdit>(Window.get());
            field->setObjectName(name);
            ribbon->addWidget(field);
        }

        // The tree's viewport and header are separate widgets, and a hint test asks about each of
        // them.
        List = Child<QTreeWidget>(Window.get());
        List->setObjectName("FilesList");
        List->setHeaderLabels({"File name", "File location"});
        layout->addWidget(List);

        auto* link = Child<QLabel>(HomeLinkText(), Window.get());
        link->setObjectName(hintnames::StatusPanel1.toString());
        auto* progress = Child<QProgressBar>(Window.get());
        progress->setObjectName(hintnames::StatusPanel2.toString());
        layout->addWidget(link);
        layout->addWidget(progress);

        // The menu holds top-level actions, a Save submenu, a Print submenu named by a hintnames
        // constant, and a widget action carrying a push button below the entries.
        Menu = Child<QMenu>(Window.get());
        Menu->setObjectName("StartMenu");
        for (const char* name : {"actNew", "actOpen"}) {
            Menu->addAction(Action(name));
        }
        QMenu* save = Menu->addMenu("Save Project");
        save->addAction(Action("actSave"));
        save->addAction(Action("actSaveAs"));
        PrintMenu = Menu->addMenu("Print Project List");
        QMenu* print = PrintMenu;
        print->setObjectName(hintnames::PrintProjectList.toString());
        print->addAction(Action("actPrintSetup"));
        print->addAction(Action("actPrint"));
        Menu->addAction(Action("actExit"));
        // The "Close Mosaro" button sits below the entries.
        auto* buttons = Child<QWidget>();
        auto* close = Child<QPushButton>("Close Mosaro", buttons);
        close->setObjectName(hintnames::CloseMosaroButton.toString());
        auto* buttonsAction = Child<QWidgetAction>(Menu);
        // The widget action takes ownership of the parentless buttons widget here.
        buttonsAction->setDefaultWidget(buttons);
        Menu->addAction(buttonsAction);
        // The progress bar has no picture of its own, and a test expects its hint to show this
        // window icon.
        Window->setWindowIcon(SolidIcon(Qt::magenta));
        // The icon is set after the menu is built and before any test installs hints; the btnOpen
        // hint is expected to carry exactly this icon.
        Action("actOpen")->setIcon(SolidIcon(Qt::red));
    }

    // Returns the existing action of that name or creates one parented to Window. The menu and the
    // tests therefore share one object per name, and repeated calls never make a duplicate. An
    // unknown name quietly yields a new action that sits in no menu.
    QAction* Action(const char* name) {
        if (auto* action = Window->findChild<QAction*>(name)) {
            return action;
        }
        auto* action = Child<QAction>(name, Window.get());
        action->setObjectName(name);
        return action;
    }
    // Null when no tool button has that name.
    QToolButton* Button(const char* name) const { return Window->findChild<QToolButton*>(name); }

    std::unique_ptr<QWidget> Window;
    QWidget* Quality = nullptr;
    QSlider* Slider = nullptr;
    QSpinBox* Margin = nullptr;
    QTreeWidget* List = nullptr;
    QMenu* Menu = nullptr;
    QMenu* PrintMenu = nullptr;
};

// Builds a ToolTip help event at a widget-local point plus its global equivalent and delivers it
// synchronously, as a hover would.
void SendToolTip(QWidget* widget, QPoint pos) {
    QHelpEvent event(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
}

// Window is declared before Controller, so the controller is destroyed first, while the widgets it
// was installed on still exist.
class RichHintTest : public testing::Test {
protected:
    THintedWindow Window;
    TRichHintController Controller;
};

// Install returns the designed names it could not find. It returns none for the full window and
// every one of them for a bare widget.
TEST_F(RichHintTest, EveryNamedPieceOfTheWindowGetsItsHint) {
    EXPECT_EQ(InstallDesignedRichHints(Controller, Window.Window.get()), QStringList());

    QWidget bare;
    TRichHintController other;
    EXPECT_EQ(InstallDesignedRichHints(other, &bare).size(), DesignedRichHintNames().size());
}

// The icon is changed after installing, so the expected picture proves it is read when the hint is
// asked for, not at install time.
TEST_F(RichHintTest, HintsChosenWhenShown) {
    InstallDesignedRichHints(Controller, Window.Window.get());

    // The list, its inner parts included, shows the "Add Picture" button's picture as it is
    // when the hint comes up.
    Window.Button("btnAddImage")->setIcon(SolidIcon(Qt::cyan));
    // The list, its viewport and its header all resolve to the list's hint, so hovering any inner
    // part behaves the same.
    for (const QWidget* part : {static_cast<QWidget*>(Window.List), Window.List->viewport(),
                                static_cast<QWidget*>(Window.List->header())}) {
        const TRichHint hint = Controller.RichHintFor(part);
        EXPECT_EQ(hint.Title, "Images List");
        EXPECT_EQ(hint.Picture.cacheKey(), Window.Button("btnAddImage")->icon().cacheKey());
    }

    // The slider's hint has its own title but takes its note and picture from the enclosing group.
    const TRichHint group = Controller.RichHintFor(Window.Quality);
    const TRichHint slider = Controller.RichHintFor(Window.Slider);
    EXPECT_EQ(slider.Title, "PDF quality");
    EXPECT_EQ(slider.Note, group.Note);
    EXPECT_FALSE(slider.Picture.isNull());
    EXPECT_EQ(slider.Picture.cacheKey(), group.Picture.cacheKey());

    // Both pieces borrow StartButton's icon as their picture.
    for (const char* name : {"edtSeparateImages", "edtOutputFolder"}) {
        const TRichHint hint = Controller.RichHintFor(Window.Window->findChild<QWidget*>(name));
        EXPECT_EQ(hint.Picture.cacheKey(), Window.Button("StartButton")->icon().cacheKey()) << name;
    }
    EXPECT_EQ(Controller.RichHintFor(Window.Window->findChild<QWidget*>("edtSameFolder")).Note,
              "The output folder is the same as input folder. This option is only valid if you "
              "selected to convert the separate images to PDF files");

    // A margin field has none, neither on the field nor on its editor.
    EXPECT_TRUE(Controller.RichHintFor(Window.Margin).IsEmpty());
    // findChild finds the spin box's internal editor, which must not inherit a hint either.
    EXPECT_TRUE(Controller.RichHintFor(Window.Margin->findChild<QLineEdit*>()).IsEmpty());
}

// These pieces take a whole hint copied from another piece at install time, title and picture
// included.
TEST_F(RichHintTest, StartUpCopiesTakeTheWholeHint) {
    InstallDesignedRichHints(Controller, Window.Window.get());

    const TRichHint open = Controller.RichHintFor(Window.Button("btnOpen"));
    EXPECT_EQ(open.Title, "Open existing project (Ctrl+O)");
    EXPECT_EQ(open.Picture.cacheKey(), Window.Action("actOpen")->icon().cacheKey());
    EXPECT_EQ(Controller.RichHintFor(Window.Button("btnSave")).Title, "Save project (Ctrl+S)");
    EXPECT_EQ(Controller.RichHintFor(Window.Action("actPrint")).Title, "Print the project");
    const TRichHint close = Controller.RichHintFor(
        Window.Window->findChild<QWidget*>(hintnames::CloseMosaroButton.toString()));
    EXPECT_EQ(close.Title, "Close Mosaro (Alt+X)");
    EXPECT_EQ(close.Note,
              "Close Mosaro application when you finished use it and return to the desktop");
    // An entry of the Print submenu with no hint stays empty even though its neighbour actPrint
    // has one.
    EXPECT_TRUE(Controller.RichHintFor(Window.Action("actPrintSetup")).IsEmpty());

    // Pieces without a picture of their own show the window's.
    const TRichHint progress = Controller.RichHintFor(
        Window.Window->findChild<QWidget*>(hintnames::StatusPanel2.toString()));
    EXPECT_EQ(progress.Title, "Work progress");
    EXPECT_EQ(progress.Picture.cacheKey(), Window.Window->windowIcon().cacheKey());

    // A copy is a snapshot: changing the original later leaves it alone.
    Controller.SetRichHint(Window.Action("actOpen"), TRichHint{"Changed", "Changed", {}, {}});
    EXPECT_EQ(Controller.RichHintFor(Window.Button("btnOpen")).Title,
              "Open existing project (Ctrl+O)");
}

// Every designed name must yield a hint with a non-empty title and none of the listed wrong
// spellings or desktop wording in its title or note.
TEST_F(RichHintTest, TextsCarryNoTyposOrForeignDesktopWording) {
    for (const QString& name : DesignedRichHintNames()) {
        const std::optional<TRichHint> hint = DesignedRichHint(name);
        ASSERT_TRUE(hint.has_value()) << name.toStdString();
        EXPECT_FALSE(hint->Title.isEmpty()) << name.toStdString();
        for (const char* wrong : {"dcument", "conevert", "Windows", "Lanscape"}) {
            EXPECT_FALSE(hint->Note.contains(wrong)) << name.toStdString();
            EXPECT_FALSE(hint->Title.contains(wrong)) << name.toStdString();
        }
    }
    const std::optional<TRichHint> start = DesignedRichHint(u"StartButton");
    ASSERT_TRUE(start.has_value());
    EXPECT_TRUE(start->Note.endsWith("options ")); // the trailing blank is part of the text
    EXPECT_TRUE(start->HelpLine.contains(HomeLinkText()));
    EXPECT_EQ(DesignedRichHint(u"TrackBarQuality")->Note,
              DesignedRichHint(u"ToolbarQuality")->Note);
    // No designed hint exists for the margin field, which matches its empty hint in the window.
    EXPECT_FALSE(DesignedRichHint(u"edtLeftMargin").has_value());
}

TEST_F(RichHintTest, ToolTipRequestShowsThePopupOnlyWhereAHintExists) {
    InstallDesignedRichHints(Controller, Window.Window.get());
    // The window is shown first, so tool-tip events reach visible widgets and the popup can
    // appear.
    Window.Window->show();

    SendToolTip(Window.List->viewport(), {10, 10});
    ASSERT_TRUE(Controller.PopupVisible());
    EXPECT_EQ(Controller.Popup()->Hint().Title, "Images List");
    // The popup takes the fixed BoxWidth whatever its text.
    EXPECT_EQ(Controller.Popup()->width(), TRichHintPopup::BoxWidth);

    // Hovering a margin field afterwards takes the hint away and shows none.
    SendToolTip(Window.Margin, {2, 2});
    // A tool-tip request over a piece without a hint hides the current popup instead of leaving it
    // up.
    EXPECT_FALSE(Controller.PopupVisible());

    SendToolTip(Window.Slider, {2, 2});
    ASSERT_TRUE(Controller.PopupVisible());
    EXPECT_EQ(Controller.Popup()->Hint().Title, "PDF quality");

    // A key press puts it away, as it does a plain tool tip.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // The key goes to the slider, not to the popup, and still hides it.
    QApplication::sendEvent(Window.Slider, &key);
    EXPECT_FALSE(Controller.PopupVisible());
}

TEST_F(RichHintTest, MenuEntriesShowTheHintOfTheEntryUnderThePointer) {
    InstallDesignedRichHints(Controller, Window.Window.get());
    // Popping the menu up lays out its entries, so actionGeometry returns real rectangles.
    Window.Menu->popup(QPoint(0, 0));

    // The centre of the entry's rectangle, in menu coordinates, is where the tool-tip request
    // lands so the controller picks that entry.
    const QPoint open = Window.Menu->actionGeometry(Window.Action("actOpen")).center();
    SendToolTip(Window.Menu, open);
    ASSERT_TRUE(Controller.PopupVisible());
    EXPECT_EQ(Controller.Popup()->Hint().Title, "Open existing project (Ctrl+O)");

    // Moving on to another entry takes it away.
    const QPoint exit = Window.Menu->actionGeometry(Window.Action("actExit")).center();
    // A plain mouse move onto another entry, with no new tool-tip request, is expected to hide the
    // popup.
    QMouseEvent move(QEvent::MouseMove, exit, Window.Menu->mapToGlobal(exit), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Window.Menu, &move);
    EXPECT_FALSE(Controller.PopupVisible());

    // The button below the entries is a widget of the menu with a hint of its own.
    auto* close = Window.Menu->findChild<QWidget*>(hintnames::CloseMosaroButton.toString());
    SendToolTip(close, {2, 2});
    ASSERT_TRUE(Controller.PopupVisible());
    EXPECT_EQ(Controller.Popup()->Hint().Title, "Close Mosaro (Alt+X)");

    QMenu* print = Window.PrintMenu;
    print->popup(QPoint(0, 0));
    const QPoint setup = print->actionGeometry(Window.Action("actPrintSetup")).center();
    // actPrintSetup has no hint, so a tool-tip request over it in the submenu shows nothing.
    SendToolTip(print, setup);
    EXPECT_FALSE(Controller.PopupVisible());
    // Both menus are closed so no popup stays open after the test.
    print->close();
    Window.Menu->close();
}

TEST_F(RichHintTest, PopupIsAFixedWidthBoxThatGrowsWithItsNote) {
    // The popup is used alone here, without a controller.
    TRichHintPopup popup;
    popup.SetHint({"Short", "One line", SolidIcon(Qt::red), {}});
    const int shortHeight = popup.height();
    // The note repeated eight times is about 300 characters, which at the fixed width wraps over
    // several lines. The box is expected to grow by more than 50 pixels.
    popup.SetHint({"Title", QString("A longer note that needs many lines. ").repeated(8),
                   SolidIcon(Qt::red), "Help line"});
    EXPECT_EQ(popup.width(), TRichHintPopup::BoxWidth);
    EXPECT_GT(popup.height(), shortHeight + 50);
    // Showing it gives the labels their laid-out geometry before their sizes are checked.
    popup.ShowAt(QPoint(0, 0));

    // Every shown label has room for all of its wrapped text, and the title is bold.
    for (const QLabel* label : popup.findChildren<QLabel*>()) {
        // Hidden and empty labels are skipped. heightForWidth gives the height the wrapped text
        // needs at the label's current width.
        if (label->isVisibleTo(&popup) && !label->text().isEmpty()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << label->text().toStdString();
        }
        if (label->text() == "Title") {
            EXPECT_TRUE(label->font().bold());
        }
    }
}

} // namespace
} // namespace mosaro
