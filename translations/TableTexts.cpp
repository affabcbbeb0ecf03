// mosaro_table_texts: prints the texts of the option table that the window shows (captions,
// hints, choices, group captions) as QT_TRANSLATE_NOOP lines, so that lupdate finds them;
// scripts/update-translations.sh runs it. The table itself stays free of Qt.

#include "core/OptionTable.h"

#include <cstdio>
#include <set>
#include <string>
#include <string_view>

namespace {

std::set<std::string> Printed;

void Print(std::string_view text) {
    if (text.empty() || !Printed.insert(std::string(text)).second) {
        return;
    }
    std::string quoted;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    std::printf("QT_TRANSLATE_NOOP(\"mosaro::TOptionTable\", \"%s\");\n", quoted.c_str());
}

} // namespace

int main() {
    std::puts("// Made by mosaro_table_texts for lupdate; not compiled.");
    for (const mosaro::TOptionGroup& group : mosaro::OptionGroups()) {
        Print(group.Caption);
    }
    for (const mosaro::TOptionRow& row : mosaro::OptionRows()) {
        const mosaro::TOptionControl& control = row.Control;
        if (control.Kind == mosaro::TControlKind::None) {
            continue;
        }
        Print(control.Caption);
        Print(control.HintTitle);
        Print(control.Hint);
        for (const mosaro::TOptionChoice& choice : control.Choices) {
            Print(choice.Caption);
            Print(choice.HintTitle);
            Print(choice.Hint);
        }
    }
    return 0;
}
