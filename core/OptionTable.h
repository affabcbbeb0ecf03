#pragma once

#include "core/ConversionOptions.h"

#include <climits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace mosaro {

// Where an option's value lives in the options of a job; its type is the option's type.
using TOptionMember = std::variant<bool TConversionOptions::*, int TConversionOptions::*,
                                   std::string TConversionOptions::*>;
// One option's value: bool, int or text, as its member is.
using TOptionValue = std::variant<bool, int, std::string>;

// What a whole number outside its range becomes: the nearest end, or the option's default.
enum class TOutOfRange { Clamp, Default };

struct TOptionRange {
    int Minimum = INT_MIN;
    int Maximum = INT_MAX;
    TOutOfRange OutOfRange = TOutOfRange::Clamp;
};

// How the window shows an option. None: not on the Options page (the output folder has its
// field on the Make PDF page; OpenResult no control at all).
enum class TControlKind {
    None,
    CheckBox,   // caption beside the box
    SpinBox,    // caption above a whole-number field
    Slider,     // caption above a track bar
    ComboBox,   // caption above a list of the choices
    ButtonPair, // one button per choice, exactly one down
    // A text option holding a paper: a list of the named papers, "Fit page to image" and a
    // custom size with its two fields in millimetres, and the chosen page's size beside it.
    PaperChooser,
};

// One choice of a ComboBox or ButtonPair option (a bool's choices are 1 and 0). A button of a
// pair carries its own name, picture and hint.
struct TOptionChoice {
    int Value = 0;
    std::string_view Caption;
    // The command line's name of the choice, when shorter than the caption ("fit"); the
    // caption is taken too.
    std::string_view Token = {};
    std::string_view Name = {};
    std::string_view Icon = {};
    std::string_view HintTitle = {};
    std::string_view Hint = {};
};

struct TOptionControl {
    TControlKind Kind = TControlKind::None;
    // Object name of the control, which tests and hints find it by.
    std::string_view Name = {};
    // Object name of its ribbon group (OptionGroups). A group's rows stand in one column, in
    // table order; NewColumn starts another column beside it with this row.
    std::string_view Group = {};
    bool NewColumn = false;
    // Its caption or label, also its accessible name.
    std::string_view Caption = {};
    // With a title the hint is shown as a rich hint; without, in the status bar. It is the
    // control's accessible description either way.
    std::string_view HintTitle = {};
    std::string_view Hint = {};
    // SpinBox and Slider: the positions, each worth Step of the stored value.
    int Minimum = 0;
    int Maximum = 0;
    int Step = 1;
    // SpinBox: the unit shown after the number ("pt"), never translated.
    std::string_view Unit = {};
    std::span<const TOptionChoice> Choices = {};
};

// A command-line flag of an option. A bool's flag sets the value Sets; other flags take a
// value (ValueName in the help).
struct TOptionFlag {
    std::string_view Name = {}; // "--stretch"
    char Short = 0;             // 's' for -s, 0 for none
    bool Sets = true;
    // A bool's flag that may also carry a value after '=' ("--ocr=eng+deu") for this text
    // option, with ValueName naming it in the help.
    std::string TConversionOptions::*Value = nullptr;
    std::string_view ValueName = {};
};

// Rows that share one flag (the four margins) take one comma-separated value each, in table
// order; the first of them carries the value name, the noun and the help.
struct TOptionCli {
    TOptionFlag Flags[2] = {};
    std::string_view ValueName = {}; // "N", "NAME", "L,R,T,B"
    std::string_view Noun = {};      // "quality": what its error messages call the value
    // The help lines after the flags; a ComboBox row's choices are listed before them.
    std::string_view Help = {};
};

// A key that held the first values of an option before the option had its own key: the
// design's settings files keep meaning what they meant. Read when the option's key holds no
// value it takes; written beside it whenever the value is one the old key can hold.
struct TOptionLegacyKey {
    std::string_view Key = {};
    // The value an index of the old key stands for (any index has one).
    std::string (*Value)(int index) = nullptr;
    // The index of a value, or -1 when the old key cannot hold it.
    int (*Index)(std::string_view value) = nullptr;
};

// One option: the member of the job's options it fills (the member's initializer is its
// default), its key in the settings file, the range of a whole number, its control on the
// Options page and its command-line flags.
struct TOptionRow {
    TOptionMember Member;
    std::string_view Section;
    std::string_view Key;
    TOptionRange Range = {};
    // A text with a syntax (the paper): its stored spelling, or none for a text the option
    // does not take. The command line refuses such a text, and in the settings file it
    // counts as no value.
    std::optional<std::string> (*Canonical)(std::string_view text) = nullptr;
    // The default while the settings file holds no value, when the system suggests one (the
    // locale's paper); the member's initializer stays the default of everything else.
    std::string (*SystemDefault)() = nullptr;
    TOptionLegacyKey Legacy = {};
    // False: read only, no command of the program writes it.
    bool Writable = true;
    // This option applies only while that bool option is on: turning that off in the window
    // turns this off and disables its control until that is on again.
    bool TConversionOptions::*OnlyWith = nullptr;
    TOptionControl Control = {};
    TOptionCli Cli = {};

    std::string Name() const; // "[Output] Quality", for messages
};

// A ribbon group of the Options page, in page order.
struct TOptionGroup {
    std::string_view Name;
    std::string_view Caption;
};

// Every option, in the order of the help text and, within each group, of the Options page.
std::span<const TOptionRow> OptionRows();
std::span<const TOptionGroup> OptionGroups();

// The row of a member; raises EMosaroError for a member no row names.
const TOptionRow& OptionRow(const TOptionMember& member);

// The default (the member's initializer in TConversionOptions).
TOptionValue DefaultValue(const TOptionRow& row);
// The default while the settings file holds no value: the system's suggestion, if the row
// takes one, else DefaultValue.
TOptionValue StoredDefaultValue(const TOptionRow& row);
// Whether a command-line word names the choice (its token or its caption, any letter case).
bool NamesChoice(const TOptionChoice& choice, std::string_view word);
// A whole number brought into the row's range (the nearest end, or the default).
int Limited(const TOptionRow& row, int value);
// The value of the row in the options, and setting it; a value of another type than the
// row's raises EMosaroError.
TOptionValue ValueIn(const TConversionOptions& options, const TOptionRow& row);
void SetValueIn(TConversionOptions& options, const TOptionRow& row, const TOptionValue& value);

// SpinBox and Slider: the position that shows a stored value (its share of Step, limited to
// the positions), and the value a position stores.
int ControlPosition(const TOptionRow& row, int value);
int PositionValue(const TOptionRow& row, int position);

// The rows that apply only while this one is on.
std::vector<const TOptionRow*> RowsOnlyWith(const TOptionRow& row);

// Values given for some options, each standing over the settings' value; the later of two
// values for one option wins.
class TOptionValues {
public:
    void Set(const TOptionRow& row, TOptionValue value);
    const TOptionValue* Find(const TOptionRow& row) const;
    template <class T>
    std::optional<T> Get(T TConversionOptions::*member) const {
        const TOptionValue* value = Find(OptionRow(member));
        return value ? std::optional<T>(std::get<T>(*value)) : std::nullopt;
    }
    void ApplyTo(TConversionOptions& options) const;
    bool Empty() const { return Values.empty(); }

private:
    std::vector<std::pair<const TOptionRow*, TOptionValue>> Values;
};

} // namespace mosaro
