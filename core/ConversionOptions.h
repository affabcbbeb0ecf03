#pragma once

#include <cstdint>
#include <string>

namespace mosaro {

class TMosaroSettings;

// Everything a conversion job needs to know, as plain values: the job reads no settings
// file, so a change made while it runs applies to the next job. A member the settings file
// stores has a row in the option table (OptionTable.cpp); its initializer here is the
// option's default.
struct TConversionOptions {
    int PaperSize = 0; // 0 A4, 1 A5, 2 A3, 3 Letter, 4 Legal (anything else: A4)
    bool Portrait = true;
    // Margins in points.
    int LeftOffset = 0;
    int RightOffset = 0;
    int TopOffset = 0;
    int BottomOffset = 0;
    int Quality = 100; // 0..100; 100 and 0 embed JPEG files unchanged
    bool Stretch = true;
    bool SeparateImages = false;
    bool SameFolder = true;
    bool OpenResult = true;
    bool AutoRotate = true;   // show photos upright as their Exif orientation says
    std::string OutputFolder; // as stored; empty = none chosen yet
    // Recognise the text of every page and lay it invisibly over the picture, in these
    // recognition languages ("eng", "eng+deu").
    bool MakeSearchable = false;
    std::string TextLanguages = "eng";
    // Threads that read and compress images: 0 one per core, 1 all on the job's thread.
    unsigned Workers = 0;
};

// The page of a job and the part of it that images fill, in points from the page's lower-left
// corner. Width or Height is zero or less when the margins leave no room.
struct TPrintableArea {
    std::int64_t PageWidth = 0;
    std::int64_t PageHeight = 0;
    std::int64_t Left = 0;
    std::int64_t Bottom = 0;
    std::int64_t Width = 0;
    std::int64_t Height = 0;
};
TPrintableArea PrintableArea(const TConversionOptions& options);

// Every option of the table, read from the settings file once.
TConversionOptions ReadConversionOptions(const TMosaroSettings& settings);

// When no output folder is set, sets the user's documents folder and returns true (the window
// then stores it; the command-line tool does not write settings).
bool ApplyDefaultOutputFolder(TConversionOptions& options);

} // namespace mosaro
