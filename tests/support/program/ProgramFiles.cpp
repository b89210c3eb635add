/*
 * Reads what the program leaves in its data folder, opening the files afresh on each call, and
 * reads one process's memory-map listing; each function returns an empty value when its file is
 * missing or unreadable.
 */
#include "ProgramFiles.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QString program_log(const QString& dataDir) {
    QString text;
    // Concatenates every *.log below dataDir in the order the iterator finds them, not sorted;
    // files that cannot be opened are skipped.
    QDirIterator files(dataDir, {QStringLiteral("*.log")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

QString stored_value(const QString& dataDir, const QString& group, const QString& key) {
    QDirIterator files(dataDir, {QStringLiteral("Kestrova*.ini")}, QDir::Files,
                       QDirIterator::Subdirectories);
    // Only the first Kestrova*.ini found is read; with none, the file name is empty, the open
    // fails and an empty string comes back.
    QFile file(files.hasNext() ? files.next() : QString());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString section;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        // "[General]" sets the section to "General", and lines before any header belong to no
        // section; key "geometry" matches "geometry=..." but not "geometry2=...".
        if (line.startsWith('['))
            section = line.mid(1, line.indexOf(']') - 1);
        else if (section == group && line.startsWith(key + '='))
            return line.mid(key.size() + 1).trimmed();
    }
    return {};
}

QRect stored_rect(const QString& value) {
    // Only non-negative integers with single spaces match: "@Rect(16 16 320 48)" gives QRect(16,
    // 16, 320, 48), while a negative coordinate gives an empty QRect.
    static const QRegularExpression format(QStringLiteral(R"(^@Rect\((\d+) (\d+) (\d+) (\d+)\)$)"));
    const QRegularExpressionMatch m = format.match(value);
    return m.hasMatch() ? QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                m.captured(4).toInt())
                        : QRect();
}

QSet<QString> mapped_files(const QString& maps, const QString& fileName) {
    QSet<QString> found;
    QFile file(maps);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return found;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The path is taken from the first '/' to the end of the line; lines without a slash, such
        // as anonymous mappings, are skipped.
        const int slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash)).trimmed();
        // The leading '/' keeps "lib.so" from matching "xlib.so"; canonical paths merge links to
        // the same file and are empty for a path that no longer exists.
        if (path.endsWith('/' + fileName))
            found.insert(QFileInfo(path).canonicalFilePath());
    }
    return found;
}
