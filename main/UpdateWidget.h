#pragma once

#include <QWidget>
#include <functional>

class ICommon;
class IConfig;
class QCheckBox;
class QPlainTextEdit;

// The new-version dialog: what the vendor server announced, the "do not remind me" choice and
// the button that starts the outside upgrader.
// Called on the GUI thread only.
class UpdateWidget : public QWidget {
    Q_OBJECT

public:
    // startUpgrader: starts the upgrader (and ends the program) or returns false.
    UpdateWidget(IConfig* config, std::function<bool()> startUpgrader);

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

private:
    void setup_form();

    IConfig* m_config;
    std::function<bool()> m_startUpgrader;
    QPlainTextEdit* m_info = nullptr;
    QCheckBox* m_remind = nullptr;
};
