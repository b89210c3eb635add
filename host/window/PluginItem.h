#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

#include "SignedDownload.h"
#include "StoreServices.h"

class IPlugin;
class QProgressBar;
class QWidget;

// One row of the plug-in store: what is installed and what the server offers, and the download
// and installation of the offered archive. At most one download-and-install runs at a time in
// the whole process.
// Called on the GUI thread only; the HTTP client calls the slots queued on that thread.
class PluginItem : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kNotInstalled = QT_TRANSLATE_NOOP("PluginItem", "无");
    // An archive larger than this is not even written to disk (the unpacker refuses it anyway).
    static constexpr qint64 kMaxArchiveBytes = 256LL * 1024 * 1024;
    // Beginning of the log line of every refused installation.
    static constexpr const char* kRefusedLog = "plug-in install refused: ";

    PluginItem(const StoreServices& services, const QString& name);
    ~PluginItem() override;

    // Whether no other download-and-install is running.
    static bool installAllowed();

    // The state column's container; owned by the table once placed there.
    QWidget* actionArea() const { return m_actionArea; }
    // Builds the idle content: "立即更新", "已经安装" or "下载安装".
    void showIdleState();

    QString name() const { return m_name; }
    QString currentVersion() const { return m_currentVersion; }
    QString latestVersion() const { return m_latestVersion; }
    QString size() const { return m_size; }
    QString detail() const { return m_detail; }
    QString localPath() const { return m_localPath; }
    QProgressBar* progressBar() const { return m_progress; }

    // The folder the offer's archive installs into ("plugin_folder" of the entry, else its
    // "plugin_name"), or the installed plug-in's folder.
    QString folder() const { return m_folder; }
    // Installed unsigned at the user's word (offline installer).
    bool userTrusted() const;

    void setInstalled(IPlugin* plugin);
    void setOffer(const QMap<QString, QVariant>& entry);

public slots:
    void slot_install();
    void slot_update();
    void slot_progress(qint64 bytesRead, qint64 totalBytes);
    void slot_unzip();
    void slot_show_state();

private:
    void clear_action_area();
    void show_label(const QString& text);
    void fail(const QString& what, const QString& detail);
    void on_download_finished(const SignedDownload::Outcome& outcome);
    // Ends the installation with "安装被拒绝：<reason>", a log line, and the download removed.
    void refuse(const QString& reason, const QString& logReason, const QString& detail);

    QWidget* m_actionArea;
    QString m_name;
    QString m_currentVersion;
    QString m_latestVersion;
    QString m_size;
    QString m_detail;
    QString m_downloadUrl;
    QString m_folder;
    QString m_sha256;  // lower-case hex of the archive, when the entry names it
    IPlugin* m_plugin = nullptr;
    QProgressBar* m_progress = nullptr;
    QString m_localPath;
    QString m_state;
    QString m_supportMin;
    QString m_supportMax;
    QString m_dependUrl;

    StoreServices m_services;
};
