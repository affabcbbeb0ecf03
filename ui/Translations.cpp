#include "ui/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <string>

namespace mosaro {

namespace {

std::unique_ptr<QTranslator> LoadTranslator(QCoreApplication& application, const QString& name,
                                            const QStringList& folders) {
    auto translator = std::make_unique<QTranslator>();
    for (const QString& folder : folders) {
        // Tries each of the user's languages in turn (de_DE, then de ...).
        if (translator->load(QLocale(), name, QStringLiteral("_"), folder)) {
            application.installTranslator(translator.get());
            return translator;
        }
    }
    return nullptr;
}

} // namespace

QString TableText(std::string_view context, std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const std::string source(text);
    return QCoreApplication::translate(std::string(context).c_str(), source.c_str());
}

QStringList TTranslations::Folders() {
    QStringList folders{QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                        QStringLiteral("/../share/mosaro/translations"))};
#ifdef MOSARO_BUILD_TRANSLATIONS
    folders.push_back(QStringLiteral(MOSARO_BUILD_TRANSLATIONS));
#endif
    return folders;
}

TTranslations::TTranslations(QCoreApplication& application) : Application(application) {
    Own = LoadTranslator(application, QStringLiteral("mosaro"), Folders());
    // Qt's standard buttons and dialogs, only beside a translation of Mosaro's own texts:
    // a window half in one language and half in another helps nobody.
    if (Own) {
        QtOwn = LoadTranslator(application, QStringLiteral("qtbase"),
                               {QLibraryInfo::path(QLibraryInfo::TranslationsPath)});
    }
}

TTranslations::~TTranslations() {
    for (QTranslator* translator : {Own.get(), QtOwn.get()}) {
        if (translator != nullptr) {
            QCoreApplication::removeTranslator(translator);
        }
    }
}

} // namespace mosaro
