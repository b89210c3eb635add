#include "Config.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QSettings>

IBase* Config::m_inst = nullptr;

Config::Config() = default;

Config::~Config() {
    QMutexLocker lock(&m_mutex);
    if (m_settings)
        writeOut(*m_settings);
}

void Config::init() {}

void Config::setFilePath(const char* path) {
    if (!path)
        return;
    QMutexLocker lock(&m_mutex);
    // The old file is written out before the new one is read, so switching back and forth
    // between two files never reads stale values.
    if (m_settings) {
        writeOut(*m_settings);
        m_settings.reset();
    }
    m_settings = openSettings(QString::fromUtf8(path));
}

void Config::setTempPathFile(const char* name) {
    if (!name)
        return;
    const QString path = QDir::tempPath() + "/" + QString::fromUtf8(name);
    setFilePath(path.toUtf8().constData());
}

bool Config::contains(const char* key) {
    QMutexLocker lock(&m_mutex);
    return m_settings && m_settings->contains(QString::fromUtf8(key));
}

void Config::write(const char* key, QVariant value) {
    QMutexLocker lock(&m_mutex);
    if (m_settings)
        m_settings->setValue(QString::fromUtf8(key), value);
}

QVariant Config::read(const char* key) {
    QMutexLocker lock(&m_mutex);
    if (!m_settings)
        return QVariant();
    return m_settings->value(QString::fromUtf8(key));
}

std::unique_ptr<QSettings> Config::openSettings(const QString& path) {
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // QSettings keeps what it could parse and rewrites the file without the rest on the next
    // write-out, so a hand-edited file that went wrong would silently lose lines.
    if (settings->status() == QSettings::FormatError)
        keepCopyOfUnparsableFile(path);
    if (!settings->isWritable()) {
        qWarning("Config: %s cannot be written; settings are kept in memory for this run",
                 qUtf8Printable(path));
    }
    return settings;
}

void Config::keepCopyOfUnparsableFile(const QString& path) {
    const QString copy = path + ".corrupt";
    QFile::remove(copy);
    if (QFile::copy(path, copy)) {
        qWarning("Config: %s could not be fully parsed; the original is kept as %s",
                 qUtf8Printable(path), qUtf8Printable(copy));
    } else {
        qWarning("Config: %s could not be fully parsed", qUtf8Printable(path));
    }
}

void Config::writeOut(QSettings& settings) {
    settings.sync();
    if (settings.status() == QSettings::AccessError) {
        qWarning("Config: could not write %s", qUtf8Printable(settings.fileName()));
    }
}
