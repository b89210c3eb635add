/*
 * Helpers shared by the store tests: reading and pressing the widgets in a PluginItem's action
 * area, building one PLUGIN_LIST entry, finding the application's plug-in folder, and loading a
 * fixture library's bytes. The tests pass offer() results into PLUGIN_LIST before opening the
 * store. They then drive each item with click_state_button and compare state_of against the
 * expected texts.
 */
#include "StoreTestSupport.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "ICommon.h"
#include "PluginItem.h"
#include "TestMain.h"

// Looks only at direct children, in child order. A button or label contributes its text, a
// progress bar the word "progress", and any other widget nothing. An item showing just one button
// therefore yields a one-element list.
QStringList state_of(PluginItem* item) {
    QStringList shown;
    const auto children =
        item->actionArea()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (auto* button = qobject_cast<QPushButton*>(child))
            shown << button->text();
        else if (auto* label = qobject_cast<QLabel*>(child))
            shown << label->text();
        else if (qobject_cast<QProgressBar*>(child))
            shown << QStringLiteral("progress");
    }
    return shown;
}

// Presses the first direct child button. Returns false when the action area has no button, as
// while a download runs.
bool click_state_button(PluginItem* item) {
    const auto buttons =
        item->actionArea()->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (buttons.isEmpty())
        return false;
    buttons.first()->click();
    return true;
}

// sizeKb is a string in kilobytes; the store shows "1536" as "1.50 M" and a non-number as unknown.
// The dependency and supported-version fields are always empty.
QVariant offer(const QString& name, const QString& version, const QString& url,
               const QString& sizeKb, const QString& detail) {
    return QVariantMap{{"plugin_name", name},       {"plugin_version", version},
                       {"download_url", url},       {"plugin_size", sizeKb},
                       {"plugin_detail", detail},   {"depend_url", ""},
                       {"support_version_min", ""}, {"support_version_max", ""}};
}

QString plugin_folder(TestMain* main) {
    return QString::fromStdString(main->m_common->getAppPluginPath());
}

// The directory comes from a compile-time macro. A missing fixture gives an empty array, which
// make_archive reports.
QByteArray fixture_library(const QString& fixture) {
    QFile file(QStringLiteral(KESTROVA_FIXTURE_DIR "/") + fixture + QStringLiteral(".so"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
