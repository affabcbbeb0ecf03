#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <string>

class QWidget;

namespace mosaro {

enum class TMessageKind { Error, Warning, Information };

// The text of the error box: the message with a full stop appended when its last character
// sorts after '.' (a letter, a digit, a quote ...).
QString ErrorBoxText(const std::string& message);

// Shows a message in a box titled "Mosaro". Tests replace the display so that they read the
// text instead of blocking on a modal box.
using TMessageDisplay = std::function<void(QWidget* parent, TMessageKind kind, const QString&)>;
// Installs a display (an empty one restores the message boxes); returns the one it replaces.
TMessageDisplay SetMessageDisplay(TMessageDisplay display);

// The error of a failed command: critical icon, OK button, the text of ErrorBoxText.
void ShowError(QWidget* parent, const std::string& message);
// Runs a handler of a control or command; an error it raises is shown in the "Mosaro" box and
// the window goes on.
template <class THandler>
void Guarded(QWidget* parent, THandler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowError(parent, error.what());
    }
}

// A notice after a command that worked (for example the images a job could not read).
void ShowMessage(QWidget* parent, TMessageKind kind, const QString& text);

} // namespace mosaro
