/*
 * Keeps one global live-view host pointer, null until SetLiveViewHost stores one; nothing here
 * deletes it.
 */
#include "liveview/live_view_host.h"

namespace {
ILiveViewHost* g_host = nullptr;
}

ILiveViewHost* LiveViewHost()
{
    return g_host;
}

void SetLiveViewHost(ILiveViewHost* host)
{
    g_host = host;
}
