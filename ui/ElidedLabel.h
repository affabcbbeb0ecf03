#pragma once

#include <QLabel>
#include <QString>

class QFontMetrics;

namespace mosaro {

// The text shortened with "..." at its end so that it fits the width; unchanged when it fits.
QString ElideWithDots(const QString& text, const QFontMetrics& metrics, int width);

// A one-line label whose width is the layout's to give, not its text's: it shows its text
// shortened with "..." when the width it got is too small (the tool tip and the accessible
// name keep the text whole), so a long text never widens its window.
class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget* parent = nullptr);

    void SetWholeText(const QString& text);
    const QString& WholeText() const { return Whole; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowFitting();

    QString Whole;
};

} // namespace mosaro
