#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// Chooses the interface language from the system locale and installs the translators on the
// application object, before any widget exists. The texts in the code are Chinese; any other
// language gets the English translation, "kestrova_en.qm" in the translations folder beside the
// program. Plug-ins translate through the same application object, so their texts follow.
// Called on the GUI thread only, once the application object exists.
class UiTranslator {
public:
    // Whether the Chinese texts of the code stay, for preferred languages in the order of
    // QLocale::uiLanguages(): the first Chinese or English entry decides; with neither, English.
    static bool keepsSourceTexts(const QStringList& uiLanguages);

    // The folder of the program's translations: "translations" beside the program.
    static QString translationsDir();

    // Installs the program's English translation unless the locale keeps the Chinese texts, and
    // Qt's own "qtbase" translation for the locale where the system has one.
    static void install(QCoreApplication& app);
};
