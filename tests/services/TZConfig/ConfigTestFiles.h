/*
 * Gives each test its own QTemporaryDir, which is removed with the object, and maps bare file
 * names into it. The helpers return the UTF-8 path Config takes, read a file back, write raw bytes
 * and check whether a file exists.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A fresh folder for the INI files of one test.
class ConfigTestFiles {
public:
    QByteArray path(const char* name) const { return m_dir.filePath(name).toUtf8(); }

    QByteArray contents(const char* name) const {
        QFile file(m_dir.filePath(name));
        // A file that cannot be opened, for example one not written yet, reads as an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void create(const char* name, const QByteArray& bytes) const {
        QFile file(m_dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    bool exists(const char* name) const { return QFile::exists(m_dir.filePath(name)); }

private:
    QTemporaryDir m_dir;
};
