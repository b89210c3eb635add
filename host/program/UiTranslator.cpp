#include "UiTranslator.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <functional>

namespace {

const char* const kProgramTranslation = "kestrova_en";

// A translator owned by the application, or nothing when the file cannot be loaded.
QTranslator* loaded(QCoreApplication& app, const std::function<bool(QTranslator&)>& load) {
    auto* translator = new QTranslator(&app);
    if (load(*translator) && QCoreApplication::installTranslator(translator))
        return translator;
    delete translator;
    return nullptr;
}

}  // namespace

bool UiTranslator::keepsSourceTexts(const QStringList& uiLanguages) {
    for (const QString& name : uiLanguages) {
        const QLocale::Language language = QLocale(name).language();
        if (language == QLocale::Chinese)
            return true;
        if (language == QLocale::English)
            return false;
    }
    return false;
}

QString UiTranslator::translationsDir() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
}

void UiTranslator::install(QCoreApplication& app) {
    const QLocale locale = QLocale::system();
    // Qt's own dialogs and buttons follow the locale whatever the program shows.
    const QString qtDir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    loaded(app, [&](QTranslator& t) {
        return t.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), qtDir);
    });

    if (keepsSourceTexts(locale.uiLanguages()))
        return;
    const QString dir = translationsDir();
    const QTranslator* translator = loaded(
        app, [&](QTranslator& t) { return t.load(QString::fromLatin1(kProgramTranslation), dir); });
    if (!translator) {
        // A broken installation still runs, in the texts of the code.
        std::fprintf(stderr, "Kestrova: no %s.qm in %s; the interface stays in Chinese\n",
                     kProgramTranslation, QDir::toNativeSeparators(dir).toUtf8().constData());
    }
}
