/*
 * Builds the about window as a grid inside a group box: a logo spanning the first three rows on
 * the left, then rich-text labels for the headline with vendor links, the forum link, the version
 * and the release date, and below a full-width separator a disclaimer across both columns. Clicked
 * links are not opened by the labels themselves; their linkActivated signals go to two slots that
 * hand the href to QDesktopServices.
 */
#include "AboutWidget.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include "TZMain.h"
#include "VendorInfo.h"

namespace {

// Puts the address in the href and the text in the visible part; the two-argument arg() fills both
// placeholders in one pass, so a % inside the address is never taken as a further placeholder.
QString link(const char* address, const QString& text) {
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(QString::fromUtf8(address), text);
}

// A sunken horizontal line owned by the given parent.
QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

AboutWidget::AboutWidget() : QWidget(nullptr) {
    setObjectName(QStringLiteral("AboutWidget"));
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("groupBox"));
    outer->addWidget(group);
    auto* grid = new QGridLayout(group);

    auto* logo = new QLabel(group);
    logo->setObjectName(QStringLiteral("lb_logo"));
    logo->setPixmap(QPixmap(QStringLiteral(":/images/logo64.png")));
    // Row 0, column 0, spanning three rows and aligned to the top, so the logo sits beside the
    // headline, the forum link and the first separator.
    grid->addWidget(logo, 0, 0, 3, 1, Qt::AlignTop);

    const QString app = QString::fromLatin1(TZMain::kAppName);
    QLabel* headline = add_label(
        QStringLiteral("lb_headline"),
        QStringLiteral("<p align=\"center\"><span style=\" font-size:10pt; font-weight:600;\">%1 "
                       "%2</span></p><p>%3<br/>%4<br/>%5</p>")
            .arg(app, tr("录屏直播软件"), tr(VendorInfo::kOwner),
                 link(VendorInfo::kWebSite, QString::fromUtf8(VendorInfo::kWebSite)),
                 link(VendorInfo::kChatLink, tr(VendorInfo::kChatGroups))));
    grid->addWidget(headline, 0, 1);
    QLabel* forum = add_label(QStringLiteral("lb_forum"),
                              link(VendorInfo::kForum, tr("用户论坛：%1").arg(VendorInfo::kForum)));
    grid->addWidget(forum, 1, 1);
    grid->addWidget(separator(group), 2, 1);
    grid->addWidget(add_label(QStringLiteral("lb_version"),
                              tr("当前版本：%1 %2").arg(app, TZMain::kAppVersion)),
                    3, 1);
    grid->addWidget(add_label(QStringLiteral("lb_updatetime"),
                              tr("更新时间：%1").arg(VendorInfo::kReleaseDate)),
                    4, 1);
    // Spans both columns at row 5, closing off the block that the logo and the text column share.
    grid->addWidget(separator(group), 5, 0, 1, 2);
    QLabel* disclaimer = add_label(
        QStringLiteral("lb_disclaimer"),
        QStringLiteral("<p align=\"center\"><b>%1</b></p><p>%2</p><p>%3</p><p>%4</p>")
            .arg(tr("免责协议"),
                 tr("本软件(Kestrova 录屏直播软件)仅供学习交流,用户承担一切使用本软件所带来的责任和后果."),
                 tr("珍重他人劳动成果,请勿翻录他人影音资料用于商业用途!"),
                 link(VendorInfo::kProEdition, tr("需要更多功能？了解 Kestrova 扩展版"))));
    disclaimer->setWordWrap(true);
    grid->addWidget(disclaimer, 6, 0, 1, 2);

    // The labels keep openExternalLinks off, so a click only emits linkActivated; without these
    // connections no link would open.
    connect(headline, &QLabel::linkActivated, this, &AboutWidget::connectWithMe);
    connect(disclaimer, &QLabel::linkActivated, this, &AboutWidget::connectWithMe);
    connect(forum, &QLabel::linkActivated, this, &AboutWidget::connectTieba);

    setWindowTitle(tr("关于"));
    setWindowIcon(QIcon(QStringLiteral(":/images/logo24.png")));
    setWindowFlags(windowFlags() | Qt::Sheet);
}

// The label is created with this widget as parent; adding it to the grid then reparents it to the
// group box.
QLabel* AboutWidget::add_label(const QString& name, const QString& text) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    return label;
}

// Opens the link's href with the desktop's default handler; whether openUrl succeeded is not
// checked.
void AboutWidget::connectWithMe(QString addr) {
    QDesktopServices::openUrl(QUrl(addr));
}

void AboutWidget::connectTieba(QString addr) {
    QDesktopServices::openUrl(QUrl(addr));
}
