#pragma once

class QStyle;

namespace mosaro {

// The application's style, but with the keyboard's focus drawn as a solid frame in the
// highlight colour, clear to see on the ribbon's tabs. One for the application, owned by it.
QStyle* FocusFrameStyle();

} // namespace mosaro
