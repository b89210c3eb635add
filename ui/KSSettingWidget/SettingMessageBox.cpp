/*
 * Shows the settings' message boxes through one replaceable presenter. information() and
 * question() fill a Request, and present() hands it to the installed presenter. With no presenter,
 * present() writes title and text to stderr and shows a QMessageBox when a widget platform is
 * available. Otherwise it returns the escape index, so callers still get an answer when no box can
 * be shown.
 */
#include "SettingMessageBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

namespace {

// A function-local static, so the presenter exists before its first use from any caller.
SettingMessageBox::Presenter& presenter() {
    static SettingMessageBox::Presenter instance;
    return instance;
}

bool canShowDialogs() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    // The offscreen and minimal platforms have no screen on which a user could answer a box.
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace

void SettingMessageBox::information(QWidget* parent, const QString& title, const QString& text,
                                    const QString& button) {
    Request request;
    request.parent = parent;
    request.title = title;
    request.text = text;
    // An empty button text leaves the list empty, which later gets a plain OK button.
    if (!button.isEmpty())
        request.buttons << button;
    present(request);
}

int SettingMessageBox::question(QWidget* parent, const QString& title, const QString& text,
                                const QStringList& buttons, int defaultButton, int escapeButton) {
    Request request;
    request.parent = parent;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    request.escapeButton = escapeButton;
    request.question = true;
    return present(request);
}

SettingMessageBox::Presenter SettingMessageBox::setPresenter(Presenter replacement) {
    // Returns the previous presenter so that a caller can put it back.
    Presenter old = std::move(presenter());
    presenter() = std::move(replacement);
    return old;
}

int SettingMessageBox::present(const Request& request) {
    if (presenter())
        return presenter()(request);
    std::fprintf(stderr, "Kestrova: %s: %s\n", qUtf8Printable(request.title),
                 qUtf8Printable(request.text));
    std::fflush(stderr);
    if (!canShowDialogs())
        return request.escapeButton;

    QMessageBox box(request.question ? QMessageBox::Question : QMessageBox::Information,
                    request.title, request.text, QMessageBox::NoButton, request.parent);
    if (request.buttons.isEmpty()) {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return 0;
    }
    QList<QPushButton*> buttons;
    for (const QString& text : request.buttons)
        buttons << box.addButton(text, QMessageBox::AcceptRole);
    if (request.defaultButton >= 0 && request.defaultButton < buttons.size())
        box.setDefaultButton(buttons[request.defaultButton]);
    if (request.escapeButton >= 0 && request.escapeButton < buttons.size())
        box.setEscapeButton(buttons[request.escapeButton]);
    box.exec();
    // A click on none of the added buttons, as when the box is closed, falls back to the escape
    // index.
    const int chosen = buttons.indexOf(static_cast<QPushButton*>(box.clickedButton()));
    return chosen >= 0 ? chosen : request.escapeButton;
}
