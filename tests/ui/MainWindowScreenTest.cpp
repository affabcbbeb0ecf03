// The window on screens of every size: ribbon pages that fit by collapsing groups.

#include "tests/ui/WindowTestWorld.h"
#include "ui/MosaroMain.h"
#include "ui/Ribbon.h"

#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using mosaro::TMosaroMain;
using mosaro::TRibbonGroup;
using mosaro::TRibbonPage;
using mosaro::test::TWindowTestWorld;

namespace {

// The groups of the ribbon page at this index, left to right.
QList<TRibbonGroup*> GroupsOf(const TMosaroMain& window, int page) {
    QList<TRibbonGroup*> groups = window.Ribbon()->widget(page)->findChildren<TRibbonGroup*>(
        QString(), Qt::FindDirectChildrenOnly);
    std::sort(groups.begin(), groups.end(),
              [](const TRibbonGroup* a, const TRibbonGroup* b) { return a->x() < b->x(); });
    return groups;
}

void ShowAtWidth(TMosaroMain& window, int width) {
    window.setMinimumWidth(0);
    window.resize(width, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

} // namespace

class MainWindowScreenTest : public QObject {
    Q_OBJECT

private slots:
    void EveryPageFitsTheWindow_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("collapsedAtLeast");
        QTest::addColumn<QStringList>("collapsedAtMost");
        // At 800 pixels only the two rightmost groups of the Options page and the Home page's
        // View give way; in a narrow window most do, and still nothing is cut.
        QTest::newRow("800") << 800 << 0 << QStringList{"Page Layout", "Text", "View"};
        QTest::newRow("480") << 480 << 4 << QStringList();
    }

    void EveryPageFitsTheWindow() {
        QFETCH(int, width);
        QFETCH(int, collapsedAtLeast);
        QFETCH(QStringList, collapsedAtMost);
        TWindowTestWorld world;
        world.WriteSettings("[Window]\nMaximized=0\n");
        TMosaroMain window;
        ShowAtWidth(window, width);
        QStringList collapsed;
        for (int page = 0; page < window.Ribbon()->count(); ++page) {
            window.Ribbon()->setCurrentIndex(page);
            QWidget* shown = window.Ribbon()->widget(page);
            QTRY_VERIFY(shown->isVisible());
            for (TRibbonGroup* group : GroupsOf(window, page)) {
                QVERIFY2(group->geometry().right() < shown->width(), qPrintable(group->Caption()));
                QVERIFY(group->Collapsed() == group->DropDownButton()->isVisible());
                if (group->Collapsed()) {
                    collapsed << group->Caption();
                }
            }
        }
        QVERIFY2(collapsed.size() >= collapsedAtLeast, qPrintable(collapsed.join(", ")));
        if (!collapsedAtMost.isEmpty()) {
            for (const QString& caption : collapsed) {
                QVERIFY2(collapsedAtMost.contains(caption), qPrintable(caption));
            }
        }
    }

    void TheRibbonsGroupsAreNamedApart() {
        // Neighbouring groups named alike ("Arrange images", "Arrange") leave the user to
        // guess which holds what: on every page each group's name starts with its own word.
        TWindowTestWorld world;
        TMosaroMain window;
        for (int page = 0; page < window.Ribbon()->count(); ++page) {
            QStringList firstWords;
            for (TRibbonGroup* group : GroupsOf(window, page)) {
                const QString first = group->Caption().section(QLatin1Char(' '), 0, 0);
                QVERIFY2(!firstWords.contains(first), qPrintable(group->Caption()));
                firstWords.push_back(first);
            }
        }
    }

    void ACollapsedGroupShowsItsControlsBelowItsButton() {
        TWindowTestWorld world;
        world.WriteSettings("[Window]\nMaximized=0\n");
        TMosaroMain window;
        ShowAtWidth(window, 480);
        TRibbonGroup* arrange = nullptr;
        for (TRibbonGroup* group : GroupsOf(window, 0)) {
            if (group->Caption() == QStringLiteral("Sort")) {
                arrange = group;
            }
        }
        QVERIFY(arrange != nullptr);
        QTRY_VERIFY(arrange->Collapsed());
        auto* sortByName = window.findChild<QToolButton*>(QStringLiteral("btnSortByName"));
        QVERIFY(!sortByName->isVisible());

        // Opened from the keyboard: the first control takes the focus; Escape goes back.
        arrange->DropDownButton()->setFocus();
        QTest::keyClick(arrange->DropDownButton(), Qt::Key_Space);
        QTRY_VERIFY(arrange->DropDownPopup()->isVisible());
        QVERIFY(sortByName->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), sortByName);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!arrange->DropDownPopup()->isVisible());

        // With room again the group opens up on its page.
        window.resize(1000, 500);
        QTRY_VERIFY(!arrange->Collapsed());
        QTRY_VERIFY(sortByName->isVisible());
        QVERIFY(arrange->isAncestorOf(sortByName));
    }
};

QTEST_MAIN(MainWindowScreenTest)
#include "MainWindowScreenTest.moc"
