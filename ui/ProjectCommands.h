#pragma once

#include <QCoreApplication>
#include <memory>
#include <string>

class QMenu;
class QPrinter;
class QWidget;

namespace mosaro {

class TFilesListView;
class TImageListModel;

// The commands on project files and on the printed list: open, save, save as, printer set-up
// and print. The list is read from and written to the project file with the widths of its
// columns. Their texts are the window's.
class TProjectCommands {
    Q_DECLARE_TR_FUNCTIONS(mosaro::TMosaroMain)
public:
    // The application menu is closed before a dialog shows.
    TProjectCommands(QWidget* window, TImageListModel& model, TFilesListView& columns,
                     QMenu& applicationMenu);
    ~TProjectCommands();
    TProjectCommands(const TProjectCommands&) = delete;
    TProjectCommands& operator=(const TProjectCommands&) = delete;

    // Asks for a project file and opens it.
    void Open();
    // Replaces the list by the project file's; entries whose paths cannot be a path are named
    // in a warning.
    void OpenProject(const std::string& path);
    // Writes the project file the list came from, else asks for one.
    void Save();
    void SaveAs();
    void PrintSetup();
    void Print();
    // The printer the list prints on; Printer Setup changes its page set-up for the next print.
    QPrinter& Printer();

private:
    void StoreColumnWidths();
    void SaveProjectTo(const std::string& path);
    void CloseApplicationMenu();

    QWidget* Window;
    TImageListModel& Model;
    TFilesListView& Columns;
    QMenu& ApplicationMenu;
    std::unique_ptr<QPrinter> ListPrinter;
};

} // namespace mosaro
