/*
 * Sends user messages either to an installed display function or to a modal QMessageBox titled
 * Mosaro; ShowError first applies ErrorBoxText's full-stop rule.
 */
#include "ui/ErrorDisplay.h"

#include <QMessageBox>
#include <utility>

namespace mosaro {

namespace {

TMessageDisplay& CurrentDisplay() {
    // A function-local static, made on first use; it stays empty until SetMessageDisplay installs
    // a display.
    static TMessageDisplay display;
    return display;
}

void ShowMessageBox(QWidget* parent, TMessageKind kind, const QString& text) {
    const QString title = QStringLiteral("Mosaro");
    switch (kind) {
    case TMessageKind::Error:
        QMessageBox::critical(parent, title, text);
        break;
    case TMessageKind::Warning:
        QMessageBox::warning(parent, title, text);
        break;
    case TMessageKind::Information:
        QMessageBox::information(parent, title, text);
        break;
    }
}

} // namespace

QString ErrorBoxText(const std::string& message) {
    QString text = QString::fromStdString(message);
    // The last byte is compared as unsigned, so the bytes of multi-byte UTF-8 characters count as
    // above '.'. "cannot open" becomes "cannot open."; "done." and "(x)" stay as they are.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        text += QLatin1Char('.');
    }
    return text;
}

TMessageDisplay SetMessageDisplay(TMessageDisplay display) {
    return std::exchange(CurrentDisplay(), std::move(display));
}

void ShowMessage(QWidget* parent, TMessageKind kind, const QString& text) {
    if (CurrentDisplay()) {
        CurrentDisplay()(parent, kind, text);
    } else {
        ShowMessageBox(parent, kind, text);
    }
}

void ShowError(QWidget* parent, const std::string& message) {
    ShowMessage(parent, TMessageKind::Error, ErrorBoxText(message));
}

} // namespace mosaro
