/*
 * Keeps the skins it has created, keyed by their content's object name, and hides them all on a
 * RELEASE message.
 */
#include "SkinManager.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include "Skin.h"

SkinManager* SkinManager::m_inst = nullptr;

int SkinManager::recv_msg(const char* msg, void*) {
    if (QByteArray(msg) == "RELEASE") {
        QCoreApplication* app = QCoreApplication::instance();
        // Off the application's thread the clear is queued to it; with no application object it
        // runs directly.
        if (app && QThread::currentThread() != app->thread())
            QMetaObject::invokeMethod(
                app, [this] { clear(); }, Qt::QueuedConnection);
        else
            clear();
    }
    return true;
}

ISkin* SkinManager::skin_widget(QWidget* content) {
    if (!content)
        return nullptr;
    auto* skin = new Skin(content);
    // A name already in the map is overwritten, and the earlier skin is then neither found by
    // get_skin nor hidden by clear.
    m_skins.insert(content->objectName(), skin);
    return skin;
}

ISkin* SkinManager::get_skin(const QString& name) {
    return m_skins.value(name, nullptr);
}

void SkinManager::clear() {
    for (ISkin* skin : std::as_const(m_skins))
        skin->clear();
}
