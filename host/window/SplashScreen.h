#pragma once

#include <QSplashScreen>
#include <QString>

// The start-up picture with the current loading text over it. Library loading blocks the event
// loop, so a new text is painted at once (repaint), not on the next turn of the loop.
// Called on the GUI thread only.
class SplashScreen : public QSplashScreen {
    Q_OBJECT

public:
    explicit SplashScreen(const QPixmap& picture);

    QString text() const { return m_text; }
    // Start of the text's baseline: three sevenths across, five sixths down.
    static QPoint text_origin(const QSize& size);

public slots:
    void show_msg(QString content);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
