#pragma once

#include <QWidget>

class QToolButton;

// The confirm / cancel buttons shown beside the selection. GUI thread only.
class RectSelectMenu : public QWidget {
    Q_OBJECT

public:
    explicit RectSelectMenu(QWidget* parent = nullptr);

    QToolButton* okButton() const { return m_ok; }
    QToolButton* cancelButton() const { return m_cancel; }

signals:
    void sig_ok();
    void sig_cancel();

private slots:
    void on_toolButton_ok_clicked();
    void on_toolButton_cancel_clicked();

private:
    QToolButton* m_ok;
    QToolButton* m_cancel;
};
