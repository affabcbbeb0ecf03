/*
 * Shows rich hints (a bold title, a note with a picture and an optional help line) in place of
 * Qt's plain tool tips. TRichHintController keeps a table of registered widgets and menu actions
 * and filters every event of the application. A ToolTip event looks up the entry for the hovered
 * widget, walking up its parents, or for the menu action under the cursor. It then fills the one
 * TRichHintPopup the controller owns and places it near the pointer. Clicks, keys, wheel turns,
 * leaving the hinted area or the ten-second timer hide it again.
 */
#include "ui/RichHint.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>
#include <initializer_list>
#include <utility>

namespace mosaro {

namespace {

// How long a hint stays up when the pointer rests, as plain tool tips do.
constexpr int HintLifetimeMs = 10000;
// Where the box appears relative to the pointer: clear of the cursor's arrow.
constexpr QPoint PointerOffset{2, 18};

} // namespace

// The Qt::ToolTip flag makes the box its own tool-tip window even when a parent is given, and
// showing without activating leaves keyboard focus where it was.
TRichHintPopup::TRichHintPopup(QWidget* parent)
    : QFrame(parent, Qt::ToolTip | Qt::BypassGraphicsProxyWidget), TitleLabel(new QLabel(this)),
      PictureLabel(new QLabel(this)), NoteLabel(new QLabel(this)), HelpRule(new QFrame(this)),
      HelpLabel(new QLabel(this)) {
    setObjectName(QStringLiteral("RichHintPopup"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    // Coloured like the desktop's plain tool tips.
    setPalette(QToolTip::palette());
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAutoFillBackground(true);
    for (QWidget* part : std::initializer_list<QWidget*>{TitleLabel, PictureLabel, NoteLabel,
                                                         HelpRule, HelpLabel}) {
        part->setForegroundRole(QPalette::ToolTipText);
    }
    setFixedWidth(BoxWidth);

    QFont titleFont = QToolTip::font();
    titleFont.setBold(true);
    TitleLabel->setFont(titleFont);
    TitleLabel->setWordWrap(true);
    TitleLabel->setTextFormat(Qt::PlainText);

    PictureLabel->setFixedSize(PictureSize, PictureSize);
    PictureLabel->setAlignment(Qt::AlignCenter);

    NoteLabel->setFont(QToolTip::font());
    NoteLabel->setWordWrap(true);
    NoteLabel->setTextFormat(Qt::PlainText);
    NoteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    HelpRule->setFrameShape(QFrame::HLine);
    HelpRule->setFrameShadow(QFrame::Plain);
    HelpLabel->setFont(QToolTip::font());
    HelpLabel->setWordWrap(true);
    HelpLabel->setTextFormat(Qt::PlainText);

    // Both layouts belong to the box once installed.
    auto* body = std::make_unique<QHBoxLayout>().release();
    body->setSpacing(8);
    body->addWidget(PictureLabel, 0, Qt::AlignTop);
    body->addWidget(NoteLabel, 1);

    auto* layout = std::make_unique<QVBoxLayout>(this).release();
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(TitleLabel);
    layout->addLayout(body);
    layout->addWidget(HelpRule);
    layout->addWidget(HelpLabel);
}

// A part is shown only when it has content, so a hint without a picture or help line leaves no
// gap; ShownHint is what Hint() returns.
void TRichHintPopup::SetHint(const TRichHint& hint) {
    ShownHint = hint;
    TitleLabel->setText(hint.Title);
    TitleLabel->setVisible(!hint.Title.isEmpty());
    NoteLabel->setText(hint.Note);
    NoteLabel->setVisible(!hint.Note.isEmpty());
    const bool hasPicture = !hint.Picture.isNull();
    PictureLabel->setPixmap(hasPicture ? hint.Picture.pixmap(QSize(PictureSize, PictureSize))
                                       : QPixmap());
    PictureLabel->setVisible(hasPicture);
    HelpLabel->setText(hint.HelpLine);
    HelpLabel->setVisible(!hint.HelpLine.isEmpty());
    HelpRule->setVisible(!hint.HelpLine.isEmpty());

    // Word-wrapped labels need the height for the fixed width, not the preferred one.
    layout()->activate();
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(BoxWidth)
                                                     : sizeHint().height();
    resize(BoxWidth, height);
}

// Example: pointer at (1800, 1000), available area reaching x 1919 and y 1039, box 250 by 120. The
// start (1802, 1018) runs past both edges, so x becomes 1919 - 250 = 1669 and y becomes 1000 - 120
// - 4 = 876, above the pointer.
void TRichHintPopup::ShowAt(const QPoint& globalPos) {
    QScreen* screen = QGuiApplication::screenAt(globalPos);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    QPoint topLeft = globalPos + PointerOffset;
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        if (topLeft.x() + width() > area.right()) {
            topLeft.setX(std::max(area.left(), area.right() - width()));
        }
        if (topLeft.y() + height() > area.bottom()) {
            // Above the pointer instead of running off the bottom.
            topLeft.setY(std::max(area.top(), globalPos.y() - height() - 4));
        }
    }
    move(topLeft);
    show();
    raise();
}

// The popup has no parent and is owned by PopupBox alone; the filter sits on the application
// object, so it sees the events of every widget, menus included, before they do.
TRichHintController::TRichHintController(QObject* parent)
    : QObject(parent), PopupBox(std::make_unique<TRichHintPopup>()) {
    HideTimer.setSingleShot(true);
    connect(&HideTimer, &QTimer::timeout, this, &TRichHintController::HidePopup);
    qApp->installEventFilter(this);
}

TRichHintController::~TRichHintController() {
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
}

// Registering again replaces the entry, and the destroyed connection is made only the first time;
// a null object is ignored, so no entry has a null key.
void TRichHintController::Register(QObject* object, const TEntry& entry) {
    if (object == nullptr) {
        return;
    }
    if (!Entries.contains(object)) {
        // A destroyed control must not leave a stale key that a new object could reuse.
        connect(object, &QObject::destroyed, this, [this](QObject* gone) { Entries.remove(gone); });
    }
    Entries.insert(object, entry);
}

void TRichHintController::SetRichHint(QWidget* widget, const TRichHint& hint) {
    Register(widget, TEntry{hint, {}, false});
}

void TRichHintController::SetRichHint(QAction* action, const TRichHint& hint) {
    Register(action, TEntry{hint, {}, false});
}

void TRichHintController::SetRichHintProvider(QWidget* widget, THintProvider provider) {
    Register(widget, TEntry{{}, std::move(provider), false});
}

void TRichHintController::SetNoRichHint(QWidget* widget) {
    Register(widget, TEntry{{}, {}, true});
}

// A null slot disconnects every destroyed connection from the object to this controller; this runs
// only when an entry was really removed.
void TRichHintController::ClearRichHint(QObject* widgetOrAction) {
    if (widgetOrAction != nullptr && Entries.remove(widgetOrAction) > 0) {
        disconnect(widgetOrAction, &QObject::destroyed, this, nullptr);
    }
}

// The first registered widget on the way up decides, even a blocking one, and the walk ends at the
// widget's window, so a window's widgets never take a hint from the window's parent. The returned
// pointer points into Entries and lasts only until the table changes.
const TRichHintController::TEntry* TRichHintController::EntryFor(const QWidget* widget,
                                                                 const QWidget** owner) const {
    for (const QWidget* current = widget; current != nullptr; current = current->parentWidget()) {
        const auto found = Entries.constFind(current);
        if (found != Entries.constEnd()) {
            *owner = current;
            return &found.value();
        }
        if (current->isWindow()) {
            break;
        }
    }
    return nullptr;
}

// A provider is called on every request and wins over the stored hint; a blocking entry yields an
// empty hint.
TRichHint TRichHintController::RichHintFor(const QWidget* widget) const {
    const QWidget* owner = nullptr;
    const TEntry* entry = EntryFor(widget, &owner);
    if (entry == nullptr || entry->Blocks) {
        return {};
    }
    return entry->Provider ? entry->Provider() : entry->Hint;
}

// Actions are registered with fixed hints only, so the stored Hint is returned; a null action
// finds no entry.
TRichHint TRichHintController::RichHintFor(const QAction* action) const {
    const auto found = Entries.constFind(action);
    return found == Entries.constEnd() ? TRichHint{} : found->Hint;
}

void TRichHintController::CopyRichHint(const QAction* from, QWidget* to) {
    SetRichHint(to, RichHintFor(from));
}

void TRichHintController::CopyRichHint(const QAction* from, QAction* to) {
    SetRichHint(to, RichHintFor(from));
}

// The source's provider, if any, is called once here and the target keeps that result as a fixed
// hint.
void TRichHintController::CopyRichHint(const QWidget* from, QWidget* to) {
    SetRichHint(to, RichHintFor(from));
}

bool TRichHintController::PopupVisible() const {
    return PopupBox->isVisible();
}

void TRichHintController::HidePopup() {
    HideTimer.stop();
    PopupBox->hide();
    ShownArea = nullptr;
    ShownOwner = nullptr;
}

// SetHint must run before ShowAt, which places the box by the width and height SetHint gave it.
void TRichHintController::ShowPopup(const TRichHint& hint, const QObject* owner,
                                    const QWidget* area, const QPoint& globalPos) {
    PopupBox->SetHint(hint);
    PopupBox->ShowAt(globalPos);
    ShownArea = area;
    ShownOwner = owner;
    HideTimer.start(HintLifetimeMs);
}

bool TRichHintController::ShowToolTip(QWidget* receiver, const QPoint& pos,
                                      const QPoint& globalPos) {
    // In a menu the hint depends on the entry under the cursor; returning false without one leaves
    // the event to the menu as usual.
    if (auto* menu = qobject_cast<QMenu*>(receiver)) {
        QAction* action = menu->actionAt(pos);
        const TRichHint hint = RichHintFor(action);
        if (action == nullptr || hint.IsEmpty()) {
            HidePopup();
            return false;
        }
        QToolTip::hideText();
        ShowPopup(hint, action, menu, globalPos);
        return true;
    }

    const QWidget* owner = nullptr;
    const TEntry* entry = EntryFor(receiver, &owner);
    if (entry == nullptr) {
        // Qt passes the request on to the parents, which find no hint either.
        HidePopup();
        return false;
    }
    const TRichHint hint = entry->Blocks     ? TRichHint{}
                           : entry->Provider ? entry->Provider()
                                             : entry->Hint;
    // Example: a blocked child with no tool tip of its own returns true and the event ends here;
    // with its own tool tip it returns false and Qt shows that one.
    if (hint.IsEmpty()) {
        HidePopup();
        // A plain tool tip of the control itself may still show; nothing from its parents.
        return receiver->toolTip().isEmpty();
    }
    QToolTip::hideText();
    ShowPopup(hint, owner, owner, globalPos);
    return true;
}

void TRichHintController::HideWhenPointerLeaves(QObject* watched, const QEvent* event) {
    if (ShownArea.isNull()) {
        HidePopup();
        return;
    }
    switch (event->type()) {
    case QEvent::Leave:
    case QEvent::Hide:
        if (watched == ShownArea) {
            HidePopup();
        }
        break;
    // The filter sees mouse moves of any widget, so the global position is mapped into the area
    // rather than using the watched widget's coordinates. Moving to the next menu entry stays
    // inside the menu but changes actionAt, so the box closes.
    case QEvent::MouseMove: {
        const auto* move = static_cast<const QMouseEvent*>(event);
        const QPoint local = ShownArea->mapFromGlobal(move->globalPosition().toPoint());
        const auto* menu = qobject_cast<const QMenu*>(ShownArea.data());
        // In a menu the hint belongs to one entry, elsewhere to the whole control.
        const bool stillOver = ShownArea->rect().contains(local) &&
                               (menu == nullptr || menu->actionAt(local) == ShownOwner);
        if (!stillOver) {
            HidePopup();
        }
        break;
    }
    default:
        break;
    }
}

// Only ToolTip events can be consumed here; every other event goes on to its target after the
// popup's state is updated.
bool TRichHintController::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip:
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            const auto* help = static_cast<const QHelpEvent*>(event);
            return ShowToolTip(widget, help->pos(), help->globalPos());
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::ApplicationStateChange:
        if (PopupVisible()) {
            HidePopup();
        }
        break;
    case QEvent::Leave:
    case QEvent::Hide:
    case QEvent::MouseMove:
        // Events of the box itself are skipped so its own Leave, Hide or move never count as the
        // pointer leaving the area.
        if (PopupVisible() && watched != PopupBox.get()) {
            HideWhenPointerLeaves(watched, event);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mosaro
