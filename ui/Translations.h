#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string_view>

class QCoreApplication;
class QTranslator;

namespace mosaro {

// A text of the option table (caption, hint, choice) or of the hint tables in the user's
// language. Those tables are shared with the command line, which stays English, so their
// texts are translated where the window shows them; scripts/update-translations.sh collects
// them for the translators.
QString TableText(std::string_view context, std::string_view text);
inline QString OptionTableText(std::string_view text) {
    return TableText("mosaro::TOptionTable", text);
}
inline QString HintTableText(std::string_view text) {
    return TableText("mosaro::THintTexts", text);
}

// The window's texts in the user's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), from
// mosaro_<language>.qm, and Qt's own dialogs and buttons from Qt's translations. Installed
// into the application for as long as this object lives; English stays where none is found.
class TTranslations {
public:
    explicit TTranslations(QCoreApplication& application);
    ~TTranslations();
    TTranslations(const TTranslations&) = delete;
    TTranslations& operator=(const TTranslations&) = delete;

    // Where mosaro_*.qm are sought: beside the installed program (../share/mosaro/translations),
    // then the build tree's.
    static QStringList Folders();
    // Whether a translation of Mosaro's own texts was found.
    bool Loaded() const { return Own != nullptr; }

private:
    QCoreApplication& Application;
    std::unique_ptr<QTranslator> Own;
    std::unique_ptr<QTranslator> QtOwn;
};

} // namespace mosaro
