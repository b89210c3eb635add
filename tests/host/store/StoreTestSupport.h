#pragma once

#include <QString>
#include <QVariant>

class PluginItem;
class QTableWidget;
class TestMain;

// What the state column of a store row shows: the texts of its buttons and labels, "progress"
// for a progress bar.
QStringList state_of(PluginItem* item);
// Clicks the button of a row's state column; false when it has none.
bool click_state_button(PluginItem* item);
// One "PLUGIN_LIST" element.
QVariant offer(const QString& name, const QString& version, const QString& url,
               const QString& sizeKb = "1536", const QString& detail = "detail");
// The plug-in folder of the host's common services.
QString plugin_folder(TestMain* main);
// The bytes of a fixture plug-in library.
QByteArray fixture_library(const QString& fixture);

// The keys kept for the tests in tests/fixtures/keys: "development" (the one that signs the
// sample plug-in's archive) and "unknown" (trusted by nobody).
QString test_key_file(const QString& name, const QString& suffix);
// Puts a test key's public half into the user's key folder of the host's data folder, as a user
// adds a key.
bool trust_test_key(TestMain* main, const QString& name = "development");
// Writes "<archive>.sig" signed with a test key.
bool sign_with_test_key(const QString& archive, const QString& name = "development");
