#include "ui/ApplicationMenu.h"

#include "ui/AboutBox.h"
#include "ui/MainActions.h"
#include "ui/QtChild.h"
#include "ui/RibbonIcons.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QWidgetAction>

namespace mosaro {

namespace {

// The menu's texts are the window's.
QString WindowText(const char* text) {
    return QCoreApplication::translate("mosaro::TMosaroMain", text);
}

// A menu entry's widget that takes no room but the focus, which it hands on to its proxy.
// (A menu passes over an entry whose widget has no size.)
class TFocusStop : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {1, 1}; }
};

// The two buttons below the items, side by side in one row. Each is also an entry of the menu,
// named by its caption: the arrow keys reach it (its button takes the focus), Return runs it
// and a screen reader hears its name. The second entry has no row of its own; it hands the
// focus to its button in the first one.
void AddClosingButtons(QMenu* menu, const TMainActions& actions) {
    auto* buttons = MakeChild<QWidget>(menu);
    auto* row = MakeChild<QHBoxLayout>(buttons);
    row->setContentsMargins(8, 4, 8, 4);
    row->addStretch(1);
    // Each button shows its command's caption and picture.
    auto* closeButton =
        MakeChild<QPushButton>(row, actions.actExit->icon(), actions.actExit->text());
    closeButton->setObjectName(QStringLiteral("btnMenuClose"));
    closeButton->setStatusTip(actions.actExit->statusTip());
    auto* optionsButton =
        MakeChild<QPushButton>(row, actions.actOptions->icon(), actions.actOptions->text());
    optionsButton->setObjectName(QStringLiteral("btnMenuOptions"));
    buttons->setFocusPolicy(Qt::TabFocus);
    buttons->setFocusProxy(closeButton);
    auto* optionsStop = MakeChild<TFocusStop>(menu);
    optionsStop->setFocusPolicy(Qt::TabFocus);
    optionsStop->setFocusProxy(optionsButton);

    QAction* exit = actions.actExit;
    QAction* options = actions.actOptions;
    const auto closeMosaro = [menu, exit] {
        menu->close();
        exit->trigger();
    };
    const auto showOptions = [options] { options->trigger(); };
    QObject::connect(closeButton, &QPushButton::clicked, menu, closeMosaro);
    QObject::connect(optionsButton, &QPushButton::clicked, menu, showOptions);
    auto* closeEntry = MakeChild<QWidgetAction>(menu, menu);
    closeEntry->setObjectName(QStringLiteral("StartMenuClose"));
    closeEntry->setText(closeButton->text());
    closeEntry->setDefaultWidget(buttons);
    QObject::connect(closeEntry, &QAction::triggered, menu, closeMosaro);
    menu->addAction(closeEntry);
    auto* optionsEntry = MakeChild<QWidgetAction>(menu, menu);
    optionsEntry->setObjectName(QStringLiteral("StartMenuOptions"));
    optionsEntry->setText(optionsButton->text());
    optionsEntry->setDefaultWidget(optionsStop);
    QObject::connect(optionsEntry, &QAction::triggered, menu, showOptions);
    menu->addAction(optionsEntry);
}

} // namespace

QMenu* MakeApplicationMenu(QWidget* window, const TMainActions& actions) {
    auto* menu = MakeChild<QMenu>(window, window);
    menu->setObjectName(QStringLiteral("StartMenu"));
    menu->addAction(actions.actNew);
    menu->addAction(actions.actOpen);
    const QString saveProject =
        WindowText(QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Save Project"));
    QMenu* saveMenu = menu->addMenu(RibbonIcon(TRibbonIcon::SaveProject), saveProject);
    saveMenu->setObjectName(QStringLiteral("SaveProjectMenu"));
    saveMenu->addSection(saveProject);
    saveMenu->addAction(actions.actSave);
    saveMenu->addAction(actions.actSaveAs);
    QMenu* printMenu =
        menu->addMenu(RibbonIcon(TRibbonIcon::Print),
                      WindowText(QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Print Project List")));
    printMenu->setObjectName(QStringLiteral("PrintProjectListMenu"));
    printMenu->addSection(WindowText(QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "Print")));
    printMenu->addAction(actions.actPrintSetup);
    printMenu->addAction(actions.actPrint);
    QAction* about =
        menu->addAction(WindowText(QT_TRANSLATE_NOOP("mosaro::TMosaroMain", "About Mosaro")),
                        window, [window] { ShowAboutBox(window); });
    about->setObjectName(QStringLiteral("actAbout"));
    menu->addAction(actions.actExit);
    menu->addSeparator();
    AddClosingButtons(menu, actions);
    return menu;
}

} // namespace mosaro
