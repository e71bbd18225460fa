/*
 * Decodes GIF and BMP pictures straight into a smaller size without ever holding the whole
 * picture, reads a BMP header on its own, and estimates the memory a JPEG decoder would keep for a
 * whole picture. Each reader pulls bytes through a ByteReader, which buffers the device and
 * records a read past the end in one sticky flag, so parsers check `failed` after a group of
 * reads. The GIF and BMP decoders turn each source row into straight ARGB and hand it to a
 * Reducer, which averages blocks of source pixels into target pixels. A Reducer writes out a
 * target row as soon as all of its source rows have arrived, so the memory held is the target
 * picture plus the sums of the rows still open.
 */
#include "imaging/image_io_scaled.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ImageScaled {

namespace {

// ---------------------------------------------------------------- reading bytes

// Buffered reading of a device; every read past the end gives 0 and sets `failed`.
class ByteReader {
public:
    // The device is not owned; reading starts at the device's current position, and offset()
    // counts the bytes taken from there.
    explicit ByteReader(QIODevice* device) : m_device(device) {}
    // Sticky: once a fill finds no more data, read() and skip() stop and byte() keeps giving 0.
    bool failed = false;

    uint8_t byte()
    {
        // The buffer is refilled only when it has been used up.
        if (m_pos == m_len && !fill()) {
            failed = true;
            return 0;
        }
        return uint8_t(m_buffer[m_pos++]);
    }
    uint16_t le16()
    {
        // The low byte is read in its own statement because the order in which operands are
        // evaluated is unspecified; the same holds in be16() and le32().
        const uint16_t lo = byte();
        return uint16_t(lo | (uint16_t(byte()) << 8));
    }
    uint16_t be16()
    {
        const uint16_t hi = byte();
        return uint16_t((hi << 8) | byte());
    }
    uint32_t le32()
    {
        const uint32_t lo = le16();
        return lo | (uint32_t(le16()) << 16);
    }
    // Copies in chunks of whatever is buffered; when the data ends first, `out` is left partly
    // filled and `failed` is set.
    void read(uint8_t* out, qint64 n)
    {
        while (n > 0 && !failed) {
            if (m_pos == m_len && !fill()) {
                failed = true;
                return;
            }
            const qint64 take = std::min<qint64>(n, m_len - m_pos);
            std::copy_n(m_buffer.data() + m_pos, take, out);
            out += take;
            m_pos += take;
            n -= take;
        }
    }
    // A count of zero or less skips nothing, so callers may pass a length difference without
    // checking its sign.
    void skip(qint64 n)
    {
        while (n > 0 && !failed) {
            if (m_pos == m_len && !fill()) {
                failed = true;
                return;
            }
            const qint64 take = std::min<qint64>(n, m_len - m_pos);
            m_pos += take;
            n -= take;
        }
    }
    // The bytes fetched minus the ones still unread in the buffer: after one full fill of 65536
    // bytes and 100 bytes taken, 65536 - 65436 = 100.
    qint64 offset() const { return m_consumed - (m_len - m_pos); }

private:
    bool fill()
    {
        // An error (-1) and the end of data (0) are both treated as the end.
        m_len = m_device->read(m_buffer.data(), qint64(m_buffer.size()));
        m_pos = 0;
        if (m_len <= 0) {
            m_len = 0;
            return false;
        }
        m_consumed += m_len;
        return true;
    }
    QIODevice* m_device;
    std::array<char, 65536> m_buffer{};
    qint64 m_pos = 0;
    qint64 m_len = 0;
    qint64 m_consumed = 0;
};

// ---------------------------------------------------------------- reducing

// Takes the rows of a source picture (straight ARGB, in any order, each row once) and
// averages them into a picture of `target` size: each source pixel belongs to exactly one
// target pixel. A target row is kept as sums only while some of its source rows are still
// to come, so rows that arrive in order need a few rows of sums.
class Reducer {
public:
    // Precomputes the target column of each source column, and how many source columns and rows
    // fall on each target column and row; these counts are the divisors in flush(). A failed
    // allocation of the output leaves ok() false, which callers check before adding rows.
    Reducer(QSize source, QSize target)
        : m_source(source), m_target(target), m_out(target, QImage::Format_ARGB32_Premultiplied),
          m_col(size_t(source.width())), m_colCount(size_t(target.width()), 0),
          m_rowCount(size_t(target.height()), 0), m_rowsSeen(size_t(target.height()), 0),
          m_sums(size_t(target.height()))
    {
        if (m_out.isNull())
            return;
        m_out.fill(Qt::transparent);
        for (int x = 0; x < source.width(); ++x) {
            // Floor mapping: with a source width of 10 and a target width of 3, columns 0-3 go to
            // 0, 4-6 to 1 and 7-9 to 2, giving counts 4, 3, 3. With the target no wider than the
            // source, every target column gets at least one source column.
            m_col[size_t(x)] = int(int64_t(x) * target.width() / source.width());
            ++m_colCount[size_t(m_col[size_t(x)])];
        }
        for (int y = 0; y < source.height(); ++y)
            ++m_rowCount[size_t(targetRow(y))];
    }
    bool ok() const { return !m_out.isNull(); }

    // Each source row must arrive at most once: m_rowsSeen counts the arrivals of a target row,
    // and the row is written when the count reaches m_rowCount.
    void addRow(int y, const QRgb* row)
    {
        if (y < 0 || y >= m_source.height())
            return;
        const size_t ty = size_t(targetRow(y));
        auto& sums = m_sums[ty];
        // The sums of a target row are allocated on its first source row; make_unique of an array
        // zero-fills them.
        if (!sums)
            sums = std::make_unique<uint32_t[]>(size_t(m_target.width()) * 4);
        uint32_t* s = sums.get();
        for (int x = 0; x < m_source.width(); ++x) {
            const QRgb p = row[x];
            const uint32_t a = qAlpha(p);
            // A transparent pixel adds nothing, yet it still counts in the divisor, so it pulls
            // the average towards transparent.
            if (a == 0)
                continue;  // adds nothing
            uint32_t* cell = s + size_t(m_col[size_t(x)]) * 4;
            if (a == 255) {
                cell[0] += qRed(p);
                cell[1] += qGreen(p);
                cell[2] += qBlue(p);
            } else {
                // Premultiplied, so that transparent pixels add no colour.
                cell[0] += (qRed(p) * a + 127) / 255;
                cell[1] += (qGreen(p) * a + 127) / 255;
                cell[2] += (qBlue(p) * a + 127) / 255;
            }
            // Each sum stays below 2^32 as long as one target pixel covers fewer than about 16.8
            // million source pixels (255 per pixel).
            cell[3] += a;
        }
        // Writing out the row frees its sums at once, which is why rows that arrive in order keep
        // only a few rows of sums alive.
        if (++m_rowsSeen[ty] == m_rowCount[ty])
            flush(ty);
    }

    // The picture; rows that did not arrive whole count their missing pixels as transparent.
    QImage finish()
    {
        // Rows still holding sums are written with their full expected divisor, so a target row
        // that got only 2 of its 3 source rows averages as if the third were transparent.
        for (size_t ty = 0; ty < m_sums.size(); ++ty)
            if (m_sums[ty])
                flush(ty);
        return m_out;
    }

private:
    // The same floor mapping as for columns, applied to rows.
    int targetRow(int y) const { return int(int64_t(y) * m_target.height() / m_source.height()); }
    void flush(size_t ty)
    {
        const uint32_t* s = m_sums[ty].get();
        auto* out = reinterpret_cast<QRgb*>(m_out.scanLine(int(ty)));
        for (int tx = 0; tx < m_target.width(); ++tx) {
            // The number of source pixels in this target pixel, e.g. 4 columns x 3 rows = 12.
            const uint32_t n = m_colCount[size_t(tx)] * m_rowCount[ty];
            const uint32_t* c = s + size_t(tx) * 4;
            // Adding n / 2 rounds to the nearest value; n is zero only for a cell that no source
            // pixel maps to.
            const auto avg = [n](uint32_t v) { return n ? std::min<uint32_t>(255, (v + n / 2) / n) : 0u; };
            const uint32_t a = avg(c[3]);
            // The sums hold premultiplied colour, so their averages are premultiplied too; capping
            // each colour at the alpha keeps the pixel valid for Format_ARGB32_Premultiplied.
            out[tx] = qRgba(int(std::min(avg(c[0]), a)), int(std::min(avg(c[1]), a)), int(std::min(avg(c[2]), a)),
                            int(a));
        }
        // Releasing the sums also marks the row as written, so finish() does not write it again.
        m_sums[ty].reset();
    }

    QSize m_source, m_target;
    QImage m_out;
    std::vector<int> m_col;
    std::vector<uint32_t> m_colCount;
    std::vector<uint32_t> m_rowCount;
    std::vector<uint32_t> m_rowsSeen;
    std::vector<std::unique_ptr<uint32_t[]>> m_sums;
};

// The Reducer only shrinks; a target equal to the source in a dimension is allowed.
bool validTarget(QSize source, QSize target)
{
    return !source.isEmpty() && !target.isEmpty() && target.width() <= source.width()
           && target.height() <= source.height();
}

QImage failed(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return {};
}

// ---------------------------------------------------------------- GIF

// Reads the data sub-blocks of one image as a bit stream (least significant bit first).
class SubBlockBits {
public:
    // Image data comes as sub-blocks, each led by its length byte, and a block of length zero ends
    // the data.
    explicit SubBlockBits(ByteReader& in) : m_in(in) {}
    bool ended = false;

    // The next `n` bits (n <= 12); false at the end of the data.
    bool take(int n, int* code)
    {
        // At most 11 bits are pending before a byte is added, so the accumulator never holds more
        // than 19 bits.
        while (m_bits < n) {
            if (m_left == 0) {
                if (ended)
                    return false;
                m_left = m_in.byte();
                // A failed read or an empty block ends the data for good; later calls return
                // false.
                if (m_in.failed || m_left == 0) {
                    ended = true;
                    return false;
                }
            }
            m_acc |= uint32_t(m_in.byte()) << m_bits;
            m_bits += 8;
            --m_left;
            if (m_in.failed)
                return false;
        }
        *code = int(m_acc & ((1u << n) - 1));
        m_acc >>= n;
        m_bits -= n;
        return true;
    }
    // Skips what is left of the data, up to its terminating empty block.
    void drain()
    {
        // Skips the rest of the current sub-block, then every following sub-block up to and
        // including the empty one, leaving the reader just after the image data.
        if (!ended) {
            m_in.skip(m_left);
            for (uint8_t len = m_in.byte(); !m_in.failed && len != 0; len = m_in.byte())
                m_in.skip(len);
        }
        ended = true;
    }

private:
    ByteReader& m_in;
    uint32_t m_acc = 0;
    int m_bits = 0;
    int m_left = 0;
};

// Entries are red, green, blue triples; callers pass 2 << (flags & 7), which ranges from 2 to 256.
std::vector<QRgb> readColourTable(ByteReader& in, int entries)
{
    std::vector<QRgb> table(static_cast<size_t>(entries));
    for (QRgb& c : table) {
        const int r = in.byte(), g = in.byte(), b = in.byte();
        c = qRgb(r, g, b);
    }
    return table;
}

// Consumes length-prefixed sub-blocks up to and including the empty one, or up to the end of the
// data.
void skipSubBlocks(ByteReader& in)
{
    for (uint8_t len = in.byte(); !in.failed && len != 0; len = in.byte())
        in.skip(len);
}

}  // namespace

// Decodes only the first image of the file, placed on the logical screen, into `target`; what it
// does not cover stays transparent, and `target` must not exceed the screen size.
QImage ReadGif(QIODevice* device, QSize target, QString* error)
{
    ByteReader in(device);
    uint8_t sig[6];
    in.read(sig, 6);
    // Only the first three bytes are checked; the three after them are read and not used.
    if (in.failed || std::string_view(reinterpret_cast<char*>(sig), 3) != "GIF")
        return failed(error, QStringLiteral("Not a GIF file."));
    const int screenWidth = in.le16();  // in this order: arguments are evaluated in any order
    const QSize screen(screenWidth, in.le16());
    const uint8_t flags = in.byte();
    in.skip(2);  // background colour index (not used: uncovered parts stay transparent), aspect
    std::vector<QRgb> global;
    // The global table exists only when the top flag bit is set.
    if (flags & 0x80)
        global = readColourTable(in, 2 << (flags & 7));
    if (in.failed)
        return failed(error, QStringLiteral("The GIF file is cut off."));
    if (!validTarget(screen, target))
        return failed(error, QStringLiteral("No reduced size for this GIF picture."));

    // A transparency index from a control block applies to the image that follows; a later control
    // block replaces it.
    int transparent = -1;
    // Walks the blocks before the first image: extensions are skipped, and any other block than an
    // image start ends the read.
    for (;;) {
        const uint8_t kind = in.byte();
        if (in.failed || kind == 0x3B)
            return failed(error, QStringLiteral("The GIF file holds no picture."));
        if (kind == 0x21) {
            const uint8_t label = in.byte();
            if (label == 0xF9) {
                const uint8_t len = in.byte();
                const uint8_t packed = in.byte();
                in.skip(2);  // delay
                const uint8_t index = in.byte();
                // The control block's declared length is normally 4; the loop skips any extra
                // bytes, and skipSubBlocks then consumes its terminator.
                in.skip(len > 4 ? len - 4 : 0);
                transparent = (packed & 1) ? index : -1;
            }
            skipSubBlocks(in);
            continue;
        }
        if (kind != 0x2C)
            return failed(error, QStringLiteral("The GIF file is damaged."));
        break;
    }

    // The first picture, placed on the logical screen.
    const int left = in.le16(), top = in.le16(), width = in.le16(), height = in.le16();
    const uint8_t imageFlags = in.byte();
    // A local colour table replaces the global one for this image.
    std::vector<QRgb> palette = (imageFlags & 0x80) ? readColourTable(in, 2 << (imageFlags & 7)) : global;
    const bool interlaced = imageFlags & 0x40;
    const int minCodeSize = in.byte();
    // Keeping the minimum code size within 1..11 makes the first code width at most 12 bits, the
    // most the tables hold.
    if (in.failed || minCodeSize < 1 || minCodeSize > 11)
        return failed(error, QStringLiteral("The GIF file is damaged."));
    // Padding to 256 entries lets any byte index the palette; indices beyond the file's table give
    // black.
    palette.resize(256, qRgb(0, 0, 0));
    // With no colour table at all, an index is shown as a grey of that level.
    if (global.empty() && !(imageFlags & 0x80))
        for (int i = 0; i < 256; ++i)
            palette[size_t(i)] = qRgb(i, i, i);
    // The index is a byte, so it always lies inside the padded palette.
    if (transparent >= 0)
        palette[size_t(transparent)] = qRgba(0, 0, 0, 0);

    // The reducer works in screen coordinates, so the frame's offset is applied row by row.
    Reducer reducer(screen, target);
    if (!reducer.ok())
        return failed(error, QStringLiteral("Not enough memory for the picture."));
    // The row buffer is reset to transparent after each frame row, so screen columns outside the
    // frame stay transparent.
    std::vector<QRgb> row(size_t(screen.width()), qRgba(0, 0, 0, 0));
    const std::vector<QRgb> empty(size_t(screen.width()), qRgba(0, 0, 0, 0));
    std::vector<bool> covered(size_t(screen.height()), false);

    // Rows of the frame in the order they come: four passes when interlaced.
    int pass = 0, frameRow = 0, col = 0;
    // Interlaced rows come in four passes starting at rows 0, 4, 2, 1 with steps 8, 8, 4, 2; for a
    // height of 10 the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    const int passStart[4] = {0, 4, 2, 1}, passStep[4] = {8, 8, 4, 2};
    // Frame rows that fall outside the screen are dropped, yet frameRow still advances.
    auto emitRow = [&] {
        const int y = top + frameRow;
        if (y >= 0 && y < screen.height()) {
            reducer.addRow(y, row.data());
            covered[size_t(y)] = true;
        }
        std::fill(row.begin(), row.end(), qRgba(0, 0, 0, 0));
        col = 0;
        if (interlaced) {
            frameRow += passStep[pass];
            // A loop, as small frames have empty passes: with a height of 1, passes 1 and 2 start
            // past the end, so it moves on to pass 3 with frameRow 1, and `done` becomes true.
            while (frameRow >= height && pass < 3) {
                ++pass;
                frameRow = passStart[pass];
            }
        } else {
            ++frameRow;
        }
    };
    bool done = height == 0 || width == 0;
    // Pixels outside the screen are dropped but still count towards the frame width; once the
    // frame is complete further indices are ignored.
    auto put = [&](uint8_t index) {
        if (done)
            return;
        const int x = left + col;
        if (x >= 0 && x < screen.width())
            row[size_t(x)] = palette[index];
        if (++col == width) {
            emitRow();
            done = frameRow >= height;
        }
    };

    // LZW, as GIF uses it: codes from minCodeSize + 1 bits up to 12.
    const int clear = 1 << minCodeSize, endCode = clear + 1;
    // Each code above the end code stands for the string of its prefix code followed by its suffix
    // byte; the stack holds a decoded string in reverse, at most 4096 bytes plus one.
    std::vector<uint16_t> prefix(4096, 0);
    std::vector<uint8_t> suffix(4096, 0), stack(4097);
    // Codes below `clear` are single colour indices.
    for (int i = 0; i < clear; ++i)
        suffix[size_t(i)] = uint8_t(i);
    int codeSize = minCodeSize + 1, next = clear + 2, previous = -1;
    uint8_t first = 0;
    SubBlockBits bits(in);
    int code = 0;
    while (!done && bits.take(codeSize, &code)) {
        // A clear code resets the code width and forgets the table entries added so far.
        if (code == clear) {
            codeSize = minCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == endCode)
            break;
        // The first code after a clear adds no table entry; it must be a plain colour index.
        if (previous < 0) {
            if (code >= clear)
                break;  // damaged: a first code that is no colour
            first = uint8_t(code);
            put(first);
            previous = code;
            continue;
        }
        int cur = code, sp = 0;
        // A code equal to the next free one names the previous string followed by that string's
        // own first byte.
        if (code >= next) {
            if (code > next)
                break;  // damaged
            stack[size_t(sp++)] = first;
            cur = previous;
        }
        // Follows the prefix chain down to a single colour index, pushing suffixes; the limit on
        // sp bounds the walk even when the chain loops.
        while (cur >= clear && sp < 4096) {
            stack[size_t(sp++)] = suffix[size_t(cur)];
            cur = prefix[size_t(cur)];
        }
        first = uint8_t(cur);
        stack[size_t(sp++)] = first;
        // Pops the bytes back off, so they come out in order.
        while (sp > 0)
            put(stack[size_t(--sp)]);
        // Once 4096 codes exist no entries are added and the width stays at 12 bits until a clear
        // code.
        if (next < 4096) {
            prefix[size_t(next)] = uint16_t(previous);
            suffix[size_t(next)] = first;
            ++next;
            // With a minimum code size of 2, clear is 4 and end 5; the first free code is 6 at 3
            // bits, and when next reaches 8 the width grows to 4 bits.
            if (next == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        previous = code;
    }
    // Not a single pixel was decoded.
    if (!done && frameRow == 0 && col == 0 && pass == 0)
        return failed(error, QStringLiteral("The GIF picture holds no data."));
    if (col > 0 && !done)
        emitRow();  // a cut-off file shows what it holds, as other readers do
    // The parts of the screen that the picture does not cover.
    for (int y = 0; y < screen.height(); ++y)
        if (!covered[size_t(y)])
            reducer.addRow(y, empty.data());
    // By here each screen row has been added once, either from the frame or as an empty row, so
    // every target row has been written.
    return reducer.finish();
}

// ---------------------------------------------------------------- BMP

namespace {

// `height` is stored positive once the row order has been taken from its sign into `topDown`.
struct BmpHeader {
    qint64 dataOffset = 0;
    int width = 0, height = 0;
    bool topDown = false;
    int bitCount = 0;
    uint32_t compression = 0;
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    std::vector<QRgb> palette;
};

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

// Reads the file header, then an info header of either 12 bytes or 40 to 124 bytes, then the
// palette; the reader is left at the end of the palette.
bool readBmpHeader(ByteReader& in, BmpHeader* h)
{
    if (in.byte() != 'B' || in.byte() != 'M')
        return false;
    // The eight bytes before the data offset are not needed.
    in.skip(8);
    h->dataOffset = in.le32();
    const uint32_t infoSize = in.le32();
    int paletteEntrySize = 4;
    uint32_t colours = 0;
    if (infoSize == 12) {
        h->width = in.le16();
        // The 12-byte header holds 16-bit sizes, and its height is signed.
        h->height = int16_t(in.le16());
        in.skip(2);
        h->bitCount = in.le16();
        paletteEntrySize = 3;
    } else if (infoSize >= 40 && infoSize <= 124) {
        h->width = int32_t(in.le32());
        h->height = int32_t(in.le32());
        in.skip(2);
        h->bitCount = in.le16();
        h->compression = in.le32();
        in.skip(12);
        colours = in.le32();
        in.skip(4);
        // Counts the bytes of the info header consumed so far, so that the skip below lands at its
        // end.
        uint32_t read = 40;
        // Masks follow the header (V2 and later, or BITFIELDS after a 40-byte header).
        const bool masksInHeader = infoSize >= 52;
        // Masks that follow a 40-byte header lie beyond infoSize, so `read` is not raised for
        // them: with BITFIELDS, 12 mask bytes are read and then 40 - 40 = 0 are skipped. With a
        // 108-byte header, 4 masks give read = 56 and 52 bytes are skipped.
        const bool masksAfter = !masksInHeader && (h->compression == kBitfields || h->compression == kAlphaBitfields);
        if (masksInHeader || masksAfter) {
            const int count = (infoSize >= 56 || h->compression == kAlphaBitfields) ? 4 : 3;
            for (int i = 0; i < count; ++i)
                h->masks[i] = in.le32();
            if (masksInHeader)
                read += uint32_t(count) * 4;
        }
        in.skip(qint64(infoSize) - read);
    } else {
        return false;
    }
    // INT32_MIN is refused because std::abs of it overflows.
    if (in.failed || h->width <= 0 || h->height == 0 || h->height == INT32_MIN)
        return false;
    h->topDown = h->height < 0;
    h->height = std::abs(h->height);
    // Palettes are sized to all 2^bitCount indices, so any index in the pixel data finds an entry;
    // entries the file does not list stay black.
    if (h->bitCount <= 8) {
        const uint32_t max = 1u << h->bitCount;
        // A colour count of zero, or one larger than the bit depth allows, means the full table.
        const uint32_t entries = colours == 0 || colours > max ? max : colours;
        h->palette.assign(max, qRgb(0, 0, 0));
        for (uint32_t i = 0; i < entries; ++i) {
            const int b = in.byte(), g = in.byte(), r = in.byte();
            if (paletteEntrySize == 4)
                in.byte();
            h->palette[i] = qRgb(r, g, b);
        }
    }
    return !in.failed;
}

// Lists the compression and bit-depth pairs that ReadBmp decodes; mask compressions need non-zero
// red, green and blue masks.
bool bmpSupported(const BmpHeader& h)
{
    switch (h.compression) {
    case kRgb:
        return h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8 || h.bitCount == 16 || h.bitCount == 24
               || h.bitCount == 32;
    case kRle8:
        return h.bitCount == 8;
    case kRle4:
        return h.bitCount == 4;
    case kBitfields:
    case kAlphaBitfields:
        return (h.bitCount == 16 || h.bitCount == 32) && h.masks[0] && h.masks[1] && h.masks[2];
    default:
        return false;
    }
}

// One channel from a pixel by its mask, brought to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    // The shift is the position of the lowest mask bit and max the mask shifted down: mask 0x7C00
    // gives shift 10 and max 31.
    explicit Channel(uint32_t m) : mask(m)
    {
        if (!m)
            return;
        while (!((m >> shift) & 1))
            ++shift;
        max = m >> shift;
    }
    // Scales the field to 0..255 with rounding: 31 under max 31 gives (7905 + 15) / 31 = 255;
    // without a mask the given default is returned.
    int value(uint32_t pixel, int none) const
    {
        return mask ? int((((pixel & mask) >> shift) * 255 + max / 2) / max) : none;
    }
};

}  // namespace

// On a header that cannot be read, the size stays invalid and `supported` false.
BmpInfo ReadBmpInfo(QIODevice* device)
{
    ByteReader in(device);
    BmpHeader h;
    BmpInfo info;
    if (!readBmpHeader(in, &h))
        return info;
    info.size = QSize(h.width, h.height);
    info.supported = bmpSupported(h);
    return info;
}

// Decodes into `target` as rows come from the file, without holding the whole picture.
QImage ReadBmp(QIODevice* device, QSize target, QString* error)
{
    ByteReader in(device);
    BmpHeader h;
    if (!readBmpHeader(in, &h))
        return failed(error, QStringLiteral("Not a BMP file, or a damaged one."));
    if (!bmpSupported(h))
        return failed(error, QStringLiteral("This kind of BMP file is not read here."));
    const QSize size(h.width, h.height);
    if (!validTarget(size, target))
        return failed(error, QStringLiteral("No reduced size for this BMP picture."));
    // The header and palette are already consumed, so a data offset pointing back into them is
    // refused.
    if (in.offset() > h.dataOffset)
        return failed(error, QStringLiteral("The BMP file is damaged."));
    in.skip(h.dataOffset - in.offset());

    Reducer reducer(size, target);
    if (!reducer.ok())
        return failed(error, QStringLiteral("Not enough memory for the picture."));
    std::vector<QRgb> row(size_t(h.width), qRgb(0, 0, 0));
    // Rows are stored bottom-up unless the height was negative: file row 0 of a 100-row picture is
    // y = 99.
    auto rowY = [&](int i) { return h.topDown ? i : h.height - 1 - i; };

    if (h.compression == kRle8 || h.compression == kRle4) {
        // Runs and escapes; pixels that are skipped stay black, as other readers show them.
        std::vector<uint8_t> indices(size_t(h.width), 0);
        int i = 0, x = 0;
        // Writes the current row and resets all its indices to zero before starting the next row.
        auto endRow = [&] {
            for (int c = 0; c < h.width; ++c)
                row[size_t(c)] = h.palette[indices[size_t(c)]];
            reducer.addRow(rowY(i), row.data());
            std::fill(indices.begin(), indices.end(), uint8_t(0));
            ++i;
            x = 0;
        };
        const bool four = h.compression == kRle4;
        while (i < h.height && !in.failed) {
            // Each step is a pair: a non-zero count repeats the value, a zero count makes the
            // second byte an escape.
            const uint8_t count = in.byte(), value = in.byte();
            if (in.failed)
                break;
            if (count > 0) {
                // For RLE4 the value holds two indices used in turn, high nibble first: count 5
                // with 0xAB gives A, B, A, B, A.
                for (int k = 0; k < count; ++k, ++x)
                    if (x < h.width)
                        indices[size_t(x)] = four ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value;
            } else if (value == 0) {
                endRow();
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                // A delta ends dy rows first, so when dy is non-zero x becomes dx on the new row.
                const int dx = in.byte(), dy = in.byte();
                for (int k = 0; k < dy && i < h.height; ++k)
                    endRow();
                x += dx;
            } else {
                // Literal mode: n indices follow, two per byte for RLE4; n = 5 takes 3 bytes and
                // then one pad byte.
                const int n = value;
                const int bytes = four ? (n + 1) / 2 : n;
                for (int k = 0; k < bytes; ++k) {
                    const uint8_t b = in.byte();
                    if (four) {
                        if (x < h.width)
                            indices[size_t(x)] = b >> 4;
                        ++x;
                        if (2 * k + 1 < n) {
                            if (x < h.width)
                                indices[size_t(x)] = b & 0x0F;
                            ++x;
                        }
                    } else {
                        if (x < h.width)
                            indices[size_t(x)] = b;
                        ++x;
                    }
                }
                if (bytes & 1)
                    in.byte();  // runs of literal bytes end on a word boundary
            }
        }
        // A row cut off by the end of the data or an end-of-bitmap escape is still written.
        if (x > 0 && i < h.height)
            endRow();
        return reducer.finish();
    }

    // Rows are padded to 4 bytes: 5 pixels at 24 bits give (120 + 31) / 32 * 4 = 16 bytes.
    const qint64 stride = ((qint64(h.width) * h.bitCount + 31) / 32) * 4;
    std::vector<uint8_t> line(static_cast<size_t>(stride));
    const bool masked = h.compression == kBitfields || h.compression == kAlphaBitfields;
    uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
    // Plain 16-bit pixels use five bits for each colour.
    if (!masked && h.bitCount == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
        masks[3] = 0;
    }
    if (!masked && h.bitCount == 32)
        masks[3] = 0;  // the fourth byte of plain 32-bit pixels is padding
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    for (int i = 0; i < h.height; ++i) {
        in.read(line.data(), stride);
        if (in.failed)
            break;  // a cut-off file shows what it holds
        const uint8_t* p = line.data();
        for (int x = 0; x < h.width; ++x) {
            QRgb c;
            switch (h.bitCount) {
            case 1:
                c = h.palette[(p[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                c = h.palette[(p[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
                break;
            case 8:
                c = h.palette[p[x]];
                break;
            case 24:
                c = qRgb(p[3 * x + 2], p[3 * x + 1], p[3 * x]);
                break;
            default: {
                // Pixels are little-endian in the file.
                const uint32_t v = h.bitCount == 16 ? uint32_t(p[2 * x] | (p[2 * x + 1] << 8))
                                                    : uint32_t(p[4 * x]) | (uint32_t(p[4 * x + 1]) << 8)
                                                          | (uint32_t(p[4 * x + 2]) << 16)
                                                          | (uint32_t(p[4 * x + 3]) << 24);
                // Without an alpha mask the pixel is opaque.
                c = qRgba(red.value(v, 0), green.value(v, 0), blue.value(v, 0), alpha.value(v, 255));
            }
            }
            row[size_t(x)] = c;
        }
        reducer.addRow(rowY(i), row.data());
    }
    return reducer.finish();
}

// ---------------------------------------------------------------- JPEG

qint64 JpegWholeImageBytes(QIODevice* device)
{
    // Returns 0 when the header cannot be read or the first scan carries every component of a
    // sequential picture; a caller comparing the result with a limit lets 0 pass.
    ByteReader in(device);
    if (in.byte() != 0xFF || in.byte() != 0xD8)
        return 0;
    bool progressive = false;
    int width = 0, height = 0, hMax = 1, vMax = 1;
    std::vector<std::pair<int, int>> sampling;  // per component
    for (;;) {
        // Each segment must start right after the previous one with 0xFF; any further 0xFF fill
        // bytes are skipped.
        uint8_t marker = in.byte();
        if (in.failed || marker != 0xFF)
            return 0;
        while (marker == 0xFF && !in.failed)
            marker = in.byte();
        if (in.failed || marker == 0xD9)
            return 0;
        // These markers carry no length, so nothing is skipped after them.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;  // markers without a length
        const int len = in.be16();
        if (in.failed || len < 2)
            return 0;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Only the last frame marker before the first scan counts.
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            in.byte();  // sample precision
            height = in.be16();
            width = in.be16();
            const int components = in.byte();
            for (int i = 0; i < components; ++i) {
                in.byte();
                const uint8_t hv = in.byte();
                in.byte();
                const int h = std::max(1, hv >> 4), v = std::max(1, hv & 0x0F);
                sampling.emplace_back(h, v);
                hMax = std::max(hMax, h);
                vMax = std::max(vMax, v);
            }
            // A frame segment holds 8 bytes plus 3 per component; the length includes its own two
            // bytes.
            in.skip(len - 8 - 3 * components);
            continue;
        }
        if (marker == 0xDA) {
            // The first scan: a sequential file that brings its components in separate scans
            // needs the whole picture as well.
            const int inScan = in.byte();
            if (in.failed || sampling.empty() || width <= 0 || height <= 0)
                return 0;
            // In a sequential file the scan holds all components only when its count covers every
            // one of them.
            if (!progressive && inScan >= int(sampling.size()))
                return 0;
            break;
        }
        in.skip(len - 2);
    }
    // What the decoder keeps: every 8 x 8 block of every component, padded to whole MCUs,
    // at 64 coefficients of 2 bytes.
    qint64 bytes = 0;
    // Each component is counted in blocks padded to whole multiples of its sampling factors: for a
    // 100 x 100 picture with luma at 2 x 2 and two chroma components at 1 x 1, luma has 13 blocks
    // each way padded to 14, giving 14 * 14 * 128 = 25088 bytes, and each chroma gives 7 * 7 * 128
    // = 6272, for 37632 in all.
    for (const auto& [h, v] : sampling) {
        const qint64 blocksWide = (qint64(width) * h + 8 * hMax - 1) / (8 * hMax);
        const qint64 blocksHigh = (qint64(height) * v + 8 * vMax - 1) / (8 * vMax);
        bytes += ((blocksWide + h - 1) / h * h) * ((blocksHigh + v - 1) / v * v) * 64 * 2;
    }
    return bytes;
}

}  // namespace ImageScaled
