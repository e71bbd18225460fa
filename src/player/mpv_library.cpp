// The libmpv functions the program calls, taken from the library on the first call (see
// LazyLibrary): the program is not linked to libmpv, so its start does not wait for libmpv
// and the libraries it needs to be loaded. Without the library a player cannot be made
// (mpv_create gives null) and every other call fails.
#include "core/lazy_library.h"

#include <mpv/client.h>

namespace {

// A function-local static, so the library is opened by the first call of any wrapper below and at
// most once; C++ makes that first initialization thread-safe.
LazyLibrary& library()
{
    static LazyLibrary opened(VANTRELO_MPV_LIBRARY);
    return opened;
}

// decltype of the mpv declaration gives the pointer type, so each lookup has exactly the signature
// client.h declares.
template <typename F>
F* mpvFunction(const char* name)
{
    return library().Function<F>(name);
}

}  // namespace

extern "C" {

mpv_handle* mpv_create(void)
{
    // Each wrapper resolves its function in its own static on its first call and reuses the result
    // after; a lookup that found nothing is not tried again. A null handle here is how a missing
    // library shows to the caller.
    static auto* const f = mpvFunction<decltype(mpv_create)>("mpv_create");
    return f ? f() : nullptr;
}

int mpv_initialize(mpv_handle* ctx)
{
    static auto* const f = mpvFunction<decltype(mpv_initialize)>("mpv_initialize");
    // Calls that return a status give MPV_ERROR_UNINITIALIZED, a negative mpv error code, so a
    // caller that tests for a result below 0 sees a missing library as a failed call.
    return f ? f(ctx) : MPV_ERROR_UNINITIALIZED;
}

void mpv_terminate_destroy(mpv_handle* ctx)
{
    static auto* const f = mpvFunction<decltype(mpv_terminate_destroy)>("mpv_terminate_destroy");
    // Calls with nothing to return do nothing when the function is missing.
    if (f)
        f(ctx);
}

void mpv_free(void* data)
{
    static auto* const f = mpvFunction<decltype(mpv_free)>("mpv_free");
    if (f)
        f(data);
}

void mpv_free_node_contents(mpv_node* node)
{
    static auto* const f = mpvFunction<decltype(mpv_free_node_contents)>("mpv_free_node_contents");
    if (f)
        f(node);
}

int mpv_command(mpv_handle* ctx, const char** args)
{
    static auto* const f = mpvFunction<decltype(mpv_command)>("mpv_command");
    return f ? f(ctx, args) : MPV_ERROR_UNINITIALIZED;
}

int mpv_command_ret(mpv_handle* ctx, const char** args, mpv_node* result)
{
    static auto* const f = mpvFunction<decltype(mpv_command_ret)>("mpv_command_ret");
    return f ? f(ctx, args, result) : MPV_ERROR_UNINITIALIZED;
}

int mpv_command_string(mpv_handle* ctx, const char* args)
{
    static auto* const f = mpvFunction<decltype(mpv_command_string)>("mpv_command_string");
    return f ? f(ctx, args) : MPV_ERROR_UNINITIALIZED;
}

int mpv_command_async(mpv_handle* ctx, uint64_t reply_userdata, const char** args)
{
    static auto* const f = mpvFunction<decltype(mpv_command_async)>("mpv_command_async");
    // Without the library the error comes back at once and no reply event follows, since
    // mpv_wait_event below gives no events either.
    return f ? f(ctx, reply_userdata, args) : MPV_ERROR_UNINITIALIZED;
}

int mpv_set_property(mpv_handle* ctx, const char* name, mpv_format format, void* data)
{
    static auto* const f = mpvFunction<decltype(mpv_set_property)>("mpv_set_property");
    return f ? f(ctx, name, format, data) : MPV_ERROR_UNINITIALIZED;
}

int mpv_set_property_async(mpv_handle* ctx, uint64_t reply_userdata, const char* name, mpv_format format,
                           void* data)
{
    static auto* const f = mpvFunction<decltype(mpv_set_property_async)>("mpv_set_property_async");
    return f ? f(ctx, reply_userdata, name, format, data) : MPV_ERROR_UNINITIALIZED;
}

int mpv_get_property(mpv_handle* ctx, const char* name, mpv_format format, void* data)
{
    static auto* const f = mpvFunction<decltype(mpv_get_property)>("mpv_get_property");
    return f ? f(ctx, name, format, data) : MPV_ERROR_UNINITIALIZED;
}

int mpv_observe_property(mpv_handle* mpv, uint64_t reply_userdata, const char* name, mpv_format format)
{
    static auto* const f = mpvFunction<decltype(mpv_observe_property)>("mpv_observe_property");
    return f ? f(mpv, reply_userdata, name, format) : MPV_ERROR_UNINITIALIZED;
}

int mpv_unobserve_property(mpv_handle* mpv, uint64_t registered_reply_userdata)
{
    static auto* const f = mpvFunction<decltype(mpv_unobserve_property)>("mpv_unobserve_property");
    return f ? f(mpv, registered_reply_userdata) : MPV_ERROR_UNINITIALIZED;
}

int mpv_request_log_messages(mpv_handle* ctx, const char* min_level)
{
    static auto* const f = mpvFunction<decltype(mpv_request_log_messages)>("mpv_request_log_messages");
    return f ? f(ctx, min_level) : MPV_ERROR_UNINITIALIZED;
}

mpv_event* mpv_wait_event(mpv_handle* ctx, double timeout)
{
    static auto* const f = mpvFunction<decltype(mpv_wait_event)>("mpv_wait_event");
    // Null, not an event of type MPV_EVENT_NONE, so an event loop must test the pointer before
    // reading it.
    return f ? f(ctx, timeout) : nullptr;
}

void mpv_wakeup(mpv_handle* ctx)
{
    static auto* const f = mpvFunction<decltype(mpv_wakeup)>("mpv_wakeup");
    if (f)
        f(ctx);
}

mpv_handle* mpv_create_client(mpv_handle* ctx, const char* name)
{
    static auto* const f = mpvFunction<decltype(mpv_create_client)>("mpv_create_client");
    // Null as for mpv_create: no second client without the library.
    return f ? f(ctx, name) : nullptr;
}

void mpv_destroy(mpv_handle* ctx)
{
    static auto* const f = mpvFunction<decltype(mpv_destroy)>("mpv_destroy");
    if (f)
        f(ctx);
}

int mpv_set_option_string(mpv_handle* ctx, const char* name, const char* data)
{
    static auto* const f = mpvFunction<decltype(mpv_set_option_string)>("mpv_set_option_string");
    // Options set before mpv_initialize fail the same way as every other status call.
    return f ? f(ctx, name, data) : MPV_ERROR_UNINITIALIZED;
}

}  // extern "C"
