/*
 * Every conversion option as one row of a static table, and the functions that reach options
 * through it. A row ties a pointer to a member of TConversionOptions to its settings section and
 * key, its whole-number range, its control on the Options page and its command-line flags, so the
 * settings file, the window and the command line all read one description. ValueIn and SetValueIn
 * go through std::visit on the member variant, and a value must hold the member's own type.
 * TOptionValues keeps values keyed by the address of a table row and writes them over a job's
 * options in the order their rows were first set.
 */
#include "core/OptionTable.h"

#include "base/AsciiText.h"
#include "base/MosaroError.h"
#include "core/LocalePaper.h"
#include "core/PaperSize.h"

#include <algorithm>
#include <array>

namespace mosaro {

namespace {

using O = TConversionOptions;
using K = TControlKind;

// The Portrait row's two buttons; as for any bool option, Value 1 stands for true (portrait) and 0
// for false (landscape).
constexpr TOptionChoice Orientations[] = {
    {.Value = 1,
     .Caption = "Portrait",
     .Name = "btnPortait",
     .Icon = "Portrait",
     .HintTitle = "Portrait Layout",
     .Hint = "Produce PDF pages in portrait orientation"},
    {.Value = 0,
     .Caption = "Landscape",
     .Name = "btnLandscape",
     .Icon = "Landscape",
     .HintTitle = "Landscape Layout",
     .Hint = "Produce PDF pages in landscape orientation"},
};

// Choices of the ImageSize combo box; NamesChoice accepts a choice's Token or its Caption in any
// letter case, so "FIT" and "fit to page" both pick the first choice.
constexpr TOptionChoice ImageSizes[] = {
    {.Value = TConversionOptions::FitToPage, .Caption = "Fit to page", .Token = "fit"},
    {.Value = TConversionOptions::ActualSize, .Caption = "Actual size", .Token = "actual"},
};

// The design's settings files hold the paper as an index of Size: 0 A4, 1 A5, 2 A3,
// 3 Letter, 4 Legal, anything else A4.
std::string PaperOfSizeKey(int index) {
    // Legacy.Value of the Paper row: since every index names a paper, a stored Size key always
    // gives a paper name, never an empty text.
    return std::string(PaperOfLegacyIndex(index).Name);
}

// Legacy.Index of the Paper row: the first named paper whose Name equals the text exactly, letter
// case included, gives its LegacyIndex. A custom size, "image" or any other spelling gives -1, the
// old key's mark for a value it cannot hold.
int SizeKeyOfPaper(std::string_view paper) {
    for (const TNamedPaper& named : NamedPapers()) {
        if (named.Name == paper) {
            return named.LegacyIndex;
        }
    }
    return -1;
}

// One range for all four margin rows and their fields; with the default Clamp rule, Limited turns
// a stored 20000 into 14400 and -5 into 0.
constexpr TOptionRange MarginRange{.Minimum = 0, .Maximum = 14400};

// The field takes every margin the settings file and the command line take, in points.
constexpr TOptionControl MarginField(std::string_view name, std::string_view caption,
                                     bool newColumn) {
    // Step keeps its default 1, so a field position is the margin in points itself, and
    // ControlPosition and PositionValue change only numbers outside the range.
    return {.Kind = K::SpinBox,
            .Name = name,
            .Group = "ToolBarMargins",
            .NewColumn = newColumn,
            .Caption = caption,
            .Minimum = MarginRange.Minimum,
            .Maximum = MarginRange.Maximum,
            .Unit = "pt"};
}

// Shared by the four margin rows: one --margins value such as 36,36,72,72 is handed out in table
// order, Left, Right, Top, Bottom, which is the order L,R,T,B names.
constexpr TOptionCli Margins{.Flags = {{.Name = "--margins"}},
                             .ValueName = "L,R,T,B",
                             .Noun = "margins",
                             .Help = "left, right, top, bottom margins in points (0 to 14400)"};

// Every option. A new option is one row here and its member in TConversionOptions.
const std::array Rows{
    TOptionRow{
        .Member = &O::OutputFolder,
        .Section = "Output",
        .Key = "Folder",
        .Cli = {.Flags = {{.Name = "--output-folder"}},
                .ValueName = "DIR",
                .Noun = "folder",
                .Help = "folder that receives the PDF files (default: the settings\n"
                        "file's output folder, else the documents folder)"},
    },
    TOptionRow{
        .Member = &O::SeparateImages,
        .Section = "Output",
        .Key = "SeparateImages",
        .Control = {.Kind = K::CheckBox,
                    .Name = "edtSeparateImages",
                    .Group = "ToolBarOutput",
                    .Caption = "Save every image to separate PDF file",
                    .HintTitle = "Separate images",
                    .Hint = "Convert one image file to one PDF file. It will convert all image "
                            "files into separate PDF files."},
        .Cli = {.Flags = {{.Name = "--separate", .Short = 's'}},
                .Help = "one PDF per image, written beside its image unless\n"
                        "--output-folder or --no-same-folder is given (the settings\n"
                        "file's same-folder option is on unless changed there)"},
    },
    TOptionRow{
        .Member = &O::SameFolder,
        .Section = "Output",
        .Key = "SameFolder",
        .OnlyWith = &O::SeparateImages,
        .Control = {.Kind = K::CheckBox,
                    .Name = "edtSameFolder",
                    .Group = "ToolBarOutput",
                    .Caption = "Save to the same folder",
                    .HintTitle = "Save to the same folder",
                    .Hint = "The output folder is the same as input folder. This option is only "
                            "valid if you selected to convert the separate images to PDF files"},
        .Cli = {.Flags = {{.Name = "--same-folder"}, {.Name = "--no-same-folder", .Sets = false}},
                .Help = "with --separate: each PDF beside its image, or every PDF\n"
                        "into the output folder"},
    },
    TOptionRow{
        .Member = &O::AutoRotate,
        .Section = "Output",
        .Key = "AutoRotate",
        .Control = {.Kind = K::CheckBox,
                    .Name = "edtAutoRotate",
                    .Group = "ToolBarOutput",
                    .Caption = "Turn photos upright",
                    .Hint = "Show photos upright as the camera recorded how it was held"},
        .Cli = {.Flags = {{.Name = "--auto-rotate"}, {.Name = "--no-auto-rotate", .Sets = false}},
                .Help = "show photos upright as their camera's orientation tag says\n"
                        "(the default), or exactly as their pixels are stored"},
    },
    TOptionRow{
        .Member = &O::Quality,
        .Section = "Output",
        .Key = "Quality",
        .Range = {.Minimum = 0, .Maximum = 100},
        // The track bar has eleven positions: a stored 75 shows, and is stored back, as 70.
        .Control = {.Kind = K::Slider,
                    .Name = "TrackBarQuality",
                    .Group = "ToolbarQuality",
                    .Caption = "PDF document quality",
                    .Hint = "The JPEG quality of photos: JPEG files below 100 (at 100 they go "
                            "into the PDF unchanged), HEIC and lossy WebP photos always (at 100 "
                            "as 95); other pictures stay lossless",
                    .Minimum = 0,
                    .Maximum = 10,
                    .Step = 10},
        .Cli = {.Flags = {{.Name = "--quality", .Short = 'q'}},
                .ValueName = "N",
                .Noun = "quality",
                .Help = "0..100: the JPEG quality of photos; JPEG files are embedded\n"
                        "unchanged at 100 (and 0), HEIC/HEIF and lossy WebP photos\n"
                        "become JPEG (at 95 for 100) unless --lossless-photos; other\n"
                        "pictures stay lossless at every quality"},
    },
    TOptionRow{
        .Member = &O::LosslessPhotos,
        .Section = "Output",
        .Key = "LosslessPhotos",
        .Control = {.Kind = K::CheckBox,
                    .Name = "edtLosslessPhotos",
                    .Group = "ToolbarQuality",
                    .Caption = "Keep photos lossless",
                    .Hint = "Store HEIC and lossy WebP photos without loss instead of as JPEG: "
                            "nothing more is kept of them, but the PDF grows several times"},
        .Cli = {.Flags = {{.Name = "--lossless-photos"},
                          {.Name = "--no-lossless-photos", .Sets = false}},
                .Help = "keep HEIC/HEIF and lossy WebP photos lossless instead of\n"
                        "writing them as JPEG (several times larger)"},
    },
    TOptionRow{
        .Member = &O::Stretch,
        .Section = "Output",
        .Key = "Stretch",
        .Control = {.Kind = K::CheckBox,
                    .Name = "edtStretch",
                    .Group = "ToolbarQuality",
                    .Caption = "Stretch small images",
                    .HintTitle = "Stretch small images",
                    .Hint = "Stretch the images smaller than the page size to the size of the "
                            "page taking in account the value of the offsets"},
        .Cli = {.Flags = {{.Name = "--stretch"}, {.Name = "--no-stretch", .Sets = false}},
                .Help = "enlarge images smaller than the page (or keep their size)"},
    },
    TOptionRow{
        .Member = &O::Portrait,
        .Section = "Page",
        .Key = "Portrait",
        .Control = {.Kind = K::ButtonPair,
                    .Group = "ToolBarPageLayout",
                    .Caption = "Orientation",
                    .Choices = Orientations},
        .Cli = {.Flags = {{.Name = "--landscape", .Sets = false}, {.Name = "--portrait"}}},
    },
    // A paper of the list, "image" or a custom size; with no paper stored, the locale's. The
    // design's files stored the first five papers as Size, which is still read and written.
    TOptionRow{
        .Member = &O::Paper,
        .Section = "Page",
        .Key = "Paper",
        .Canonical = &CanonicalPaperText,
        .SystemDefault = &SystemDefaultPaper,
        .Legacy = {.Key = "Size", .Value = &PaperOfSizeKey, .Index = &SizeKeyOfPaper},
        .Control = {.Kind = K::PaperChooser,
                    .Name = "cmbPaperSize",
                    .Group = "ToolBarPageLayout",
                    .NewColumn = true,
                    .Caption = "Paper size",
                    .Hint = "The size of the PDF pages"},
        .Cli = {.Flags = {{.Name = "--paper"}},
                .ValueName = "PAPER",
                .Noun = "paper",
                .Help = "A3 A4 A5 A6 B4 B5 Letter Legal Tabloid Executive, WxHmm\n"
                        "for a custom size in millimetres (210x297mm), or image:\n"
                        "each page takes its picture's size plus the margins\n"
                        "(default: the settings file's paper, else the locale's)"},
    },
    TOptionRow{
        .Member = &O::ImageSize,
        .Section = "Page",
        .Key = "ImageSize",
        .Range = {.Minimum = 0, .Maximum = 1, .OutOfRange = TOutOfRange::Default},
        .Control = {.Kind = K::ComboBox,
                    .Name = "cmbImageSize",
                    .Group = "ToolBarPageLayout",
                    .NewColumn = true,
                    .Caption = "Image size",
                    .Hint = "Fit every picture to the page, or print it at its real size "
                            "where it fits",
                    .Choices = ImageSizes},
        .Cli = {.Flags = {{.Name = "--image-size"}},
                .ValueName = "SIZE",
                .Noun = "image size",
                .Help = "fit each picture to the page (the default), or draw it at\n"
                        "its resolution's size where that fits within the margins"},
    },
    // The margin fields hold 0..100 points; the settings file and the command line take up
    // to 14,400 (200 inches, the largest page). Anything beyond is brought to the nearest end.
    TOptionRow{.Member = &O::LeftOffset,
               .Section = "Offset",
               .Key = "Left",
               .Range = MarginRange,
               .Control = MarginField("edtLeftMargin", "Left Margin", false),
               .Cli = Margins},
    TOptionRow{.Member = &O::RightOffset,
               .Section = "Offset",
               .Key = "Right",
               .Range = MarginRange,
               .Control = MarginField("edtRightMargin", "Right Margin", false),
               .Cli = Margins},
    TOptionRow{.Member = &O::TopOffset,
               .Section = "Offset",
               .Key = "Top",
               .Range = MarginRange,
               .Control = MarginField("edtTopMargin", "Top Margin", true),
               .Cli = Margins},
    TOptionRow{.Member = &O::BottomOffset,
               .Section = "Offset",
               .Key = "Bottom",
               .Range = MarginRange,
               .Control = MarginField("edtBottomMargin", "Bottom Margin", false),
               .Cli = Margins},
    TOptionRow{
        .Member = &O::MakeSearchable,
        .Section = "Output",
        .Key = "Searchable",
        .Control = {.Kind = K::CheckBox,
                    .Name = "edtSearchable",
                    .Group = "ToolBarText",
                    .Caption = "Make text searchable",
                    .Hint = "Read the text of every page and put it invisibly over the picture, "
                            "so that the PDF can be searched, copied from and read aloud"},
        .Cli = {.Flags = {{.Name = "--ocr", .Value = &O::TextLanguages, .ValueName = "LANGS"},
                          {.Name = "--no-ocr", .Sets = false}},
                .Help = "read the text of each page and lay it invisibly over it, so\n"
                        "the PDF can be searched; LANGS as --ocr-languages"},
    },
    // The window's language chooser stands below the check box; it lists what is installed.
    TOptionRow{
        .Member = &O::TextLanguages,
        .Section = "Output",
        .Key = "TextLanguages",
        .Cli = {.Flags = {{.Name = "--ocr-languages"}},
                .ValueName = "LANGS",
                .Noun = "text languages",
                .Help = "languages of the text, joined by + (default eng; eng+deu);\n"
                        "each needs its package, such as tesseract-ocr-deu"},
    },
    // Read only: no command writes it. The command-line tool opens a result only when asked.
    TOptionRow{
        .Member = &O::OpenResult,
        .Section = "Output",
        .Key = "Run",
        .Writable = false,
        .Cli = {.Flags = {{.Name = "--open"}},
                .Help = "open the result with the desktop's viewer (never by default);\n"
                        "only a single result is opened: with --separate, only when\n"
                        "there is one image"},
    },
};

// Ribbon groups in page order. Each Name must equal the Control.Group text of its rows exactly,
// letter case included, as ToolbarQuality shows with its lower-case b.
constexpr std::array Groups{
    TOptionGroup{"ToolBarMargins", "Margins"}, TOptionGroup{"ToolBarOutput", "Output"},
    TOptionGroup{"ToolbarQuality", "Quality"}, TOptionGroup{"ToolBarPageLayout", "Page Layout"},
    TOptionGroup{"ToolBarText", "Text"},
};

// Marked noreturn because SetValueIn goes straight on to dereference its typed pointer; the throw
// here is what stops a null one from being read.
[[noreturn]] void WrongType(const TOptionRow& row) {
    throw EMosaroError("option " + row.Name() + ": value of the wrong type");
}

} // namespace

// Used in error messages such as WrongType's; it gives the section and key only, as they appear in
// the settings file.
std::string TOptionRow::Name() const {
    return "[" + std::string(Section) + "] " + std::string(Key);
}

// The span views the static array, so each row keeps one address for the whole run; TOptionValues
// and RowsOnlyWith identify rows by that address.
std::span<const TOptionRow> OptionRows() {
    return Rows;
}

std::span<const TOptionGroup> OptionGroups() {
    return Groups;
}

// A linear search comparing variants. Two members are equal only when they hold the same
// alternative and point at the same member, so a member that no row names throws.
// TOptionValues::Get calls this on every lookup.
const TOptionRow& OptionRow(const TOptionMember& member) {
    const auto found = std::find_if(Rows.begin(), Rows.end(),
                                    [&](const TOptionRow& row) { return row.Member == member; });
    if (found == Rows.end()) {
        throw EMosaroError("no option stores this member of the conversion options");
    }
    return *found;
}

TOptionValue DefaultValue(const TOptionRow& row) {
    // Built once, on the first call, from the initializers of TConversionOptions; a row's default
    // is whatever its member holds there.
    static const TConversionOptions defaults;
    return ValueIn(defaults, row);
}

// Rows with no range keep INT_MIN..INT_MAX and pass any value. Quality (0..100, Clamp) turns 130
// into 100 and -3 into 0; ImageSize (0..1, Default) turns 7 into its member's initializer.
// std::get<int> needs the row's member to be an int, else it throws std::bad_variant_access.
int Limited(const TOptionRow& row, int value) {
    const TOptionRange& range = row.Range;
    if (value >= range.Minimum && value <= range.Maximum) {
        return value;
    }
    if (range.OutOfRange == TOutOfRange::Default) {
        return std::get<int>(DefaultValue(row));
    }
    return std::clamp(value, range.Minimum, range.Maximum);
}

// In this table only the Paper row sets SystemDefault, which gives the locale's paper; every other
// row falls back to its member's initializer.
TOptionValue StoredDefaultValue(const TOptionRow& row) {
    if (row.SystemDefault != nullptr) {
        return row.SystemDefault();
    }
    return DefaultValue(row);
}

// The Token test is skipped for a choice that has no token, such as the Orientations buttons, so
// an empty word cannot match through an empty token; the caption test still runs.
bool NamesChoice(const TOptionChoice& choice, std::string_view word) {
    return EqualsIgnoringAsciiCase(word, choice.Caption) ||
           (!choice.Token.empty() && EqualsIgnoringAsciiCase(word, choice.Token));
}

TOptionValue ValueIn(const TConversionOptions& options, const TOptionRow& row) {
    // The value is built as the variant alternative of the member's own type: a bool member gives
    // a bool, an int member an int, and a string member a copy of the text.
    return std::visit([&](auto member) -> TOptionValue { return options.*member; }, row.Member);
}

// No conversion is tried: TValue is the member's own type, and the value must hold exactly that
// alternative. Setting the int 1 into the bool SeparateImages member therefore raises EMosaroError
// instead of storing true.
void SetValueIn(TConversionOptions& options, const TOptionRow& row, const TOptionValue& value) {
    std::visit(
        [&](auto member) {
            using TValue = std::remove_reference_t<decltype(options.*member)>;
            const auto* typed = std::get_if<TValue>(&value);
            if (typed == nullptr) {
                WrongType(row);
            }
            options.*member = *typed;
        },
        row.Member);
}

// Integer division truncates toward zero before clamping: a Quality of 100 shows at position 10
// and 99 at 9, while a margin of 20000 with Step 1 clamps to position 14400. Step is 1 unless a
// row sets it; Quality sets 10.
int ControlPosition(const TOptionRow& row, int value) {
    const TOptionControl& control = row.Control;
    return std::clamp(value / control.Step, control.Minimum, control.Maximum);
}

// Limited keeps the stored value within the row's Range even when a position times Step falls
// outside it; Quality's top position, 10, stores 100.
int PositionValue(const TOptionRow& row, int position) {
    return Limited(row, position * row.Control.Step);
}

// A row counts only if its OnlyWith, wrapped as a bool member, equals this row's Member; for
// SeparateImages this gives SameFolder. Rows without OnlyWith are skipped, and the result points
// into the static table.
std::vector<const TOptionRow*> RowsOnlyWith(const TOptionRow& row) {
    std::vector<const TOptionRow*> rows;
    for (const TOptionRow& other : Rows) {
        if (other.OnlyWith != nullptr && TOptionMember(other.OnlyWith) == row.Member) {
            rows.push_back(&other);
        }
    }
    return rows;
}

// A linear search by row address. An option that is given again has its value replaced in place,
// so it keeps the position of its first Set while the later value wins.
void TOptionValues::Set(const TOptionRow& row, TOptionValue value) {
    for (auto& [given, stored] : Values) {
        if (given == &row) {
            stored = std::move(value);
            return;
        }
    }
    Values.emplace_back(&row, std::move(value));
}

// The result points into Values, so a later Set that appends may move the vector's storage and
// leave the pointer dangling.
const TOptionValue* TOptionValues::Find(const TOptionRow& row) const {
    for (const auto& [given, stored] : Values) {
        if (given == &row) {
            return &stored;
        }
    }
    return nullptr;
}

// Writes the values in the order their rows were first set, each through SetValueIn; a value of
// the wrong type throws after the earlier members have already been written.
void TOptionValues::ApplyTo(TConversionOptions& options) const {
    for (const auto& [row, value] : Values) {
        SetValueIn(options, *row, value);
    }
}

} // namespace mosaro
