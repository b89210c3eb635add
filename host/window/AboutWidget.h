#pragma once

#include <QWidget>

class QLabel;

// The about window: product headline, vendor contacts, version, release date and disclaimer.
// Called on the GUI thread only.
class AboutWidget : public QWidget {
    Q_OBJECT

public:
    AboutWidget();

public slots:
    void connectWithMe(QString addr);
    void connectTieba(QString addr);

private:
    QLabel* add_label(const QString& name, const QString& text);
};
