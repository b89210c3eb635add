// The plug-in's factory: one preview view per process, created on the GUI thread.

#include "GraphicsView.h"

KS_PLUGIN_EXPORT IBase* get_plugin_object() {
    if (!GraphicsView::m_inst)
        GraphicsView::m_inst = new GraphicsView();
    return GraphicsView::m_inst;
}
