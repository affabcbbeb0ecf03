/*
 * Tests natural-order name comparison, ImageList sorting by name or by date taken, and the
 * auto-rotate setting. Files go into scratch folders, and modification times are set directly so
 * date sorting does not depend on when the files were written. Sorting checks compare the list's
 * file names in order.
 */
#include "core/ImageList.h"
#include "core/MosaroSettings.h"
#include "core/NaturalOrder.h"
#include "tests/support/ExifFixtures.h"
#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace mosaro {
namespace {

using test::TScratchFolder;
using TNames = std::vector<std::string>;

TNames FileNames(const TImageList& list) {
    TNames names;
    for (const TImageListEntry& entry : list.Entries()) {
        names.push_back(entry.FileName);
    }
    return names;
}

// Sets both access and modification time. AT_FDCWD makes a relative path resolve against the
// working directory.
void SetModificationTime(const std::string& path, std::time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST(NaturalOrder, CountsNumbersAndIgnoresLetterCase) {
    // Each name sorts before the next.
    const TNames ordered = {"",
                            "01.jpg",
                            "1.jpg",
                            "2.jpg",
                            "10.jpg",
                            "a.jpg",
                            "A1.jpg",
                            "a2.jpg",
                            "a10.jpg",
                            "B.jpg",
                            "img 2.jpg",
                            "img1.jpg",
                            "IMG2.jpg",
                            "img2.jpg",
                            "img10.jpg",
                            "img10b",
                            "photo.jpeg",
                            "x99999999999999999999.jpg",
                            "x100000000000000000000.jpg"};
    // Each pair is checked both ways, so the comparison must be antisymmetric as well as ordered.
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        EXPECT_EQ(CompareNaturalOrder(ordered[i], ordered[i]), 0) << ordered[i];
        for (std::size_t j = i + 1; j < ordered.size(); ++j) {
            EXPECT_LT(CompareNaturalOrder(ordered[i], ordered[j]), 0)
                << ordered[i] << " before " << ordered[j];
            EXPECT_GT(CompareNaturalOrder(ordered[j], ordered[i]), 0)
                << ordered[j] << " after " << ordered[i];
        }
    }
}

TEST(ImageListSorting, ByNameInNaturalOrderAndReversed) {
    TScratchFolder folder;
    TScratchFolder other;
    for (const char* name : {"img10.jpg", "img2.png", "IMG3.bmp", "img1.jpg"}) {
        test::WriteText(folder / name, "data");
    }
    test::WriteText(other / "img2.png", "data");
    TImageList list;
    EXPECT_EQ(list.AddImageFolder(folder.Path()), 4U);
    ASSERT_TRUE(list.AddImageFile(other / "img2.png"));
    // Adding sorts in natural order too: 2 before 10.
    const TNames added = FileNames(list);
    // Comparing iterator positions: img10.jpg must appear after img2.png.
    EXPECT_GT(std::find(added.begin(), added.end(), "img10.jpg"),
              std::find(added.begin(), added.end(), "img2.png"));

    list.SortByName();
    EXPECT_EQ(FileNames(list),
              (TNames{"img1.jpg", "img2.png", "img2.png", "IMG3.bmp", "img10.jpg"}));
    // Equal names keep an order that depends on nothing but their folders.
    EXPECT_LT(CompareNaturalOrder(list.Entry(1).Folder, list.Entry(2).Folder), 0);

    list.ReverseOrder();
    EXPECT_EQ(FileNames(list),
              (TNames{"img10.jpg", "IMG3.bmp", "img2.png", "img2.png", "img1.jpg"}));
    // A project keeps the order it was saved in.
    list.SaveProjectAs(folder / "sorted.list");
    TImageList reopened;
    reopened.OpenProject(folder / "sorted.list");
    EXPECT_EQ(reopened.Entries(), list.Entries());
    // Adding sorts the whole list again.
    test::WriteText(folder / "img0.jpg", "data");
    ASSERT_TRUE(list.AddImageFile(folder / "img0.jpg"));
    EXPECT_EQ(FileNames(list),
              (TNames{"img0.jpg", "img1.jpg", "img2.png", "img2.png", "IMG3.bmp", "img10.jpg"}));

    // Sorting or reversing an empty list must do nothing and leave it empty.
    TImageList empty;
    empty.SortByName();
    empty.SortByDateTaken();
    empty.ReverseOrder();
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(ImageListSorting, ByDateTakenElseModificationTimeTiesByName) {
    TScratchFolder folder;
    const auto jpeg =
        test::EncodeJpeg({.Width = 4, .Height = 4}, test::SolidPixels(4, 4, test::Blue));
    auto withDate = [&](const char* date) {
        return test::WithExifSegment(
            jpeg, test::ExifBlock({.Orientation = 1, .DateTaken = date, .BigEndian = false}));
    };
    // Taken in 2001 and 2003 but copied (modified) later in the opposite order.
    folder.WriteFile("b-2003.jpg", withDate("2003:05:05 12:00:00"));
    folder.WriteFile("a-2001.jpg", withDate("2001:05:05 12:00:00"));
    SetModificationTime(folder / "a-2001.jpg", 1700000000);
    SetModificationTime(folder / "b-2003.jpg", 1600000000);
    // Without a date taken: the modification time, 2002 and 2004.
    folder.WriteFile("c-2002.jpg", jpeg);
    SetModificationTime(folder / "c-2002.jpg", 1020000000);
    // An all-zero date counts as no date, so this file falls back to its modification time.
    folder.WriteFile("d-2004.jpg", withDate("0000:00:00 00:00:00"));
    SetModificationTime(folder / "d-2004.jpg", 1085000000);
    // Same moment: by name, numbers counted.
    folder.WriteFile("e10.jpg", jpeg);
    folder.WriteFile("e9.jpg", jpeg);
    SetModificationTime(folder / "e10.jpg", 1090000000);
    SetModificationTime(folder / "e9.jpg", 1090000000);

    TImageList list;
    ASSERT_EQ(list.AddImageFolder(folder.Path()), 6U);
    // gone.jpg is added and then deleted, so it has neither date nor modification time and must
    // sort last.
    test::WriteText(folder / "gone.jpg", "data");
    ASSERT_TRUE(list.AddImageFile(folder / "gone.jpg"));
    ::unlink((folder / "gone.jpg").c_str());

    list.SortByDateTaken();
    // Files with a date taken and files with only a modification time are interleaved on one
    // timeline.
    EXPECT_EQ(FileNames(list), (TNames{"a-2001.jpg", "c-2002.jpg", "b-2003.jpg", "d-2004.jpg",
                                       "e9.jpg", "e10.jpg", "gone.jpg"}));
}

TEST(MosaroSettingsAutoRotate, OnByDefaultStoredAsOneOrZero) {
    TScratchFolder folder;
    const std::string path = folder / "Mosaro.ini";
    TMosaroSettings settings(path);
    EXPECT_TRUE(settings.AutoRotate());
    settings.SetAutoRotate(false);
    // The setting is written at once, as a single line under an [Output] section, with 0 or 1 as
    // the value.
    EXPECT_EQ(test::ReadText(path), "[Output]\nAutoRotate=0\n");
    EXPECT_FALSE(TMosaroSettings(path).AutoRotate());
    settings.SetAutoRotate(true);
    EXPECT_EQ(test::ReadText(path), "[Output]\nAutoRotate=1\n");
    // A value that is neither 0 nor 1, under lower-case names, must not turn auto-rotate off.
    test::WriteText(path, "[output]\nautorotate = junk\n");
    EXPECT_TRUE(settings.AutoRotate());
}

} // namespace
} // namespace mosaro
