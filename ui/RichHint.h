#pragma once

#include <QFrame>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPoint;

namespace mosaro {

// A rich hint: a bold title, a note and a picture, with an optional help line under a rule.
struct TRichHint {
    QString Title;
    QString Note;
    QIcon Picture;
    QString HelpLine;

    bool IsEmpty() const { return Title.isEmpty() && Note.isEmpty(); }
};

// The box that shows one rich hint: 250 pixels wide, title in bold on top, the picture at the
// left of the note, the help line at the bottom. A tool-tip window: it never takes the focus.
class TRichHintPopup : public QFrame {
    Q_OBJECT

public:
    static constexpr int BoxWidth = 250;
    static constexpr int PictureSize = 32;

    explicit TRichHintPopup(QWidget* parent = nullptr);

    void SetHint(const TRichHint& hint);
    const TRichHint& Hint() const { return ShownHint; }
    // Shows the box below and right of a global point, kept on that point's screen.
    void ShowAt(const QPoint& globalPos);

private:
    TRichHint ShownHint;
    QLabel* TitleLabel;
    QLabel* PictureLabel;
    QLabel* NoteLabel;
    QFrame* HelpRule;
    QLabel* HelpLabel;
};

// Shows the rich hint of a registered widget or menu entry when Qt asks for a tool tip.
//
// A widget's hint also covers its inner parts (a list's viewport and header, a spin box's
// editor) and any child without a hint of its own; SetNoRichHint stops that for a child. A
// menu entry's hint is found through the action under the cursor. Controls without a hint
// get no rich hint, so Qt's plain tool tip (if any) is shown as usual.
class TRichHintController : public QObject {
    Q_OBJECT

public:
    // Chooses a widget's hint each time it is about to be shown.
    using THintProvider = std::function<TRichHint()>;

    explicit TRichHintController(QObject* parent = nullptr);
    ~TRichHintController() override;
    TRichHintController(const TRichHintController&) = delete;
    TRichHintController& operator=(const TRichHintController&) = delete;

    void SetRichHint(QWidget* widget, const TRichHint& hint);
    void SetRichHint(QAction* action, const TRichHint& hint);
    void SetRichHintProvider(QWidget* widget, THintProvider provider);
    // The widget and its children show no rich hint, whatever their parents have.
    void SetNoRichHint(QWidget* widget);
    void ClearRichHint(QObject* widgetOrAction);

    // The hint that hovering the widget would show (provider called); empty when none.
    TRichHint RichHintFor(const QWidget* widget) const;
    // The hint registered for the menu entry; empty when none.
    TRichHint RichHintFor(const QAction* action) const;

    // A snapshot of one hint given to another widget or entry (later changes are not shared).
    void CopyRichHint(const QAction* from, QWidget* to);
    void CopyRichHint(const QAction* from, QAction* to);
    void CopyRichHint(const QWidget* from, QWidget* to);

    // The popup as it is now; for tests and screenshots.
    const TRichHintPopup* Popup() const { return PopupBox.get(); }
    bool PopupVisible() const;
    void HidePopup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TEntry {
        TRichHint Hint;
        THintProvider Provider;
        bool Blocks = false; // registered as "no rich hint"
    };

    void Register(QObject* object, const TEntry& entry);
    bool ShowToolTip(QWidget* receiver, const QPoint& pos, const QPoint& globalPos);
    // The widget whose registration decides for this widget, or nullptr.
    const TEntry* EntryFor(const QWidget* widget, const QWidget** owner) const;
    void ShowPopup(const TRichHint& hint, const QObject* owner, const QWidget* area,
                   const QPoint& globalPos);
    void HideWhenPointerLeaves(QObject* watched, const QEvent* event);

    QHash<const QObject*, TEntry> Entries;
    std::unique_ptr<TRichHintPopup> PopupBox;
    QPointer<const QWidget> ShownArea;  // the widget the shown hint belongs to
    QPointer<const QObject> ShownOwner; // the widget or action registered for it
    QTimer HideTimer;
};

} // namespace mosaro
