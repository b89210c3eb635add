#pragma once

#include <QWidget>
#include <functional>

#include "SignedDownload.h"
#include "StoreServices.h"

class ICommon;
class IConfig;
class QCheckBox;
class QLabel;
class QPlainTextEdit;

// The new-version dialog: what the vendor server announced, the "do not remind me" choice and
// the button that fetches the announced package ("DOWNLOAD_URL"), checks its signature like a
// plug-in archive, and hands the verified package to the outside upgrader. An unsigned, damaged
// or untrusted package, or none, starts nothing: the dialog says why.
// Called on the GUI thread only.
class UpdateWidget : public QWidget {
    Q_OBJECT

public:
    // The largest package the dialog downloads.
    static constexpr qint64 kMaxPackageBytes = 1024LL * 1024 * 1024;

    // startUpgrader: given the verified package, starts the upgrader (and ends the program) or
    // returns false. canStart: whether starting it would make sense now (checked before the
    // download).
    UpdateWidget(const StoreServices& services, std::function<bool()> canStart,
                 std::function<bool(const QString& package)> startUpgrader);

    // The text for "pt_info" from the announced version's global variables.
    static QString releaseText(ICommon* common);
    // Whether `announced` is newer than this program: plain text comparison, the vendor
    // server's convention (so "3.5.10" counts as older than "3.5.6").
    static bool isNewer(const QVariant& announced);

    // Rebuilds the text, then shows and raises the dialog.
    void showRelease(ICommon* common);

public slots:
    void on_cb_remind_clicked(bool checked);
    void on_pb_cancel_clicked();
    void on_pb_update_clicked();

    // The state line under the release text ("正在下载升级包 ....", a refusal).
    QString stateText() const;

private:
    void setup_form();
    void on_package(const SignedDownload::Outcome& outcome, const QString& package);

    StoreServices m_services;
    IConfig* m_config;
    std::function<bool()> m_canStart;
    std::function<bool(const QString&)> m_startUpgrader;
    SignedDownload* m_download = nullptr;
    QLabel* m_state = nullptr;
    QPlainTextEdit* m_info = nullptr;
    QCheckBox* m_remind = nullptr;
};
