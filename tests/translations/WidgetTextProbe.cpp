// A plug-in for tests, installed in the optional plug-in folder of the real program: every
// 300 ms it writes the object name and text of every named button and label of the process to
// $KESTROVA_PROBE_FILE, one "<name>\t<text>" per line with line ends inside texts written as
// "\n". A test reads there what the program's widgets show, from inside the running program.
// Everything runs on the GUI thread (init() is called there, the timer fires there).

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSaveFile>
#include <QTimer>

#include "IBase.h"

namespace {

QString escaped(QString text) {
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

class WidgetTextProbe : public IBase {
public:
    void init() override {
        const QString path = qEnvironmentVariable("KESTROVA_PROBE_FILE");
        if (path.isEmpty())
            return;
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, qApp, [path] { write(path); });
        timer->start(300);
    }

private:
    static void write(const QString& path) {
        QByteArray lines;
        for (QWidget* widget : QApplication::allWidgets()) {
            QString text;
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                text = button->text();
            else if (auto* label = qobject_cast<QLabel*>(widget))
                text = label->text();
            else
                continue;
            if (widget->objectName().isEmpty())
                continue;
            lines += (widget->objectName() + QLatin1Char('\t') + escaped(text)).toUtf8() + '\n';
        }
        // Whole files only: the test may read at any moment.
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(lines);
            file.commit();
        }
    }
};

}  // namespace

KS_PLUGIN_EXPORT IBase* get_plugin_object() {
    static WidgetTextProbe* probe = new WidgetTextProbe();
    return probe;
}
