// Our own readers for the two picture formats that Qt has no plugin for: PCX and JPEG 2000.
// They are compiled in as a static image plugin (imported in image_io.cpp), so every
// QImageReader of the program finds them by extension and by content.
#define QT_STATICPLUGIN
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QThread>
#include <QVariant>

#include <openjpeg.h>

#include <algorithm>
#include <limits>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Bytes the process may spend on one decoded picture (the reader's allocation limit).
qint64 allocationBudget()
{
    // The reader's limit is in megabytes, and a value of zero or less means no limit; for example,
    // 256 gives 268435456 bytes.
    const int mb = QImageReader::allocationLimit();
    return mb <= 0 ? std::numeric_limits<qint64>::max() : qint64(mb) * 1024 * 1024;
}

// Reads a 16-bit little-endian value, so bytes 0x80 0x02 give 640.
quint16 le16(const uchar* p) { return quint16(p[0] | (p[1] << 8)); }

// ---------------------------------------------------------------------------------------
// PCX: 128-byte header, run-length coded scan lines (plane after plane within each line),
// 1, 2, 4 or 8 bits per pixel in 1 to 4 planes; a 256-colour palette may follow the data.

struct PcxHeader {
    int bitsPerPixel = 0;
    int planes = 0;
    int bytesPerLine = 0;
    bool rle = false;
    int width = 0;
    int height = 0;
    const uchar* egaPalette = nullptr;  // 16 RGB triples inside the header
};

constexpr int kPcxHeaderSize = 128;

bool parsePcxHeader(const uchar* h, qint64 size, PcxHeader* out)
{
    // Rejects data shorter than the header and data whose first three bytes fall outside the
    // accepted values. The third byte selects run-length coding.
    if (size < kPcxHeaderSize || h[0] != 0x0A || h[1] > 5 || h[2] > 1)
        return false;
    PcxHeader hd;
    hd.rle = h[2] == 1;
    hd.bitsPerPixel = h[3];
    // The bounds are inclusive, so xmin 0 and xmax 639 give a width of 640.
    const int xmin = le16(h + 4), ymin = le16(h + 6), xmax = le16(h + 8), ymax = le16(h + 10);
    hd.planes = h[65];
    hd.bytesPerLine = le16(h + 66);
    hd.egaPalette = h + 16;
    if (xmax < xmin || ymax < ymin)
        return false;
    hd.width = xmax - xmin + 1;
    hd.height = ymax - ymin + 1;
    const bool trueColour = hd.bitsPerPixel == 8 && (hd.planes == 3 || hd.planes == 4);
    // Up to 16 colours the palette is in the header, 256 colours have theirs after the
    // data; any count in between has no palette to read.
    const int indexBits = hd.bitsPerPixel * hd.planes;
    // For example, 1 bit in 4 planes gives 16 colours and passes, while 2 bits in 3 planes gives 6
    // bits and is refused.
    const bool indexed = (hd.bitsPerPixel == 1 || hd.bitsPerPixel == 2 || hd.bitsPerPixel == 4 ||
                          hd.bitsPerPixel == 8) &&
                         hd.planes >= 1 && (indexBits <= 4 || indexBits == 8);
    if (!trueColour && !indexed)
        return false;
    // Each plane's line must hold the visible pixels: 640 pixels at 1 bit need 80 bytes, and 79
    // bytes is refused.
    if (qint64(hd.bytesPerLine) * 8 < qint64(hd.width) * hd.bitsPerPixel)
        return false;
    *out = hd;
    return true;
}

class TPcxHandler final : public QImageIOHandler {
public:
    bool canRead() const override
    {
        if (!device() || !canRead(device()))
            return false;
        // Recording the format lets the reader report "pcx" for content found by sniffing.
        setFormat("pcx");
        return true;
    }

    static bool canRead(QIODevice* dev)
    {
        // peek leaves the device position alone, so read() later sees the whole file.
        const QByteArray head = dev->peek(kPcxHeaderSize);
        PcxHeader hd;
        return parsePcxHeader(reinterpret_cast<const uchar*>(head.constData()), head.size(), &hd);
    }

    bool supportsOption(ImageOption option) const override { return option == Size; }

    QVariant option(ImageOption option) const override
    {
        if (option != Size || !device())
            return {};
        const QByteArray head = device()->peek(kPcxHeaderSize);
        PcxHeader hd;
        if (!parsePcxHeader(reinterpret_cast<const uchar*>(head.constData()), head.size(), &hd))
            return {};
        return QSize(hd.width, hd.height);
    }

    bool read(QImage* image) override
    {
        const QByteArray data = device()->readAll();
        const auto* p = reinterpret_cast<const uchar*>(data.constData());
        PcxHeader hd;
        if (!parsePcxHeader(p, data.size(), &hd))
            return false;
        // The same test as trueColour in parsePcxHeader, because a header that passed allows only
        // 3 or 4 planes at 8 bits.
        const bool trueColour = hd.bitsPerPixel == 8 && hd.planes >= 3;
        QImage out;
        // allocateImage fails on a size over the reader's allocation limit, so a huge header is
        // refused before any decoding.
        if (!QImageIOHandler::allocateImage(QSize(hd.width, hd.height),
                                            trueColour ? (hd.planes == 4 ? QImage::Format_ARGB32
                                                                         : QImage::Format_RGB32)
                                                       : QImage::Format_Indexed8,
                                            &out))
            return false;

        // One decoded line holds every plane of that line back to back: first red, then green,
        // then blue, then alpha for true colour.
        const qint64 lineBytes = qint64(hd.planes) * hd.bytesPerLine;
        std::vector<uchar> line(size_t(lineBytes), 0);
        qint64 pos = kPcxHeaderSize;
        // The run state lives outside the line loop, so a run may carry over from one scan line
        // into the next.
        int runLeft = 0;
        uchar runValue = 0;

        const int bpp = hd.bitsPerPixel;
        for (int y = 0; y < hd.height; ++y) {
            for (qint64 i = 0; i < lineBytes; ++i) {
                if (!readByte(p, data.size(), hd.rle, &pos, &runLeft, &runValue, &line[size_t(i)]))
                    return false;  // truncated data: no half picture
            }
            if (trueColour) {
                // Each plane is a full bytesPerLine wide. Padding past width is read but not used.
                auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
                const uchar* r = line.data();
                const uchar* g = r + hd.bytesPerLine;
                const uchar* b = g + hd.bytesPerLine;
                const uchar* a = hd.planes == 4 ? b + hd.bytesPerLine : nullptr;
                for (int x = 0; x < hd.width; ++x)
                    dst[x] = qRgba(r[x], g[x], b[x], a ? a[x] : 255);
            } else {
                uchar* dst = out.scanLine(y);
                for (int x = 0; x < hd.width; ++x) {
                    int index = 0;
                    for (int plane = 0; plane < hd.planes; ++plane) {
                        const uchar* src = line.data() + qint64(plane) * hd.bytesPerLine;
                        const qint64 bit = qint64(x) * bpp;
                        // Pixels are packed from the most significant bit down. For 2 bits at x=5:
                        // bit 10, byte 1, shift 4, mask 3.
                        const int shift = 8 - bpp - int(bit % 8);
                        const int v = (src[bit / 8] >> shift) & ((1 << bpp) - 1);
                        // Plane p supplies bits p*bpp and up of the palette index, so 1 bit in 4
                        // planes builds a 4-bit index.
                        index |= v << (plane * bpp);
                    }
                    dst[x] = uchar(index);
                }
            }
        }
        if (!trueColour)
            out.setColorTable(palette(hd, p, data.size()));
        *image = out;
        return true;
    }

private:
    static bool readByte(const uchar* p, qint64 size, bool rle, qint64* pos, int* runLeft,
                         uchar* runValue, uchar* out)
    {
        if (!rle) {
            if (*pos >= size)
                return false;
            *out = p[(*pos)++];
            return true;
        }
        // Loops because a run of length zero sets nothing and the next byte must be read.
        while (*runLeft == 0) {
            if (*pos >= size)
                return false;
            const uchar c = p[(*pos)++];
            // A byte without both top bits set is a literal pixel byte; otherwise its low six bits
            // count repeats of the next byte. For example, 0xC3 0x7F gives three 0x7F bytes.
            if ((c & 0xC0) != 0xC0) {
                *out = c;
                return true;
            }
            if (*pos >= size)
                return false;
            *runLeft = c & 0x3F;  // a run of 0 is legal and yields nothing
            *runValue = p[(*pos)++];
        }
        --*runLeft;
        *out = *runValue;
        return true;
    }

    static QList<QRgb> palette(const PcxHeader& hd, const uchar* p, qint64 size)
    {
        const int colours = 1 << (hd.bitsPerPixel * hd.planes);
        QList<QRgb> table;
        // Two colours always map to black and white; the header palette is ignored here.
        if (colours == 2) {
            table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
        } else if (colours == 256) {
            // VGA palette: a 0x0C marker and 768 bytes at the very end of the file.
            if (size >= kPcxHeaderSize + 769 && p[size - 769] == 0x0C) {
                const uchar* pal = p + size - 768;
                for (int i = 0; i < 256; ++i)
                    table.append(qRgb(pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]));
            } else {
                for (int i = 0; i < 256; ++i)
                    table.append(qRgb(i, i, i));
            }
        } else {
            // Up to 16 colours come from the 48 palette bytes in the header.
            for (int i = 0; i < colours; ++i)
                table.append(qRgb(hd.egaPalette[3 * i], hd.egaPalette[3 * i + 1],
                                  hd.egaPalette[3 * i + 2]));
        }
        return table;
    }
};


// ---------------------------------------------------------------------------------------
// JPEG 2000 through OpenJPEG: the JP2 file format and the bare codestream (J2K/JPC/J2C).

const uchar kJp2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
const uchar kJ2kSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};  // SOC then SIZ

enum class J2kKind { None, Jp2, Codestream };

J2kKind sniffJ2k(const QByteArray& head)
{
    // The JP2 container is tested first; otherwise only a bare codestream starting with SOC and
    // SIZ is accepted.
    if (head.size() >= 12 && std::memcmp(head.constData(), kJp2Signature, 12) == 0)
        return J2kKind::Jp2;
    if (head.size() >= 4 && std::memcmp(head.constData(), kJ2kSignature, 4) == 0)
        return J2kKind::Codestream;
    return J2kKind::None;
}

// OpenJPEG reads from memory: the whole file is read from the device first.
struct MemoryStream {
    const uchar* data = nullptr;
    OPJ_SIZE_T size = 0;
    OPJ_SIZE_T pos = 0;
};

OPJ_SIZE_T memRead(void* buffer, OPJ_SIZE_T bytes, void* user)
{
    auto* m = static_cast<MemoryStream*>(user);
    // At the end of the data this returns (OPJ_SIZE_T)-1, which OpenJPEG reads as end of stream.
    if (m->pos >= m->size)
        return OPJ_SIZE_T(-1);
    const OPJ_SIZE_T n = std::min(bytes, m->size - m->pos);
    std::memcpy(buffer, m->data + m->pos, n);
    m->pos += n;
    return n;
}

OPJ_OFF_T memSkip(OPJ_OFF_T bytes, void* user)
{
    auto* m = static_cast<MemoryStream*>(user);
    // The target is clamped to the data, and the distance actually moved is returned. Skipping 100
    // bytes from 10 before the end moves only 10.
    const OPJ_OFF_T target = std::clamp<OPJ_OFF_T>(OPJ_OFF_T(m->pos) + bytes, 0, OPJ_OFF_T(m->size));
    const OPJ_OFF_T moved = target - OPJ_OFF_T(m->pos);
    m->pos = OPJ_SIZE_T(target);
    return moved;
}

OPJ_BOOL memSeek(OPJ_OFF_T to, void* user)
{
    auto* m = static_cast<MemoryStream*>(user);
    // Seeking exactly to the end is allowed; seeking past it fails.
    if (to < 0 || OPJ_SIZE_T(to) > m->size)
        return OPJ_FALSE;
    m->pos = OPJ_SIZE_T(to);
    return OPJ_TRUE;
}

// Drops OpenJPEG's messages so decoding prints nothing.
void quietMessage(const char*, void*) {}

struct CodecDeleter {
    // These deleters let unique_ptr free OpenJPEG objects on every early return.
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// One opened codestream with its header read.
struct J2kDecoder {
    // Points into the caller's byte array, so that array must outlive the decode.
    MemoryStream mem;
    std::unique_ptr<opj_codec_t, CodecDeleter> codec;
    std::unique_ptr<opj_stream_t, StreamDeleter> stream;
    std::unique_ptr<opj_image_t, ImageDeleter> image;

    bool open(const QByteArray& data)
    {
        // The header kind chooses between the JP2 and the raw codestream decoder.
        const J2kKind kind = sniffJ2k(data.left(12));
        if (kind == J2kKind::None)
            return false;
        mem = {reinterpret_cast<const uchar*>(data.constData()), OPJ_SIZE_T(data.size()), 0};
        codec.reset(opj_create_decompress(kind == J2kKind::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
        if (!codec)
            return false;
        opj_set_error_handler(codec.get(), quietMessage, nullptr);
        opj_set_warning_handler(codec.get(), quietMessage, nullptr);
        opj_set_info_handler(codec.get(), quietMessage, nullptr);
        opj_dparameters_t params;
        opj_set_default_decoder_parameters(&params);
        if (!opj_setup_decoder(codec.get(), &params))
            return false;
        // The second argument makes this an input stream, filled by the memory callbacks below.
        stream.reset(opj_stream_create(64 * 1024, OPJ_TRUE));
        if (!stream)
            return false;
        opj_stream_set_user_data(stream.get(), &mem, nullptr);
        // Telling OpenJPEG the total length lets it check seeks and box sizes against the data.
        opj_stream_set_user_data_length(stream.get(), mem.size);
        opj_stream_set_read_function(stream.get(), memRead);
        opj_stream_set_skip_function(stream.get(), memSkip);
        opj_stream_set_seek_function(stream.get(), memSeek);
        opj_image_t* raw = nullptr;
        if (!opj_read_header(stream.get(), codec.get(), &raw)) {
            opj_image_destroy(raw);
            return false;
        }
        image.reset(raw);
        // A picture's sides are counted in int.
        constexpr OPJ_UINT32 kMaxSide = std::numeric_limits<int>::max();
        // Requires at least one component and a non-empty area whose sides fit in int, so size()
        // can cast safely.
        return image->numcomps > 0 && image->x1 > image->x0 && image->y1 > image->y0 &&
               image->x1 - image->x0 <= kMaxSide && image->y1 - image->y0 <= kMaxSide;
    }

    QSize size() const { return QSize(int(image->x1 - image->x0), int(image->y1 - image->y0)); }

    // Fewest resolution levels held by any component (reduce must stay below it).
    int resolutionLevels() const
    {
        opj_codestream_info_v2_t* info = opj_get_cstr_info(codec.get());
        if (!info)
            return 1;
        // This is a starting upper bound that any component's count lowers.
        int levels = 33;
        for (OPJ_UINT32 c = 0; c < info->nbcomps && info->m_default_tile_info.tccp_info; ++c)
            levels = std::min(levels, int(info->m_default_tile_info.tccp_info[c].numresolutions));
        opj_destroy_cstr_info(&info);
        // Returns at least 1, so maxReduce in read() is never negative. Without codestream info,
        // it is 1, which means no reduction.
        return std::max(levels, 1);
    }
};

int to8Bit(OPJ_INT32 sample, const opj_image_comp_t& c)
{
    qint64 v = sample;
    if (c.sgnd)
        v += qint64(1) << (c.prec - 1);
    if (c.prec > 8)
        v >>= (c.prec - 8);
    else if (c.prec < 8)
        v = v * 255 / ((qint64(1) << c.prec) - 1);
    return int(std::clamp<qint64>(v, 0, 255));
}

class TJpeg2000Handler final : public QImageIOHandler {
public:
    bool canRead() const override
    {
        if (!device())
            return false;
        const J2kKind kind = sniffJ2k(device()->peek(12));
        if (kind == J2kKind::None)
            return false;
        // Records which of the two kinds the content is.
        setFormat(kind == J2kKind::Jp2 ? "jp2" : "j2k");
        return true;
    }

    bool supportsOption(ImageOption option) const override
    {
        return option == Size || option == ScaledSize;
    }

    QVariant option(ImageOption option) const override
    {
        if (option == ScaledSize)
            return m_scaledSize;
        if (option != Size || !device())
            return {};
        // The header lies at the start of the file; peek at a generous slice of it.
        J2kDecoder dec;
        // peek reads without consuming, so a later read() still starts at the file's beginning.
        if (!dec.open(device()->peek(256 * 1024)))
            return {};
        return dec.size();
    }

    void setOption(ImageOption option, const QVariant& value) override
    {
        if (option == ScaledSize)
            m_scaledSize = value.toSize();
    }

    bool read(QImage* out) override
    {
        const QByteArray data = device()->readAll();
        J2kDecoder dec;
        if (!dec.open(data))
            return false;
        const QSize full = dec.size();

        // Reduce: halve the resolution as often as the wanted size still fits inside.
        int reduce = 0;
        if (m_scaledSize.isValid() && !m_scaledSize.isEmpty()) {
            const int maxReduce = dec.resolutionLevels() - 1;
            // Halves only while both halved sides still cover the wanted size. For 4000x3000
            // wanted at 900x600: 2000x1500 fits, 1000x750 fits, 500x375 does not, so reduce is 2.
            while (reduce < maxReduce && (full.width() >> (reduce + 1)) >= m_scaledSize.width() &&
                   (full.height() >> (reduce + 1)) >= m_scaledSize.height())
                ++reduce;
        }
        const auto reduced = [reduce](int side) {
            // Rounds up when dividing by 2^reduce: a side of 4001 with reduce 2 gives 1001.
            return int((qint64(side) + (qint64(1) << reduce) - 1) >> reduce);
        };
        const QSize decoded(reduced(full.width()), reduced(full.height()));
        // OpenJPEG keeps 32 bits per sample and component: refuse bombs before it allocates.
        const qint64 samples = qint64(decoded.width()) * decoded.height();
        // Each pixel costs 4 bytes per component inside OpenJPEG plus 4 bytes in the output image.
        // Three components cost 16 bytes, so a 256 MB budget allows 16777216 pixels.
        if (samples > allocationBudget() / (4 * qint64(dec.image->numcomps) + 4))
            return false;
        // The factor must be set before opj_decode, because it decides which resolution gets
        // decoded.
        if (reduce > 0 && !opj_set_decoded_resolution_factor(dec.codec.get(), OPJ_UINT32(reduce)))
            return false;
        // Uses between one and four decoder threads, depending on the machine.
        opj_codec_set_threads(dec.codec.get(), std::clamp(QThread::idealThreadCount(), 1, 4));
        if (!opj_decode(dec.codec.get(), dec.stream.get(), dec.image.get()) ||
            !opj_end_decompress(dec.codec.get(), dec.stream.get()))
            return false;

        QImage img;
        if (!toQImage(*dec.image, decoded, &img))
            return false;
        if (m_scaledSize.isValid() && !m_scaledSize.isEmpty() && img.size() != m_scaledSize)
            img = img.scaled(m_scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        *out = img;
        return !out->isNull();
    }

private:
    // `size`: the picture's area at the decoded resolution.
    static bool toQImage(const opj_image_t& im, QSize size, QImage* out)
    {
        const opj_image_comp_t* comps = im.comps;
        // Every component needs data, a non-zero size and step, and a precision of 1 to 31, so the
        // shifts in to8Bit stay in range.
        for (OPJ_UINT32 c = 0; c < im.numcomps; ++c)
            if (!comps[c].data || comps[c].w == 0 || comps[c].h == 0 || comps[c].prec < 1 ||
                comps[c].prec > 31 || comps[c].dx == 0 || comps[c].dy == 0)
                return false;
        const int w = size.width();
        const int h = size.height();
        const bool colour = im.numcomps >= 3;
        // Two components mean grey plus alpha, and four or more mean colour plus alpha in
        // component 3.
        const bool alpha = im.numcomps == 2 || im.numcomps >= 4;
        // Converts from YCbCr when the image declares sYCC, or when it is not declared sRGB and
        // its second component is subsampled.
        const bool ycc = colour && (im.color_space == OPJ_CLRSPC_SYCC ||
                                    (im.color_space != OPJ_CLRSPC_SRGB &&
                                     (comps[1].dx > 1 || comps[1].dy > 1)));
        if (!QImageIOHandler::allocateImage(QSize(w, h),
                                            alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32, out))
            return false;
        auto sample = [&](int c, int x, int y) {
            const opj_image_comp_t& k = comps[c];
            // Maps the pixel through the component's subsampling step, and clamps to its last
            // sample so rounding past the edge stays inside the buffer.
            const int cx = std::min(int(x / k.dx), int(k.w) - 1);
            const int cy = std::min(int(y / k.dy), int(k.h) - 1);
            return to8Bit(k.data[qint64(cy) * k.w + cx], k);
        };
        for (int y = 0; y < h; ++y) {
            auto* dst = reinterpret_cast<QRgb*>(out->scanLine(y));
            for (int x = 0; x < w; ++x) {
                int r, g, b;
                if (colour) {
                    r = sample(0, x, y);
                    g = sample(1, x, y);
                    b = sample(2, x, y);
                    if (ycc) {
                        // Full-range YCbCr to RGB, with chroma centred on 128. The added 0.5
                        // rounds the result.
                        const double Y = r, cb = g - 128.0, cr = b - 128.0;
                        r = std::clamp(int(Y + 1.402 * cr + 0.5), 0, 255);
                        g = std::clamp(int(Y - 0.344136 * cb - 0.714136 * cr + 0.5), 0, 255);
                        b = std::clamp(int(Y + 1.772 * cb + 0.5), 0, 255);
                    }
                } else {
                    r = g = b = sample(0, x, y);
                }
                const int a = alpha ? sample(colour ? 3 : 1, x, y) : 255;
                dst[x] = qRgba(r, g, b, a);
            }
        }
        return true;
    }

    QSize m_scaledSize;
};

}  // namespace

// The plugin that hands both readers to QImageReader.
class TVantreloImageFormats final : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "image_formats.json")
public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        const QByteArray f = format.toLower();
        // An explicitly named format is claimed without checking the content.
        if (f == "pcx" || f == "jp2" || f == "j2k" || f == "jpc" || f == "j2c")
            return CanRead;
        // Any other named format is left to other plugins, and content is sniffed only when no
        // format was named.
        if (!f.isEmpty() || !device || !device->isReadable())
            return {};
        if (sniffJ2k(device->peek(12)) != J2kKind::None || TPcxHandler::canRead(device))
            return CanRead;
        return {};
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        const QByteArray f = format.toLower();
        QImageIOHandler* handler = nullptr;
        // JPEG 2000 content is recognised by its signature; anything else falls back to the PCX
        // reader, whose canRead() then checks the header.
        if (f == "pcx")
            handler = new TPcxHandler;
        else if (f == "jp2" || f == "j2k" || f == "jpc" || f == "j2c")
            handler = new TJpeg2000Handler;
        else if (device && sniffJ2k(device->peek(12)) != J2kKind::None)
            handler = new TJpeg2000Handler;
        else
            handler = new TPcxHandler;
        // QImageReader takes ownership of the handler it asked for.
        handler->setDevice(device);
        // Keeps a named format as given, lowercased, such as "jpc", instead of the kind canRead()
        // would detect.
        if (!f.isEmpty())
            handler->setFormat(f);
        return handler;
    }
};

#include "image_formats.moc"
