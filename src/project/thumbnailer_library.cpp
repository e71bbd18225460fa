// The libffmpegthumbnailer functions the video thumbnails call, taken from the library on the
// first call (see LazyLibrary), so that the program's start does not wait for it and the
// decoders it needs. Without the library no video thumbnail is made.
#include "core/lazy_library.h"

#include <libffmpegthumbnailer/videothumbnailerc.h>

namespace {

LazyLibrary& library()
{
    static LazyLibrary opened(VANTRELO_THUMBNAILER_LIBRARY);
    return opened;
}

template <typename F>
F* thumbnailerFunction(const char* name)
{
    return library().Function<F>(name);
}

}  // namespace

extern "C" {

video_thumbnailer* video_thumbnailer_create(void)
{
    static auto* const f = thumbnailerFunction<decltype(video_thumbnailer_create)>("video_thumbnailer_create");
    return f ? f() : nullptr;
}

void video_thumbnailer_destroy(video_thumbnailer* thumbnailer)
{
    static auto* const f = thumbnailerFunction<decltype(video_thumbnailer_destroy)>("video_thumbnailer_destroy");
    if (f)
        f(thumbnailer);
}

image_data* video_thumbnailer_create_image_data(void)
{
    static auto* const f =
        thumbnailerFunction<decltype(video_thumbnailer_create_image_data)>("video_thumbnailer_create_image_data");
    return f ? f() : nullptr;
}

void video_thumbnailer_destroy_image_data(image_data* data)
{
    static auto* const f =
        thumbnailerFunction<decltype(video_thumbnailer_destroy_image_data)>("video_thumbnailer_destroy_image_data");
    if (f)
        f(data);
}

int video_thumbnailer_generate_thumbnail_to_buffer(video_thumbnailer* thumbnailer, const char* movie_filename,
                                                   image_data* generated_image_data)
{
    static auto* const f = thumbnailerFunction<decltype(video_thumbnailer_generate_thumbnail_to_buffer)>(
        "video_thumbnailer_generate_thumbnail_to_buffer");
    return f ? f(thumbnailer, movie_filename, generated_image_data) : -1;
}

int video_thumbnailer_set_size(video_thumbnailer* thumbnailer, int width, int height)
{
    static auto* const f = thumbnailerFunction<decltype(video_thumbnailer_set_size)>("video_thumbnailer_set_size");
    return f ? f(thumbnailer, width, height) : -1;
}

}  // extern "C"
