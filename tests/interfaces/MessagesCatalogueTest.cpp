// The bus catalogue (interfaces/Messages.h) against the code: every message a plug-in sends or
// compares in its recv_msg must be in it, with the right target, so the catalogue cannot fall
// behind the plug-ins.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <cstring>

#include "Messages.h"

namespace {

// The folders of the product; tests and benchmarks send what they like.
const char* const kProductFolders[] = {"host", "services", "net", "pipeline", "platform",
                                       "ui", "plugins", "interfaces"};

// Where each plug-in's recv_msg lives: the bus name its comparisons are for.
const struct {
    // Path relative to the source root read from KESTROVA_SOURCE_DIR; the received-message test
    // joins the two with a single '/'.
    const char* file;
    // Target handed to catalogued() for every comparison found in that file. Most entries use a
    // Bus constant, but the last one gives its name as a plain literal.
    const char* bus;
} kReceivers[] = {
    {"host/manager/TZMain.cpp", Bus::TZMain},
    {"ui/TZSkin/Skin.cpp", Bus::TZSkin},
    {"ui/TZSkin/SkinManager.cpp", Bus::TZSkin},
    {"ui/TZGraphicsView/GraphicsView.cpp", Bus::TZGraphicsView},
    {"ui/KSControlBar/ControlBar.cpp", Bus::KSControlBar},
    {"ui/KSSettingWidget/SettingWidget.cpp", Bus::KSSettingWidget},
    {"ui/KSVoiceControl/VoiceControl.cpp", Bus::KSVoiceControl},
    {"ui/KSStateBar/StateBar.cpp", Bus::KSStateBar},
    {"ui/KSScreenItem/ScreenItem.cpp", Bus::KSScreenItem},
    {"ui/KSAreaItem/AreaItem.cpp", Bus::KSAreaItem},
    {"pipeline/mix-video/MixVideo.cpp", Bus::KSMixVideo},
    {"pipeline/mix-audio/MixAudio.cpp", Bus::KSMixAudio},
    {"pipeline/encode/Encode.cpp", Bus::KSEncode},
    {"net/KSNetWork/NetWork.cpp", Bus::KSNetWork},
    {"plugins/PKSTextItem/TextItem.cpp", "PKSTextItem"},
};

// The root comes only from the environment. When the variable is unset, this returns an empty
// string, so the folders become "/host", "/ui" and so on. The tests' non-empty assertions then
// fail and print the empty root.
QString sourceDir() {
    return qEnvironmentVariable("KESTROVA_SOURCE_DIR");
}

// Walks the whole catalogue for entries with the same message text. An entry matches when its
// target equals the given one or is "*". An empty target (a send_msg whose first argument is a
// variable) accepts any entry with that message. Example: ("", "X") passes as soon as any entry
// carries message "X", whatever its target.
bool catalogued(const QString& target, const QString& message) {
    for (const BusMessage& m : kBusMessages) {
        if (message != QLatin1String(m.message))
            continue;
        if (target.isEmpty() || target == QLatin1String(m.target) ||
            std::strcmp(m.target, "*") == 0)
            return true;
    }
    return false;
}

// A literal ("X") or a catalogue constant (Bus::X, Msg::X, whose name is its text); empty for
// anything else (a variable).
QString textOf(const QString& argument) {
    // Group 1 holds the inside of a quoted literal and group 2 the identifier after Bus:: or
    // Msg::. The anchors require the whole trimmed argument to be one of these, so an expression
    // such as a + b, or a longer qualified name, yields nothing.
    static const QRegularExpression form(QStringLiteral(R"re(^(?:"([^"]*)"|(?:Bus|Msg)::(\w+))$)re"));
    const QRegularExpressionMatch m = form.match(argument.trimmed());
    if (!m.hasMatch())
        return QString();
    // An empty literal "" leaves group 1 empty, so group 2 (also empty) is returned. The caller
    // then treats it like a variable.
    return m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
}

QString read(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty. The sent-message test then finds no call in it,
    // while the received-message test fails on that file.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Recursively gathers .cpp and .h files beneath each listed folder; a folder that does not exist
// adds nothing. Test and benchmark sources are never visited because their folders are not in the
// list.
QStringList productSources() {
    QStringList files;
    for (const char* folder : kProductFolders) {
        QDirIterator it(sourceDir() + QLatin1Char('/') + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    return files;
}

}  // namespace

// Checks every send_msg call in the product whose message argument reduces to text against the
// catalogue, together with its target where the target also reduces to text.
TEST(MessagesCatalogue, HoldsEverySentMessage) {
    const QStringList files = productSources();
    ASSERT_FALSE(files.isEmpty()) << "no sources under " << sourceDir().toStdString();
    // Captures the first argument (anything free of commas and parentheses, so a call whose target
    // is itself a call does not match) and the second (a literal, or a run of word characters and
    // colons). The trailing comma means only calls with a third argument are matched.
    static const QRegularExpression call(
        QStringLiteral(R"re(send_msg\(\s*([^,()]+?)\s*,\s*("[^"]*"|[\w:]+)\s*,)re"));
    int seen = 0;
    for (const QString& path : files) {
        const QString text = read(path);
        for (auto it = call.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString message = textOf(m.captured(2));
            if (message.isEmpty())
                continue;  // a message from a variable: its sender's literal is checked below
            ++seen;
            // A variable target gives an empty string, and catalogued() then checks the message
            // alone.
            const QString target = textOf(m.captured(1));
            EXPECT_TRUE(catalogued(target, message))
                << path.toStdString() << ": (" << target.toStdString() << ", "
                << message.toStdString() << ") is not in interfaces/Messages.h";
        }
    }
    // If the call style drifts away from the pattern, the count drops and this fails, rather than
    // the test passing with nothing checked.
    EXPECT_GT(seen, 50);  // the pattern still finds the plug-ins' calls
}

TEST(MessagesCatalogue, HoldsEveryReceivedMessageForItsPlugin) {
    // Three comparison forms are taken: strcmp(msg, …), name == …, and QByteArray(msg) == …. A
    // literal must consist only of capitals and underscores, so other string comparisons in the
    // file are ignored.
    static const QRegularExpression compare(QStringLiteral(
        R"re((?:strcmp\(\s*msg\s*,\s*|\bname\s*==\s*|QByteArray\(msg\)\s*==\s*)("[A-Z_]+"|Msg::\w+))re"));
    for (const auto& receiver : kReceivers) {
        const QString path = sourceDir() + QLatin1Char('/') + QLatin1String(receiver.file);
        const QString text = read(path);
        // An ASSERT ends the whole test at the first unreadable receiver file, so the later
        // receivers go unchecked in that run.
        ASSERT_FALSE(text.isEmpty()) << "cannot read " << path.toStdString();
        int seen = 0;
        for (auto it = compare.globalMatch(text); it.hasNext();) {
            // The captured text always fits textOf's form here (a non-empty capital literal or
            // Msg::name), so the message is never empty.
            const QString message = textOf(it.next().captured(1));
            ++seen;
            // The target is the receiver's own bus and is never empty, so only entries for that
            // bus, or for "*", satisfy the check.
            EXPECT_TRUE(catalogued(QLatin1String(receiver.bus), message))
                << receiver.file << " handles (" << receiver.bus << ", " << message.toStdString()
                << "), which is not in interfaces/Messages.h";
        }
        // A receiver with no recognised comparison is flagged, because its messages would
        // otherwise escape the check unnoticed.
        EXPECT_GT(seen, 0) << receiver.file << ": no message comparison found";
    }
}

// The target and message joined by a space form the key. Each pair may appear only once, and each
// must carry non-empty payload and thread descriptions.
TEST(MessagesCatalogue, EachPairOnceAndDescribed) {
    QSet<QString> pairs;
    for (const BusMessage& m : kBusMessages) {
        const QString pair = QLatin1String(m.target) + QLatin1Char(' ') + QLatin1String(m.message);
        EXPECT_FALSE(pairs.contains(pair)) << pair.toStdString() << " twice";
        pairs.insert(pair);
        EXPECT_GT(std::strlen(m.payload), 0u) << pair.toStdString();
        EXPECT_GT(std::strlen(m.thread), 0u) << pair.toStdString();
    }
}
