#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The settings panel's and the hot-key dialog's message boxes. The text always goes to stderr
// too; a box appears only where a person can see it (a widget application on a real screen,
// not the offscreen or minimal platform), since a modal box nobody sees would only block.
// Tests put a presenter of their own in its place. GUI thread only.
class SettingMessageBox {
public:
    struct Request {
        QWidget* parent = nullptr;
        QString title;
        QString text;
        QStringList buttons;  // empty: one standard OK button
        int defaultButton = 0;
        int escapeButton = 0;
        bool question = false;
    };
    // Answers with the index of the chosen button.
    using Presenter = std::function<int(const Request& request)>;

    static void information(QWidget* parent, const QString& title, const QString& text,
                            const QString& button = QString());
    // The index of the chosen button; without a screen, the escape answer.
    static int question(QWidget* parent, const QString& title, const QString& text,
                        const QStringList& buttons, int defaultButton, int escapeButton);

    // Installs a presenter in place of the boxes; an empty one restores them. Returns the old.
    static Presenter setPresenter(Presenter presenter);

private:
    static int present(const Request& request);
};
