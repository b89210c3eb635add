#pragma once

#include <QList>
#include <QMap>
#include <QVariant>
#include <QWidget>

#include "StoreServices.h"

class IPlugin;
class PluginItem;
class QLabel;
class QTableWidget;

// The plug-in management window "插件管理": installed plug-ins and the server's offers in one
// table, built once per run from the global variable "PLUGIN_LIST".
// Called on the GUI thread only.
class PluginWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRows = 12;

    explicit PluginWidget(const StoreServices& services);
    ~PluginWidget() override;

    void setPlugins(const QList<IPlugin*>& plugins);

    QTableWidget* table() const { return m_table; }
    PluginItem* item(const QString& name) const { return m_items.value(name); }
    // "%1 M" of a size in kilobytes, or "未知" when it is not a number.
    static QString sizeText(const QString& kilobytes);

public slots:
    void on_pb_refressh_clicked();

private:
    void setup_form();
    void fill_table();

    StoreServices m_services;
    QTableWidget* m_table = nullptr;
    QLabel* m_detail = nullptr;
    QMap<QString, PluginItem*> m_items;
    QList<QMap<QString, QVariant>> m_offers;
    QList<IPlugin*> m_plugins;
};
