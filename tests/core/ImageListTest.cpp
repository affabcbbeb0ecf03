/*
 * Exercises the image list and its project file format through their public calls, on real files,
 * folders and named pipes in a scratch folder. The image list tests add files, folders and dropped
 * paths, then check the order through FileNames: each addition sorts the whole list again, while
 * moves hold only until the next addition. The project file tests write the CRLF format by hand,
 * parse corrupt and oversized text into a TProjectData, and check that failed opens and saves
 * throw EProjectFileError with exact messages while earlier files stay as they were.
 */
#include "core/ImageList.h"

#include "core/ImageListEntry.h"
#include "core/ProjectFile.h"
#include "tests/support/EnvironmentOverride.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScratchFolder.h"

#include <climits>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

namespace mosaro {
namespace {

using test::ReadText;
using test::TScratchFolder;
using test::WriteText;

// Copies each entry's file name in list order, so a whole order can be compared against one TNames
// literal.
std::vector<std::string> FileNames(const TImageList& list) {
    std::vector<std::string> names;
    for (const TImageListEntry& entry : list.Entries()) {
        names.push_back(entry.FileName);
    }
    return names;
}

using TNames = std::vector<std::string>;

// The slash is added only when the folder lacks one, so "/pics/" and "/pics" give the same path.
TEST(ImageList, EntryPathJoinsFolderAndName) {
    EXPECT_EQ(EntryPath({"a.jpg", "/pics/", 0}), "/pics/a.jpg");
    EXPECT_EQ(EntryPath({"a.jpg", "/pics", 0}), "/pics/a.jpg");
    // A file added without a folder stays relative instead of moving to the root.
    EXPECT_EQ(EntryPath({"a.jpg", "", 0}), "a.jpg");
}

// Sets up both kinds of candidate: names whose extension is or is not an image type, plus a folder
// and a named pipe that carry a .jpg name but are not regular files.
TEST(ImageList, AddImageFileAcceptsOnlyRegularImageFiles) {
    TScratchFolder folder;
    for (const char* name :
         {"x.JPEG", "x.Gif", "x.TIFF", "x.heif", "x.WebP", "x.psd", "noext", "x.jpg.txt"}) {
        WriteText(folder / name, "data");
    }
    std::filesystem::create_directory(folder / "y.jpg");
    mkfifo((folder / "pipe.jpg").c_str(), 0600);

    TImageList list;
    // The extension decides, in any letter case; the content is read only when converting.
    for (const char* name : {"x.JPEG", "x.Gif", "x.TIFF", "x.heif", "x.WebP"}) {
        // AddImageFile returns the new position as an optional, so a position of 0 still passes
        // EXPECT_TRUE; only a refused file gives an empty result.
        EXPECT_TRUE(list.AddImageFile(folder / name)) << name;
    }
    // "x.JPEG/" is an existing regular file followed by a slash, which is no path to a file, so it
    // is refused along with the missing one.
    for (const char* name :
         {"x.psd", "noext", "x.jpg.txt", "y.jpg", "pipe.jpg", "missing.png", "x.JPEG/"}) {
        EXPECT_FALSE(list.AddImageFile(folder / name)) << name;
    }
    // Only the five accepted names made entries; the refused ones left nothing behind.
    ASSERT_EQ(list.Count(), 5U);
    // x.Gif sorts ahead of the other four, and its folder is stored with a trailing slash, the
    // form EntryPath joins without adding one.
    EXPECT_EQ(list.Entry(0), (TImageListEntry{"x.Gif", folder.Path() + "/", 0}));
}

TEST(ImageList, AddingSortsByNameAndKeepsDuplicates) {
    TScratchFolder folder;
    for (const char* name : {"b.jpg", "a.png", "10.bmp", "2.jpg"}) {
        WriteText(folder / name, "data");
    }
    // Each addition says where the entry went, as a list view needs to show it.
    TImageList list;
    // Each return is the index the new entry took: b.jpg is alone at 0, then a.png and 10.bmp each
    // go in front of everything already there.
    EXPECT_EQ(list.AddImageFile(folder / "b.jpg"), 0U);
    EXPECT_EQ(list.AddImageFile(folder / "a.png"), 0U);
    EXPECT_EQ(list.AddImageFile(folder / "10.bmp"), 0U);
    EXPECT_EQ(FileNames(list), (TNames{"10.bmp", "a.png", "b.jpg"}));
    // Numbers count as numbers: 2 comes before 10, as people count.
    EXPECT_EQ(list.AddImageFile(folder / "2.jpg"), 0U);
    // The list is 2.jpg, 10.bmp, a.png, b.jpg, so the second a.png goes after the first one, at
    // index 3.
    EXPECT_EQ(list.AddImageFile(folder / "a.png"), 3U); // after the equal name
    EXPECT_EQ(FileNames(list), (TNames{"2.jpg", "10.bmp", "a.png", "a.png", "b.jpg"}));
    // A missing file gives an empty optional and the list keeps its five entries.
    EXPECT_EQ(list.AddImageFile(folder / "missing.jpg"), std::nullopt);

    // A moved order stands until the next file is added, which sorts the whole list again.
    list.MoveUp(4);
    // b.jpg, moved up from index 4, now stands above the second a.png.
    EXPECT_EQ(FileNames(list), (TNames{"2.jpg", "10.bmp", "a.png", "b.jpg", "a.png"}));
    // Adding 2.jpg sorts again: b.jpg returns below both a.png entries and the new 2.jpg goes
    // after the old one, at index 1.
    EXPECT_EQ(list.AddImageFile(folder / "2.jpg"), 1U);
    EXPECT_EQ(FileNames(list), (TNames{"2.jpg", "2.jpg", "10.bmp", "a.png", "a.png", "b.jpg"}));
}

TEST(ImageList, DroppedFilesAndFoldersAreAddedInTheirOrder) {
    TScratchFolder folder;
    std::filesystem::create_directory(folder / "pics");
    for (const char* name : {"pics/c.png", "pics/a.jpg", "pics/notes.txt", "b.bmp", "d.txt"}) {
        WriteText(folder / name, "data");
    }
    TImageList list;
    // The three images are a.jpg and c.png from the folder plus b.bmp; d.txt, notes.txt and the
    // missing file add nothing.
    EXPECT_EQ(list.AddDroppedPaths(
                  {folder / "d.txt", folder / "pics", folder / "b.bmp", folder / "missing.png"}),
              3U);
    // The result is one sorted list, not the drop order: the folder's files and the loose file
    // interleave by name.
    EXPECT_EQ(FileNames(list), (TNames{"a.jpg", "b.bmp", "c.png"}));
    // b.bmp was dropped as a file but is stored with the folder it lies in, ending in a slash.
    EXPECT_EQ(list.Entry(1).Folder, folder.Path() + "/");
    EXPECT_EQ(list.AddDroppedPaths({}), 0U);
}

// Nine files and a folder named like an image: f has no extension, h.svg is not a taken type, and
// sub.jpg is a folder whose contents are not entered.
TEST(ImageList, AddImageFolderTakesTheTopLevelOnlyHiddenFilesIncluded) {
    TScratchFolder folder;
    for (const char* name :
         {"c.jpg", ".hidden.jpg", "b.JPEG", "a.png", "d.bmp", "e.gif", "g.TIF", "f", "h.svg"}) {
        WriteText(folder / name, "data");
    }
    std::filesystem::create_directory(folder / "sub.jpg");
    WriteText(folder / "sub.jpg/deep.jpg", "data");

    TImageList list;
    // Nine files minus f and h.svg leaves seven.
    EXPECT_EQ(list.AddImageFolder(folder.Path()), 7U);
    // The hidden file sorts first, its leading dot coming before the letters.
    EXPECT_EQ(FileNames(list),
              (TNames{".hidden.jpg", "a.png", "b.JPEG", "c.jpg", "d.bmp", "e.gif", "g.TIF"}));
    for (const TImageListEntry& entry : list.Entries()) {
        EXPECT_EQ(entry.Folder, folder.Path() + "/");
    }
    // With a trailing slash the folder is the same; a missing folder or a file adds nothing.
    EXPECT_EQ(list.AddImageFolder(folder.Path() + "/"), 7U);
    // Index 13 is from the second batch, so the slash passed in is not doubled.
    EXPECT_EQ(list.Entry(13).Folder, folder.Path() + "/");
    EXPECT_EQ(list.AddImageFolder(folder / "missing"), 0U);
    EXPECT_EQ(list.AddImageFolder(folder / "c.jpg"), 0U);
    EXPECT_EQ(list.Count(), 14U);
}

TEST(ImageList, MovingRemovingAndClearing) {
    TImageList list;
    list.SetProjectFileName("/p/project.list");
    TScratchFolder folder;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
        WriteText(folder / name, "data");
        list.AddImageFile(folder / name);
    }
    // A move that cannot happen, at either end or outside the list, returns the index it was given
    // and changes nothing.
    EXPECT_EQ(list.MoveUp(0), 0U);
    EXPECT_EQ(list.MoveDown(3), 3U);
    EXPECT_EQ(list.MoveDown(99), 99U);
    EXPECT_EQ(list.MoveUp(99), 99U);
    EXPECT_EQ(FileNames(list), (TNames{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));

    // Moving index 2 up swaps c.jpg with b.jpg and returns its new index 1.
    EXPECT_EQ(list.MoveUp(2), 1U);
    EXPECT_EQ(FileNames(list), (TNames{"a.jpg", "c.jpg", "b.jpg", "d.jpg"}));
    EXPECT_EQ(list.MoveDown(0), 1U);
    EXPECT_EQ(FileNames(list), (TNames{"c.jpg", "a.jpg", "b.jpg", "d.jpg"}));
    // MoveEntry takes the entry out and puts it at the target index of the shortened list: c.jpg
    // leaves index 0 and lands at 3, the end.
    list.MoveEntry(0, 3);
    EXPECT_EQ(FileNames(list), (TNames{"a.jpg", "b.jpg", "d.jpg", "c.jpg"}));
    // From index 3 back to 1: a, b and d close up and c.jpg goes between a.jpg and b.jpg.
    list.MoveEntry(3, 1);
    EXPECT_EQ(FileNames(list), (TNames{"a.jpg", "c.jpg", "b.jpg", "d.jpg"}));
    // A target past the end and a removal past the end both leave the list as it was; only
    // Remove(1) takes out c.jpg.
    list.MoveEntry(1, 7);
    list.Remove(9);
    list.Remove(1);
    EXPECT_EQ(FileNames(list), (TNames{"a.jpg", "b.jpg", "d.jpg"}));

    // Clear empties the entries but keeps the project file name, while New resets both.
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.ProjectFileName(), "/p/project.list");
    list.AddImageFile(folder / "a.jpg");
    list.New();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.ProjectFileName(), "");
}

// Works on sets of indices, as a list view hands out its selection.
TEST(ImageList, SelectedEntriesMoveAndGoAsOne) {
    TImageList list;
    TScratchFolder folder;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) {
        WriteText(folder / name, "data");
        list.AddImageFile(folder / name);
    }
    using TIndices = std::vector<std::size_t>;
    // A block and a loose entry, given out of order and twice: each moves one place and
    // keeps its order; the gap between them stays.
    EXPECT_TRUE(list.CanMoveUp({4, 1, 2, 4}));
    // Duplicates drop and the indices are taken as 1, 2, 4: b.jpg and c.jpg move above a.jpg,
    // e.jpg moves above d.jpg, and the new indices come back sorted.
    EXPECT_EQ(list.MoveUp(TIndices{4, 1, 2, 4}), (TIndices{0, 1, 3}));
    EXPECT_EQ(FileNames(list), (TNames{"b.jpg", "c.jpg", "a.jpg", "e.jpg", "d.jpg"}));
    // Now at the top: stopped, nothing moves, not even the entries further down.
    EXPECT_FALSE(list.CanMoveUp({0, 1, 3}));
    // One blocked entry holds the whole selection, so the returned indices equal the ones passed
    // in.
    EXPECT_EQ(list.MoveUp(TIndices{0, 1, 3}), (TIndices{0, 1, 3}));
    EXPECT_EQ(FileNames(list), (TNames{"b.jpg", "c.jpg", "a.jpg", "e.jpg", "d.jpg"}));

    EXPECT_TRUE(list.CanMoveDown({0, 1, 3}));
    // Going down, e.jpg, c.jpg and b.jpg each pass one neighbour, landing at 4, 2 and 1.
    EXPECT_EQ(list.MoveDown(TIndices{0, 1, 3}), (TIndices{1, 2, 4}));
    EXPECT_EQ(FileNames(list), (TNames{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}));
    EXPECT_FALSE(list.CanMoveDown({1, 2, 4}));
    EXPECT_EQ(list.MoveDown(TIndices{1, 2, 4}), (TIndices{1, 2, 4}));
    EXPECT_EQ(FileNames(list), (TNames{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}));
    // Nothing selected, or a position outside the list: nothing to move.
    for (const TIndices& none : {TIndices{}, TIndices{2, 9}}) {
        EXPECT_FALSE(list.CanMoveUp(none));
        EXPECT_FALSE(list.CanMoveDown(none));
        list.MoveUp(none);
        list.MoveDown(none);
    }
    EXPECT_EQ(FileNames(list), (TNames{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}));

    // Dragged together: in their order before the entry that was at the position, which may
    // be one of them; a position past the end appends.
    EXPECT_EQ(list.MoveBefore({4, 0, 9}, 2), (TIndices{1, 2}));
    EXPECT_EQ(FileNames(list), (TNames{"b.jpg", "a.jpg", "e.jpg", "c.jpg", "d.jpg"}));
    // b.jpg and a.jpg go to the end in list order, at indices 3 and 4.
    EXPECT_EQ(list.MoveBefore({0, 1}, 99), (TIndices{3, 4}));
    EXPECT_EQ(FileNames(list), (TNames{"e.jpg", "c.jpg", "d.jpg", "b.jpg", "a.jpg"}));
    // The target b.jpg is itself selected; c.jpg and b.jpg end at 2 and 3, behind e.jpg and d.jpg,
    // the unselected entries that stood before position 3.
    EXPECT_EQ(list.MoveBefore({1, 3}, 3), (TIndices{2, 3}));
    EXPECT_EQ(FileNames(list), (TNames{"e.jpg", "d.jpg", "c.jpg", "b.jpg", "a.jpg"}));
    // c.jpg and a.jpg go to the front in list order: c, a, e, d, b.
    EXPECT_EQ(list.MoveBefore({4, 2}, 0), (TIndices{0, 1}));
    // The three selected entries are already the last three, so the order stays.
    EXPECT_EQ(list.MoveBefore({2, 3, 4}, 2), (TIndices{2, 3, 4})); // onto itself
    EXPECT_EQ(FileNames(list), (TNames{"c.jpg", "a.jpg", "e.jpg", "d.jpg", "b.jpg"}));

    // Each index names a position before any removal: 0, 1 and 3 (c, a, d) go, while the repeated
    // 3 and the out-of-range 9 are ignored.
    list.Remove(TIndices{3, 0, 9, 3, 1});
    EXPECT_EQ(FileNames(list), (TNames{"e.jpg", "b.jpg"}));
    list.Remove(TIndices{});
    EXPECT_EQ(list.Count(), 2U);
}

// The header gives the column count then the entry count, each cw line one column width, and each
// entry line a column, a row, a number and the text, with column 0 holding the file name and
// column 1 the folder.
TEST(ProjectFile, TheSevenLineExampleByteForByte) {
    TScratchFolder folder;
    const std::string path = folder / "pics.list";
    const std::string expected = "2,2\r\n"
                                 "cw 0,120\r\n"
                                 "cw 1,300\r\n"
                                 "0,0,0,a.jpg\r\n"
                                 "1,0,-1,/pics/\r\n"
                                 "0,1,0,b.png\r\n"
                                 "1,1,-1,/pics/\r\n";
    TProjectData project;
    project.Entries = {{"a.jpg", "/pics/", 0}, {"b.png", "/pics/", 0}};
    project.ColumnWidths = {120, 300};
    // Formatting gives the exact bytes, with CRLF after every line.
    EXPECT_EQ(FormatProjectFile(project), expected);

    TImageList list;
    WriteText(path, expected);
    // Opening parses the same bytes back to equal entries and widths and remembers the path.
    list.OpenProject(path);
    EXPECT_EQ(list.Entries(), project.Entries);
    EXPECT_EQ(list.ColumnWidth(0), 120);
    EXPECT_EQ(list.ColumnWidth(1), 300);
    EXPECT_EQ(list.ProjectFileName(), path);
    // The file is deleted so the next check shows SaveProject rewrote it under the remembered
    // name.
    std::filesystem::remove(path);
    EXPECT_TRUE(list.SaveProject());
    EXPECT_EQ(ReadText(path), expected);
}

TEST(ProjectFile, SaveAndOpenRoundTripKeepsAMovedOrder) {
    TScratchFolder folder;
    std::filesystem::create_directory(folder / "with space");
    for (const char* name : {"a.jpg", "b.png", "c.bmp", "ä ö.jpeg"}) {
        WriteText(folder / ("with space/" + std::string(name)), "data");
    }
    TImageList list;
    // The folder adds a.jpg, b.png, c.bmp and the non-ASCII name, and a second a.jpg joins the
    // first.
    list.AddImageFolder(folder / "with space");
    list.AddImageFile(folder / "with space/a.jpg");
    // Swapping the two a.jpg entries keeps the names alike, while MoveUp(4) puts the last entry
    // above the one before it; that order is what the saved file must keep.
    list.MoveDown(0);
    list.MoveUp(4);
    list.SetColumnWidth(1, 333);
    const std::vector<TImageListEntry> entries = list.Entries();
    ASSERT_EQ(entries.size(), 5U);

    // Without a project file name SaveProject returns false; SaveProjectAs sets the name.
    EXPECT_FALSE(list.SaveProject()); // no project file yet: the caller asks for a name
    const std::string path = folder / "order.list";
    list.SaveProjectAs(path);
    EXPECT_EQ(list.ProjectFileName(), path);

    TImageList reopened;
    reopened.OpenProject(path);
    // Entries match in the moved order, with the blank and non-ASCII bytes in the name intact.
    EXPECT_EQ(reopened.Entries(), entries);
    EXPECT_EQ(reopened.ColumnWidth(1), 333);

    // Saving again writes the same bytes.
    const std::string first = ReadText(path);
    EXPECT_TRUE(reopened.SaveProject());
    EXPECT_EQ(ReadText(path), first);

    // A read order stands until a file is added, which sorts the whole list again.
    reopened.AddImageFile(folder / "with space/b.png");
    // Adding b.png sorts again, so the list is back in name order with each duplicate beside its
    // twin.
    EXPECT_EQ(FileNames(reopened),
              (TNames{"a.jpg", "a.jpg", "b.png", "b.png", "c.bmp", "ä ö.jpeg"}));
}

TEST(ProjectFile, EmptyListAndUnreadableFiles) {
    TScratchFolder folder;
    const std::string path = folder / "empty.list";
    TImageList list;
    // An empty list still writes a header and both width lines, 200 and 400 being the default
    // widths.
    list.SaveProjectAs(path);
    EXPECT_EQ(ReadText(path), "2,0\r\ncw 0,200\r\ncw 1,400\r\n");

    struct TCase {
        std::string Path;
        std::string Message;
    };
    std::filesystem::create_directory(folder / "dir.list");
    mkfifo((folder / "fifo.list").c_str(), 0600);
    // A file with no entries is corrupt, so the empty file just saved cannot be opened again.
    const TCase cases[] = {
        {path, "File contains no data or corrupt file " + path},
        {folder / "missing.list", "File " + (folder / "missing.list") + " not found"},
        {folder / "dir.list", "File " + (folder / "dir.list") + " not found (Is a directory)"},
        {folder / "fifo.list",
         "File " + (folder / "fifo.list") + " not found (not a regular file)"},
    };
    // Each case starts from a list holding one entry, to show that a failed open still removed it.
    for (const TCase& c : cases) {
        TImageList opened;
        WriteText(folder / "a.jpg", "data");
        opened.AddImageFile(folder / "a.jpg");
        try {
            opened.OpenProject(c.Path);
            ADD_FAILURE() << "no error for " << c.Path;
        } catch (const EProjectFileError& error) {
            EXPECT_EQ(std::string(error.what()), c.Message);
        }
        // The list stays emptied and the project file name stays set.
        EXPECT_TRUE(opened.IsEmpty());
        EXPECT_EQ(opened.ProjectFileName(), c.Path);
    }
}

// The parent path is a regular file, so creating the project file fails with the system's reason
// appended.
TEST(ProjectFile, FailedSaveRaisesAndKeepsTheEarlierFile) {
    TScratchFolder folder;
    WriteText(folder / "blocker", "a file where a folder should be");
    TImageList list;
    const std::string blocked = folder / "blocker/x.list";
    try {
        list.SaveProjectAs(blocked);
        FAIL() << "no error";
    } catch (const EProjectFileError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot create file " + blocked + ": Not a directory");
    }
    // The new name is kept though the save failed.
    EXPECT_EQ(list.ProjectFileName(), blocked);

    std::filesystem::create_directory(folder / "taken.list");
    // Saving onto a folder's name throws and leaves the folder; the listing shows nothing else
    // left in the scratch folder.
    EXPECT_THROW(list.SaveProjectAs(folder / "taken.list"), EProjectFileError);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.list"));
    EXPECT_EQ(test::FolderNames(folder.Path()), (TNames{"blocker", "taken.list"}));
}

// Tab, backspace and carriage return cannot be written: a tab ends a text on reading, backspace
// stands for a line feed, and a carriage return ends the line.
TEST(ProjectFile, NamesTheFormatCannotHoldAreRefusedNotCorrupted) {
    TScratchFolder folder;
    for (const char* name : {"tab\there.jpg", "back\bspace.png", "cr\rname.bmp"}) {
        SCOPED_TRACE(name);
        WriteText(folder / name, "data");
        TImageList list;
        ASSERT_TRUE(list.AddImageFile(folder / name));
        // The earlier content shows that a refused save leaves the target untouched.
        WriteText(folder / "x.list", "earlier");
        try {
            list.SaveProjectAs(folder / "x.list");
            ADD_FAILURE() << "saved";
        } catch (const EProjectFileError& error) {
            const std::string message = error.what();
            // The message names the project file and the full path of the entry that cannot be
            // stored.
            EXPECT_NE(message.find("Cannot save " + (folder / "x.list")), std::string::npos);
            EXPECT_NE(message.find(folder / name), std::string::npos) << message;
        }
        EXPECT_EQ(ReadText(folder / "x.list"), "earlier");
    }
    // A line feed is stored as backspace and comes back as itself.
    WriteText(folder / "line\nfeed.jpg", "data");
    TImageList list;
    ASSERT_TRUE(list.AddImageFile(folder / "line\nfeed.jpg"));
    list.SaveProjectAs(folder / "y.list");
    TImageList reopened;
    reopened.OpenProject(folder / "y.list");
    EXPECT_EQ(reopened.EntryPaths(), list.EntryPaths());
}

// Each case starts from widths {1, 2} and one old entry; corrupt text must throw the fixed message
// and leave the widths as they were.
TEST(ProjectFile, CorruptAndHostileContents) {
    struct TCase {
        const char* Name;
        std::string Contents;
        bool Corrupt;
        std::vector<TImageListEntry> Entries;
        std::array<int, 2> Widths;
    };
    // Corrupt: a missing, negative or non-numeric count, no entries, or a count larger than the
    // lines shaped like entry lines. Accepted: lines with a column or row outside the counts,
    // fewer than four fields or a non-number are skipped, a row never filled stays {"", "", -1}, a
    // text runs from after the third comma to a tab or line end with backspace read as a line
    // feed, and widths count only for existing shown columns within range.
    const TCase cases[] = {
        {"empty file", "", true, {}, {1, 2}},
        {"no entry count", "2\r\n0,0,0,a.jpg\r\n", true, {}, {1, 2}},
        {"no column count", ",1\r\n0,0,0,a.jpg\r\n", true, {}, {1, 2}},
        {"no entries", "2,0\r\ncw 0,5\r\n", true, {}, {1, 2}},
        {"negative count", "2,-1\r\n0,0,0,a.jpg\r\n", true, {}, {1, 2}},
        {"words for counts", "two,one\r\n0,0,0,a.jpg\r\n", true, {}, {1, 2}},
        {"count beyond the file", "2,1000000000\r\n0,0,0,a.jpg\r\n", true, {}, {1, 2}},
        {"count beyond the entry lines",
         "2,3\r\ncw 0,1\r\ncw 1,1\r\n0,0,0,a\r\n1,0,-1,/\r\n",
         true,
         {},
         {1, 2}},
        {"binary", std::string("\x00\xff\x01,\x7f\r\n\x00", 8), true, {}, {1, 2}},
        {"out of range lines ignored",
         "2,2\r\n0,0,0,a.jpg\r\n0,5,0,x.jpg\r\n7,1,0,y\r\n1,-1,-1,/z/\r\n0,1,3,b.jpg\r\n"
         "1,1,-1,/p/\r\n",
         false,
         {{"a.jpg", "", 0}, {"b.jpg", "/p/", 3}},
         {1, 2}},
        {"texts decoded and cut at a carriage return",
         "2,1\r\n0,0,0,ab\tcd\r\n1,0,-1,/x\by/\r\n",
         false,
         {{"ab", "/x\ny/", 0}},
         {1, 2}},
        {"commas in a text", "2,1\r\n0,0,-7,a,b.jpg\r\n", false, {{"a,b.jpg", "", -7}}, {1, 2}},
        {"short and non-numeric lines ignored",
         "2,1\r\n0,0\r\nx,0,0,bad\r\n0,y,0,bad\r\n0,0,z,bad\r\n0,0,0,good\r\n",
         false,
         {{"good", "", 0}},
         {1, 2}},
        {"entries never named stay empty",
         "2,2\r\n0,1,0,b.jpg\r\n1,1,-1,/p/\r\n",
         false,
         {{"", "", -1}, {"b.jpg", "/p/", 0}},
         {1, 2}},
        // Only lines that could fill an entry count: a count of a million with a million
        // lines of junk is never allocated.
        {"junk lines fill no entries", "2,2\r\n0,1,0,b.jpg\r\njunk\r\n", true, {}, {1, 2}},
        {"lone line feeds and carriage returns",
         "2,1\n0,0,0,a.jpg\r1,0,-1,/p/",
         false,
         {{"a.jpg", "/p/", 0}},
         {1, 2}},
        {"column widths within range only",
         "2,1\r\ncw 0,50\r\ncw 1,60\r\ncw 2,70\r\ncw 0,-5\r\ncw x,1\r\ncw 1,99999999999\r\n"
         "cw\r\ncw 1\r\n0,0,0,a\r\n",
         false,
         {{"a", "", 0}},
         {50, 60}},
        {"widths only for the file's columns",
         "1,1\r\ncw 1,60\r\n0,0,0,a.jpg\r\n1,0,-1,/p/\r\n",
         false,
         {{"a.jpg", "/p/", 0}},
         {1, 2}},
        {"more columns than shown",
         "5,1\r\ncw 4,9\r\ncw 1,8\r\n0,0,0,a\r\n3,0,-1,c3\r\n",
         false,
         {{"a", "", 0}},
         {1, 8}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TProjectData project;
        project.ColumnWidths = {1, 2};
        project.Entries = {{"old", "/old/", 0}};
        // Corrupt cases check only the message and the widths, not the entries.
        if (c.Corrupt) {
            try {
                ParseProjectFile(c.Contents, "/p/x.list", project);
                ADD_FAILURE() << "accepted";
            } catch (const EProjectFileError& error) {
                EXPECT_STREQ(error.what(), "File contains no data or corrupt file /p/x.list");
            }
            EXPECT_EQ(project.ColumnWidths, c.Widths);
        } else {
            ParseProjectFile(c.Contents, "/p/x.list", project);
            EXPECT_EQ(project.Entries, c.Entries);
            EXPECT_EQ(project.ColumnWidths, c.Widths);
        }
    }
}

// Sizes are checked before any read, so a sparse file of 100 GiB costs nothing; resize_file makes
// it without writing its bytes, and a system without sparse files skips the test.
TEST(ProjectFile, HugeFilesAndNamesNoPathCanHoldAreLeftOut) {
    const TScratchFolder scratch;
    // Refused by their size before anything is read: a sparse 100 GB file and one just past
    // the limit.
    for (const std::uintmax_t size : {std::uintmax_t{100} << 30, MaxProjectFileSize + 1}) {
        const std::string path = scratch.Join("huge.list");
        WriteText(path, "2,1\r\n0,0,0,a.jpg\r\n");
        std::error_code error;
        std::filesystem::resize_file(path, size, error);
        if (error) {
            GTEST_SKIP() << "no sparse files here: " << error.message();
        }
        TImageList list;
        try {
            list.OpenProject(path);
            ADD_FAILURE() << "accepted " << size;
        } catch (const EProjectFileError& error) {
            EXPECT_EQ(std::string(error.what()), "File " + path +
                                                     " is larger than 256 MiB, more than any list "
                                                     "holds: it is not read");
        }
        // The failed open leaves the list empty.
        EXPECT_TRUE(list.IsEmpty());
    }
    // A name of ten megabytes is no path the system takes: its entry is left out and counted,
    // and the others keep their order.
    const std::string longName(10'000'000, 'n');
    const std::string path = scratch.Join("long.list");
    // Row 1 has the ten-megabyte name and row 2 a folder of PATH_MAX + 2 bytes, so both are
    // dropped; row 3 lies beyond the count of 3, so only row 0 remains.
    WriteText(path, "2,3\r\n0,0,0,a.jpg\r\n1,0,-1,/p/\r\n0,1,0," + longName +
                        "\r\n1,1,-1,/p/\r\n0,2,0,c.jpg\r\n1,2,-1,/" + std::string(PATH_MAX, 'f') +
                        "/\r\n0,3,0,d.jpg\r\n");
    TImageList list;
    // OpenProject returns how many entries were left out: 2 here, the line for row 3 not counted.
    EXPECT_EQ(list.OpenProject(path), 2U);
    EXPECT_EQ(list.EntryPaths(), (std::vector<std::string>{"/p/a.jpg"}));
}

TEST(ProjectFile, RandomGarbageNeverCrashes) {
    // Mutations of a valid file, run under the sanitizers: reading must fail cleanly or give
    // entries that all lie within the stated count.
    std::mt19937 random(20261212);
    const std::string valid = "2,3\r\ncw 0,120\r\ncw 1,300\r\n0,0,0,a.jpg\r\n1,0,-1,/pics/\r\n"
                              "0,1,0,b.png\r\n1,1,-1,/pics/\r\n0,2,0,c.bmp\r\n";
    const std::string alphabet = "0123456789,-\r\n\t\bcw x";
    // Each of 3000 rounds applies one to eight random insertions, erasures of up to four bytes or
    // byte overwrites to a valid three-entry file; the fixed seed makes every run repeat the same
    // inputs.
    for (int round = 0; round < 3000; ++round) {
        std::string contents = valid;
        int edits = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < edits; ++i) {
            std::size_t at = random() % (contents.size() + 1);
            switch (random() % 3) {
            case 0:
                contents.insert(at, 1, alphabet[random() % alphabet.size()]);
                break;
            case 1:
                if (at < contents.size()) {
                    contents.erase(at, 1 + random() % 4);
                }
                break;
            default:
                if (at < contents.size()) {
                    contents[at] = static_cast<char>(random() % 256);
                }
                break;
            }
        }
        TProjectData project;
        try {
            ParseProjectFile(contents, "/p/x.list", project);
            // A parse that succeeds must give at most eight entries; a failure must be an
            // EProjectFileError, which the empty handler absorbs.
            EXPECT_LE(project.Entries.size(), 8U);
        } catch (const EProjectFileError&) {
        }
    }
}

} // namespace
} // namespace mosaro
