#pragma once

#include "ui/Ribbon.h"

namespace mosaro {

struct TMainActions;

// The ribbon page "Home": the groups Project (New, Open, Save), Insert (Add Picture, Add
// Folder), Move and remove (Move Up, Move Down, Clear List, Remove), Sort (by name, by date,
// reverse order) and View (the Thumbnails and Page Preview toggles).
// Its buttons run the window's actions.
class THomePage : public TRibbonPage {
    Q_OBJECT
public:
    THomePage(const TMainActions& actions, QWidget* parent);
};

} // namespace mosaro
