/*
 * Builds the plug-in management window: a table of up to kRows rows, a note label and a refresh
 * button. setPlugins merges the installed plug-ins and the offers read from the PLUGIN_LIST global
 * variable into one PluginItem per name. fill_table then writes one row per item and places each
 * item's action area in the state column. The items belong to this widget, while their placed
 * action areas belong to the table.
 */
#include "PluginWidget.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>

#include "ICommon.h"
#include "ILog.h"
#include "IPlugin.h"
#include "PluginItem.h"

namespace {

enum Column { kName, kState, kCurrent, kLatest, kSize, kDetail, kColumns };

}  // namespace

PluginWidget::PluginWidget(const StoreServices& services)
    : QWidget(nullptr), m_services(services) {
    setup_form();
    // Connects on_pb_refressh_clicked to the button named pb_refressh, so it must follow
    // setup_form, and renaming either side silently drops the connection.
    QMetaObject::connectSlotsByName(this);
}

PluginWidget::~PluginWidget() {
    // Runs before the child widgets are destroyed; each item leaves its placed action area to the
    // table, which deletes it afterwards.
    qDeleteAll(m_items);
}

void PluginWidget::setup_form() {
    setObjectName(QStringLiteral("PluginWidget"));
    resize(781, 407);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("tw_plugin"));
    grid->addWidget(m_table, 0, 0, 1, 5);
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("lb_detail"));
    grid->addWidget(m_detail, 1, 0);
    auto* refresh = new QPushButton(tr("刷新"), this);
    refresh->setObjectName(QStringLiteral("pb_refressh"));
    grid->addWidget(refresh, 1, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    setWindowTitle(tr("插件管理"));

    m_table->setRowCount(kRows);
    m_table->setColumnCount(kColumns);
    m_table->setColumnWidth(kState, 150);
    const QStringList headers{tr("插件名"),   tr("状态"),     tr("当前版本"),
                              tr("最新版本"), tr("插件大小"), tr("详细描述")};
    for (int column = 0; column < kColumns; ++column) {
        auto* header = new QTableWidgetItem(headers.at(column));
        header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_table->setHorizontalHeaderItem(column, header);
    }
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setShowGrid(false);
    m_table->setAutoFillBackground(false);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setVisible(false);
}

// The size is given in kilobytes: 2048 gives "2.00 M", 1536 gives "1.50 M", and text that is not a
// number gives the unknown label.
QString PluginWidget::sizeText(const QString& kilobytes) {
    bool ok = false;
    const double value = kilobytes.toDouble(&ok);
    if (!ok)
        return tr("未知");
    return tr("%1 M").arg(value / 1024.0, 0, 'f', 2);
}

void PluginWidget::setPlugins(const QList<IPlugin*>& plugins) {
    // The table is built once per run.
    if (!m_items.isEmpty())
        return;
    m_plugins = plugins;
    m_offers.clear();
    // Only list elements that convert to a map become offers. A missing common service, a missing
    // variable or a list without maps leaves the table empty and shows the failure note.
    const QVariant list = m_services.common ? m_services.common->globalVar("PLUGIN_LIST") : QVariant();
    for (const QVariant& element : list.toList()) {
        if (element.canConvert<QVariantMap>())
            m_offers << element.toMap();
    }
    if (m_offers.isEmpty()) {
        m_detail->setText(tr("说明：在线插件列表查询失败。"));
        if (m_services.log)
            m_services.log->log("在线插件列表查询失败 ...");
        return;
    }
    m_detail->setText(tr("说明：安装或更新后需重启软件 ..."));
    // Installed plug-ins become rows first, and an offer with the same plugin_name then fills that
    // row. So an installed plug-in with an update on offer has a single row, and offers for
    // plug-ins not installed get new rows.
    for (IPlugin* plugin : plugins) {
        auto* row = new PluginItem(m_services, plugin->plugin_name());
        row->setInstalled(plugin);
        m_items.insert(row->name(), row);
    }
    for (const QMap<QString, QVariant>& offer : std::as_const(m_offers)) {
        const QString name = offer.value(QStringLiteral("plugin_name")).toString();
        PluginItem* row = m_items.value(name);
        if (!row) {
            row = new PluginItem(m_services, name);
            m_items.insert(name, row);
        }
        row->setOffer(offer);
    }
    fill_table();
}

void PluginWidget::fill_table() {
    int row = 0;
    for (PluginItem* item : std::as_const(m_items)) {
        // Items beyond kRows are left out of the table, but they stay in m_items and are still
        // deleted with the widget.
        if (row >= kRows)
            break;
        const auto cell = [this, row](int column, const QString& text, bool centred) {
            auto* cellItem = new QTableWidgetItem(text);
            if (centred)
                cellItem->setTextAlignment(Qt::AlignCenter);
            m_table->setItem(row, column, cellItem);
        };
        // Installed unsigned by the offline installer at the user's word: said where it is listed.
        cell(kName, item->userTrusted() ? tr("%1（用户信任）").arg(item->name()) : item->name(), true);
        item->showIdleState();
        // The table reparents the action area here, which is what makes the item's destructor
        // leave it alone.
        m_table->setCellWidget(row, kState, item->actionArea());
        cell(kCurrent, item->currentVersion(), true);
        cell(kLatest, item->latestVersion(), true);
        cell(kSize, sizeText(item->size()), true);
        cell(kDetail, item->detail(), false);
        // Even rows are tinted; the state column holds a widget but no item, so it keeps its own
        // look.
        if (row % 2 == 0) {
            for (int column = 0; column < kColumns; ++column) {
                if (QTableWidgetItem* existing = m_table->item(row, column))
                    existing->setBackground(QColor(100, 100, 100, 20));
            }
        }
        ++row;
    }
}

// Because setPlugins returns once rows exist, refreshing only retries while the table is still
// empty, for example after the online list failed.
void PluginWidget::on_pb_refressh_clicked() {
    setPlugins(m_plugins);
}
