#pragma once

class QWidget;

namespace mosaro {

class TRichHintController;

// Makes a screen reader meet Mosaro's controls as what they are: a checkable button of an
// exclusive group (Portrait and Landscape) is a radio button, whose press runs the same handler
// as a click. Installed once for the application; later calls do nothing.
void InstallAccessibleRoles();
// Call once the window's controls are built: a role Qt settled while a control was being
// built is settled again.
void RefreshAccessibleRoles(QWidget* window);

// Gives every control under the window its hint as accessible description: its status-bar
// hint, else the title and note of its rich hint. A description set already is kept.
void DescribeControls(QWidget* window, const TRichHintController& hints);

} // namespace mosaro
