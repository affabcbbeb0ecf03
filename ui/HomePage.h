#pragma once

#include "ui/Ribbon.h"

namespace mosaro {

struct TMainActions;

// The ribbon page "Home": the groups Project (New, Open, Save), Insert (Add Picture, Add
// Folder), Arrange images (Move Up, Move Down, Clear List, Remove) and Arrange (the sorts, and
// the Thumbnails toggle, which shows the list as thumbnails instead of columns).
// Its buttons run the window's actions.
class THomePage : public TRibbonPage {
    Q_OBJECT
public:
    THomePage(const TMainActions& actions, QWidget* parent);
};

} // namespace mosaro
