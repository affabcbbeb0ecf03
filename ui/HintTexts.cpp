/*
 * Builds the rich hints (title, note, picture, help line) of the main window's controls and menu
 * entries. The texts come from three sources: fixed texts, texts whose picture is chosen when the
 * hint shows, and the option table. DesignedRichHint answers for a single name without needing a
 * window. InstallDesignedRichHints finds each named object in the window and gives the controller
 * either a hint or a provider that is called when the hint shows. Fixed hints are installed first,
 * because the providers and the copies made at the end read what StartButton and the other sources
 * already hold; the function returns the names it found no object for.
 */
#include "ui/HintTexts.h"

#include "core/OptionTable.h"
#include "ui/CommandTable.h"
#include "ui/Translations.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace mosaro {

namespace {

// Views into string literals, so the tables can be constexpr and need no copies. Shortcut, when
// set, points to a member of TMainActions and is passed to CommandRow to find the shortcut text.
struct THintText {
    QStringView Name;
    QStringView Title;
    QStringView Note;
    // The command whose shortcut the title names in brackets after it.
    QAction* TMainActions::*Shortcut = nullptr;
};

// Hints fixed per control or menu entry.
constexpr std::array FixedHints{
    THintText{u"actNew", u"Start new project",
              u"Start the new project. You can add the images to the project and generate the "
              u"new PDF document from it.",
              &TMainActions::actNew},
    THintText{u"actOpen", u"Open existing project",
              u"Open the project from the hard disk. You can work with project in few steps by "
              u"saving your work and open it later",
              &TMainActions::actOpen},
    THintText{u"actSave", u"Save project",
              u"Save the list of the images to the hard disk. You can open the project later to "
              u"continue your work",
              &TMainActions::actSave},
    THintText{u"actSaveAs", u"Save project as",
              u"Save the current project with the different name"},
    THintText{hintnames::PrintProjectList, u"Print the project",
              u"You can print the list of the images included in your project"},
    THintText{u"actExit", u"Close Mosaro",
              u"Close Mosaro application when you finished use it and return to the desktop",
              &TMainActions::actExit},
    THintText{u"btnAddImage", u"Add Image", u"Add new image to the project images list",
              &TMainActions::actInsertImage},
    THintText{u"btnAddFolder", u"Add folder",
              u"Add all available images from the folder to the project. If you have to add a "
              u"lot of images stored in the same folder at once then use this option",
              &TMainActions::actInsertFolder},
    THintText{u"btnMoveUp", u"Move image up",
              u"Move the image file up in the list close to the start of the document",
              &TMainActions::actMoveUp},
    THintText{u"btnMoveDown", u"Move image down",
              u"Move the image down closer to the end of the document.",
              &TMainActions::actMoveDown},
    THintText{u"btnClear", u"Clear images list",
              u"Clear the list of the images which you added to the project",
              &TMainActions::actClear},
    THintText{u"btnRemove", u"Remove image",
              u"Remove image from the list if you don't want to include it to the resulting PDF "
              u"document.",
              &TMainActions::actRemove},
    THintText{u"ToolbarQuality", u"PDF quality",
              u"Specify the quality of the resulting PDF file. The size of the file will grow "
              u"when you increase the quality"},
    THintText{u"btnRun", u"Produce PDF document", u"Click this button to start conversion process.",
              &TMainActions::actRun},
    THintText{u"StartButton", u"Mosaro",
              u"Click here to open or save the project or to access the application options "},
    THintText{hintnames::StatusPanel1, u"Mosaro home",
              u"Visit Mosaro's home page to read how to use the program and what is new."},
    THintText{hintnames::StatusPanel2, u"Work progress", u"The JPEG to PDF conversion indicator"},
};

// Hints chosen when shown, for controls without one of their own. The quality slider takes its
// group's whole hint and has no text here.
constexpr std::array ChosenHints{
    THintText{u"FilesList", u"Images List",
              u"The list of the images which will be added to PDF document. You can drag images "
              u"here from the file manager, rearrange it or remove from the list"},
    THintText{u"edtOutputFolder", u"Output folder",
              u"Specify the folder where the resulting PDF file will be stored."},
    THintText{u"edtFileName", u"PDF file name",
              u"Specify the name of the resulting file. If the option to produce the every file "
              u"to separate PDF file is not selected one file is produced with given name"},
};

// The option controls' hints come from the option table: a button of a pair shows its own
// picture, any other control StartButton's (looked up when shown).
struct TOptionHint {
    QString Name;
    QString Title;
    QString Note;
    // True for a choice of a control, whose hint keeps that choice's own picture; false for the
    // control itself, which shows StartButton's picture.
    bool OwnPicture;
};

QString FromTable(std::string_view text) {
    // The explicit length means the table's view need not end in a null.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Made on each call: the texts are in the language installed at that moment.
std::vector<TOptionHint> OptionHints() {
    std::vector<TOptionHint> made;
    // Rows without a hint title give nothing, and a row's control and each of its choices can each
    // add one entry.
    for (const TOptionRow& row : OptionRows()) {
        const TOptionControl& control = row.Control;
        if (!control.HintTitle.empty()) {
            made.push_back({FromTable(control.Name), OptionTableText(control.HintTitle),
                            OptionTableText(control.Hint), false});
        }
        for (const TOptionChoice& choice : control.Choices) {
            if (!choice.HintTitle.empty()) {
                made.push_back({FromTable(choice.Name), OptionTableText(choice.HintTitle),
                                OptionTableText(choice.Hint), true});
            }
        }
    }
    return made;
}

std::optional<TOptionHint> FindOptionHint(QStringView name) {
    // Each lookup rebuilds the whole list with the current texts and scans it linearly.
    for (TOptionHint& hint : OptionHints()) {
        if (hint.Name == name) {
            return std::move(hint);
        }
    }
    return std::nullopt;
}

// The slider has no hint text of its own; both DesignedRichHint and installation redirect it to
// its group.
constexpr QStringView QualitySlider = u"TrackBarQuality";
constexpr QStringView QualityGroup = u"ToolbarQuality";

struct THintCopy {
    QStringView From;
    QStringView To;
};

// The copies made once the window is built, in this order.
constexpr std::array StartUpCopies{
    THintCopy{u"actExit", hintnames::CloseMosaroButton},
    THintCopy{u"actNew", u"btnNew"},
    THintCopy{u"actOpen", u"btnOpen"},
    THintCopy{u"actSave", u"btnSave"},
    THintCopy{hintnames::PrintProjectList, u"actPrint"},
};

// StartButton's hint ends with this line under a rule; the link it names opens the home page.
constexpr QStringView HelpLineText = u"More help: click \"Mosaro home\" in the status bar";

TRichHint MakeHint(const THintText& text) {
    // Title and note go through HintTableText; the other two members stay empty until the caller
    // fills them.
    TRichHint hint{HintTableText(text.Title.toString().toStdString()),
                   HintTableText(text.Note.toString().toStdString()),
                   {},
                   {}};
    if (text.Shortcut != nullptr) {
        // For example, the New command's title becomes "Start new project (…)", with ShortcutText
        // of its command row in the brackets.
        hint.Title += QStringLiteral(" (%1)").arg(ShortcutText(CommandRow(text.Shortcut)));
    }
    // Only StartButton gets the help line, which points to the status bar's home link.
    if (text.Name == u"StartButton") {
        hint.HelpLine = HintTableText(HelpLineText.toString().toStdString());
    }
    return hint;
}

template <std::size_t N>
const THintText* FindText(const std::array<THintText, N>& table, QStringView name) {
    for (const THintText& text : table) {
        if (text.Name == name) {
            return &text;
        }
    }
    return nullptr;
}

QObject* FindObject(QWidget* window, QStringView name) {
    const QString key = name.toString();
    // A menu is looked for first and its menuAction returned, so a hint for a menu is attached to
    // its entry in the parent menu or bar.
    if (auto* menu = window->findChild<QMenu*>(key)) {
        return menu->menuAction();
    }
    if (auto* widget = window->findChild<QWidget*>(key)) {
        return widget;
    }
    // Actions are looked for last, after any widget with the same name.
    if (auto* action = window->findChild<QAction*>(key)) {
        return action;
    }
    // The portrait button's name is often written the way it is spoken.
    if (name == u"btnPortait") {
        return FindObject(window, u"btnPortrait");
    }
    return nullptr;
}

QIcon OwnPictureOf(const QObject* object) {
    if (object == nullptr) {
        return {};
    }
    // A richHintPicture property overrides the icon; objects that are neither buttons nor actions
    // have no picture of their own.
    const QVariant property = object->property("richHintPicture");
    if (property.isValid()) {
        return property.value<QIcon>();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(object)) {
        return button->icon();
    }
    if (const auto* action = qobject_cast<const QAction*>(object)) {
        return action->icon();
    }
    return {};
}

QIcon PictureOf(const QObject* object, const QWidget* window) {
    QIcon picture = OwnPictureOf(object);
    // The window icon stands in when the object has no picture.
    return picture.isNull() ? window->windowIcon() : picture;
}

TRichHint HintOf(const TRichHintController& controller, const QObject* object) {
    // Objects that are neither actions nor widgets, null included, give an empty hint; SetHintOf
    // likewise ignores them.
    if (const auto* action = qobject_cast<const QAction*>(object)) {
        return controller.RichHintFor(action);
    }
    if (const auto* widget = qobject_cast<const QWidget*>(object)) {
        return controller.RichHintFor(widget);
    }
    return {};
}

void SetHintOf(TRichHintController& controller, QObject* object, const TRichHint& hint) {
    if (auto* action = qobject_cast<QAction*>(object)) {
        controller.SetRichHint(action, hint);
    } else if (auto* widget = qobject_cast<QWidget*>(object)) {
        controller.SetRichHint(widget, hint);
    }
}

} // namespace

// Passes through HintTableText the same text as the StatusPanel1 hint title.
QString HomeLinkText() {
    return HintTableText("Mosaro home");
}

std::optional<TRichHint> DesignedRichHint(QStringView name) {
    // The aliases are resolved in order: the portrait button's name, then the slider to its group,
    // then a copy target to its source. So "btnNew" reads the hint of "actNew", and
    // TrackBarQuality reads that of ToolbarQuality.
    if (name == u"btnPortrait") {
        name = u"btnPortait";
    }
    if (name == QualitySlider) {
        name = QualityGroup;
    }
    for (const THintCopy& copy : StartUpCopies) {
        if (copy.To == name) {
            name = copy.From;
        }
    }
    // Fixed texts take precedence over chosen ones, and both over the option table; an option hint
    // carries neither a picture nor a shortcut.
    if (const THintText* text = FindText(FixedHints, name)) {
        return MakeHint(*text);
    }
    if (const THintText* text = FindText(ChosenHints, name)) {
        return MakeHint(*text);
    }
    if (const std::optional<TOptionHint> hint = FindOptionHint(name)) {
        return TRichHint{hint->Title, hint->Note, {}, {}};
    }
    return std::nullopt;
}

QStringList DesignedRichHintNames() {
    QStringList names;
    for (const THintText& text : FixedHints) {
        names << text.Name.toString();
    }
    for (const THintText& text : ChosenHints) {
        names << text.Name.toString();
    }
    for (const TOptionHint& hint : OptionHints()) {
        names << hint.Name;
    }
    // The slider and the copy targets are listed even though they have no text of their own,
    // because DesignedRichHint resolves them.
    names << QualitySlider.toString();
    for (const THintCopy& copy : StartUpCopies) {
        names << copy.To.toString();
    }
    return names;
}

QStringList InstallDesignedRichHints(TRichHintController& controller, QWidget* window) {
    QStringList missing;
    // Each name looked up through find and not found is recorded; lookups made with FindObject
    // directly record nothing.
    const auto find = [&missing, window](QStringView name) {
        QObject* object = FindObject(window, name);
        if (object == nullptr) {
            missing << name.toString();
        }
        return object;
    };

    // Fixed hints are set once, with the picture decided at install time.
    for (const THintText& text : FixedHints) {
        if (QObject* object = find(text.Name)) {
            TRichHint hint = MakeHint(text);
            hint.Picture = PictureOf(object, window);
            SetHintOf(controller, object, hint);
        }
    }

    // These are held as QPointer, so a provider that outlives these buttons sees null, gets an
    // empty icon and shows no picture.
    const QPointer<QObject> addImageButton = FindObject(window, u"btnAddImage");
    const QPointer<QObject> startButton = FindObject(window, u"StartButton");
    for (const THintText& text : ChosenHints) {
        auto* widget = qobject_cast<QWidget*>(find(text.Name));
        if (widget == nullptr) {
            continue;
        }
        TRichHint hint = MakeHint(text);
        if (text.Name == u"FilesList") {
            // The list shows the Add Image button's own picture, looked up each time the hint
            // shows; when the button has none, no picture is shown, not the window icon.
            controller.SetRichHintProvider(widget, [hint, addImageButton] {
                TRichHint shown = hint;
                shown.Picture = OwnPictureOf(addImageButton.data());
                return shown;
            });
        } else {
            // The other chosen hints borrow whatever picture StartButton's hint holds when shown.
            // The controller is captured by reference, so it must outlive the widgets it serves.
            controller.SetRichHintProvider(widget, [hint, startButton, &controller] {
                TRichHint shown = hint;
                shown.Picture = HintOf(controller, startButton.data()).Picture;
                return shown;
            });
        }
    }
    for (const TOptionHint& option : OptionHints()) {
        QObject* object = find(option.Name);
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget == nullptr) {
            continue;
        }
        TRichHint hint{option.Title, option.Note, {}, {}};
        // A choice keeps its own picture, set now; a control reads StartButton's picture when its
        // hint shows.
        if (option.OwnPicture) {
            hint.Picture = PictureOf(object, window);
            SetHintOf(controller, object, hint);
        } else {
            controller.SetRichHintProvider(widget, [hint, startButton, &controller] {
                TRichHint shown = hint;
                shown.Picture = HintOf(controller, startButton.data()).Picture;
                return shown;
            });
        }
    }
    if (auto* slider = qobject_cast<QWidget*>(find(QualitySlider))) {
        const QPointer<QObject> group = FindObject(window, QualityGroup);
        // The slider shows its group's whole current hint, picture included.
        controller.SetRichHintProvider(
            slider, [group, &controller] { return HintOf(controller, group.data()); });
    }

    // Copies are made last, so each source already holds its installed hint; btnNew, for example,
    // gets actNew's title, note and picture.
    for (const THintCopy& copy : StartUpCopies) {
        QObject* target = find(copy.To);
        if (target == nullptr) {
            continue;
        }
        const QObject* source = FindObject(window, copy.From);
        TRichHint hint = HintOf(controller, source);
        if (hint.IsEmpty()) {
            // Without the original the copy still says what the control does.
            hint = DesignedRichHint(copy.To).value_or(TRichHint{});
            // DesignedRichHint maps the target back to its source's texts, and the picture is then
            // the target's own, or the window icon.
            hint.Picture = PictureOf(target, window);
        }
        SetHintOf(controller, target, hint);
    }
    // Empty when every named object was found.
    return missing;
}

} // namespace mosaro
