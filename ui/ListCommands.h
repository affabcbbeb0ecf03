#pragma once

#include <QCoreApplication>
#include <functional>
#include <string>

class QWidget;

namespace mosaro {

class TImageList;
class TImageListModel;
class TListArea;

// The commands on the image list: adding pictures and folders, moving, removing and clearing
// entries, rearranging the whole list and opening the selected picture. Moving and removing
// work on every entry selected in the list area and keep the moved entries selected. Their texts
// are the window's.
class TListCommands {
    Q_DECLARE_TR_FUNCTIONS(mosaro::TMosaroMain)
public:
    using TOpener = std::function<void(const std::string& path)>;

    // The opener shows a picture with the desktop's program for it.
    TListCommands(QWidget* window, TImageListModel& model, TListArea& list, TOpener opener);

    void InsertImage();
    void InsertFolder();
    void MoveUp();
    void MoveDown();
    void Remove();
    void Clear();
    void PreviewImage();
    void SortByName();
    void SortByDate();
    void ReverseOrder();

private:
    // Runs a change of the whole list's order and keeps the selected entry selected.
    void Rearrange(const std::function<void(TImageList&)>& change);

    QWidget* Window;
    TImageListModel& Model;
    TListArea& List;
    TOpener Opener;
};

} // namespace mosaro
