// The English translation file against the code: every text the code marks for translation has
// a finished English translation that keeps the text's placeholders; and the choice between the
// Chinese texts of the code and the English translation for a list of preferred languages.

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "UiTranslator.h"

namespace {

struct Entry {
    QString translation;
    QString type;  // "unfinished", "vanished", "obsolete" or empty when finished
};

// "<context>\n<source>" -> entry, or an error text in *error.
QMap<QString, Entry> read_ts(const QString& path, QString* error) {
    QMap<QString, Entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open ") + path;
        return entries;
    }
    QXmlStreamReader xml(&file);
    QString context, source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            source.clear();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            Entry entry;
            entry.type = xml.attributes().value(QLatin1String("type")).toString();
            entry.translation = xml.readElementText();
            entries.insert(context + QLatin1Char('\n') + source, entry);
        }
    }
    if (xml.hasError())
        *error = path + QStringLiteral(": ") + xml.errorString();
    return entries;
}

QString ts_file() {
    return QStringLiteral(KESTROVA_TS_FILE);
}

// The %1, %2 ... of a text, sorted, repeats kept.
QStringList placeholders(const QString& text) {
    QStringList found;
    static const QRegularExpression marker(QStringLiteral("%\\d+"));
    for (const QRegularExpressionMatch& match : marker.globalMatch(text))
        found << match.captured();
    found.sort();
    return found;
}

QString shown(const QString& key) {
    return QString(key).replace(QLatin1Char('\n'), QLatin1String(" | "));
}

}  // namespace

TEST(TranslationFile, EveryEntryHasAFinishedEnglishTextWithTheSamePlaceholders) {
    QString error;
    const QMap<QString, Entry> entries = read_ts(ts_file(), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_FALSE(entries.isEmpty());
    static const QRegularExpression chinese(
        QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QString source = it.key().section(QLatin1Char('\n'), 1);
        const QString translation = it.value().translation;
        EXPECT_TRUE(it.value().type.isEmpty())
            << it.value().type.toStdString() << ": " << shown(it.key()).toStdString();
        EXPECT_FALSE(translation.trimmed().isEmpty()) << shown(it.key()).toStdString();
        EXPECT_FALSE(translation.contains(chinese)) << "not English: " << translation.toStdString();
        EXPECT_EQ(placeholders(translation).join(QLatin1Char(' ')).toStdString(),
                  placeholders(source).join(QLatin1Char(' ')).toStdString())
            << shown(it.key()).toStdString() << " -> " << translation.toStdString();
    }
}

TEST(TranslationFile, EveryTranslatableTextOfTheCodeIsInTheFile) {
    // The extraction tool reads the code as the update target does, into a file of its own.
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh_en.ts"));
    QStringList arguments{QStringLiteral("-locations"), QStringLiteral("none")};
    arguments += QStringLiteral(KESTROVA_TRANSLATED_DIRS).split(QLatin1Char('|'));
    arguments << QStringLiteral("-ts") << fresh;
    QProcess lupdate;
    lupdate.start(QStringLiteral(LUPDATE_PROGRAM), arguments);
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

    QString error;
    const QMap<QString, Entry> code = read_ts(fresh, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QMap<QString, Entry> committed = read_ts(ts_file(), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_FALSE(code.isEmpty());
    for (const QString& key : code.keys())
        EXPECT_TRUE(committed.contains(key))
            << "not in translations/kestrova_en.ts (run ninja kestrova_lupdate and translate it): "
            << shown(key).toStdString();
}

struct LanguageChoice {
    QStringList uiLanguages;
    bool keepsChinese;
};

class LanguageChoiceTest : public ::testing::TestWithParam<LanguageChoice> {};

TEST_P(LanguageChoiceTest, ChineseOnlyWhereItComesBeforeEnglish) {
    EXPECT_EQ(UiTranslator::keepsSourceTexts(GetParam().uiLanguages), GetParam().keepsChinese)
        << GetParam().uiLanguages.join(QLatin1Char(',')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Preferences, LanguageChoiceTest,
                         ::testing::Values(LanguageChoice{{"zh-CN"}, true},
                                           LanguageChoice{{"zh-Hant-TW"}, true},
                                           LanguageChoice{{"en-US"}, false},
                                           LanguageChoice{{"de-DE"}, false},
                                           LanguageChoice{{"C"}, false}, LanguageChoice{{}, false},
                                           LanguageChoice{{"fr-FR", "zh-CN", "en-US"}, true},
                                           LanguageChoice{{"de-DE", "en-GB", "zh-CN"}, false}));
