#include "gx_hotkeymgr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cstdio>

#include "GlobalShortcut.h"

namespace {

GXHotKeyMgr*& sharedManager() {
    static GXHotKeyMgr* manager = nullptr;
    return manager;
}

// Runs while the application object is still alive, so the keys are released through a
// working display connection.
void destroySharedManager() {
    delete sharedManager();
    sharedManager() = nullptr;
}

}  // namespace

GXHotKeyMgr::GXHotKeyMgr(const QString& cfgPath, QObject* parent)
    : QObject(parent), m_cfgPath(cfgPath) {
    for (int i = 0; i < GSC_Length; ++i)
        m_gsc[i] = new GlobalShortcut(this);
    connect(m_gsc[GSC_START_PAUSE], &GlobalShortcut::activated, this, &GXHotKeyMgr::slot_start);
    connect(m_gsc[GSC_STOP], &GlobalShortcut::activated, this, &GXHotKeyMgr::slot_stop);
    defaultValue();
}

GXHotKeyMgr::~GXHotKeyMgr() {
    exportToCfg();
    for (GlobalShortcut*& shortcut : m_gsc) {
        delete shortcut;
        shortcut = nullptr;
    }
}

GXHotKeyMgr* GXHotKeyMgr::instance() {
    if (!sharedManager()) {
        sharedManager() = new GXHotKeyMgr();
        qAddPostRoutine(destroySharedManager);
    }
    return sharedManager();
}

QString GXHotKeyMgr::defaultCfgPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Kestrova/hotkey.cfg");
}

void GXHotKeyMgr::defaultValue() {
    setShortCut(GSC_START_PAUSE, QKeySequence(QStringLiteral("Ctrl+F1")));
    setShortCut(GSC_STOP, QKeySequence(QStringLiteral("Ctrl+F3")));
}

bool GXHotKeyMgr::initLoad() {
    return importFromCfg();
}

bool GXHotKeyMgr::importFromCfg() {
    QFile file(m_cfgPath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.exists())
            std::fprintf(stderr, "Kestrova: cannot read %s; the hot keys stay as they are\n",
                         qUtf8Printable(m_cfgPath));
        // The keys in force are the built-in ones: report it when one of them was refused.
        return m_accepted[GSC_START_PAUSE] && m_accepted[GSC_STOP];
    }
    for (int i = 0; i < GSC_Length; ++i) {
        if (file.atEnd())
            break;
        // The line end (LF, CRLF) and stray blanks are no part of a key: "Ctrl+F1\n" would
        // not parse and the saved key would be lost at every start.
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        const QKeySequence sequence(text, QKeySequence::PortableText);
        const bool registered = setShortCut(static_cast<GSC>(i), sequence);
        // A line that names no key is as unusable as a key the display refuses.
        if (!registered || (!text.isEmpty() && sequence.isEmpty()))
            return false;
    }
    return true;
}

bool GXHotKeyMgr::setShortCut(GSC index, const QKeySequence& sequence) {
    if (!validIndex(index))
        return false;
    m_accepted[index] = m_gsc[index]->setShortcut(sequence);
    return m_accepted[index];
}

void GXHotKeyMgr::getShortCut(GSC index, QKeySequence& sequence) const {
    sequence = validIndex(index) ? m_gsc[index]->shortcut() : QKeySequence();
}

bool GXHotKeyMgr::exportToCfg() {
    QDir().mkpath(QFileInfo(m_cfgPath).absolutePath());
    QSaveFile file(m_cfgPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (GlobalShortcut* shortcut : m_gsc) {
        if (!shortcut)
            return false;
        file.write(shortcut->shortcut().toString(QKeySequence::PortableText).toUtf8() + '\n');
    }
    return file.commit();
}

void GXHotKeyMgr::setGrabsEnabled(bool enabled) {
    for (GlobalShortcut* shortcut : m_gsc)
        shortcut->setEnabled(enabled);
}

void GXHotKeyMgr::slot_start() {
    emit hotKeyActive(GSC_START_PAUSE);
}

void GXHotKeyMgr::slot_stop() {
    emit hotKeyActive(GSC_STOP);
}
