// Owned copies of libmpv's value trees, their variant view, and the track list built from
// the "track-list" property.
#pragma once

#include <mpv/client.h>

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TMPVNodeList;

// One value copied out of libmpv; a node owns its children and its byte block, so freeing
// the root frees the whole tree. Copying is a deep copy.
class TMPVNode {
public:
    TMPVNode();
    ~TMPVNode();
    TMPVNode(const TMPVNode& other);
    TMPVNode& operator=(const TMPVNode& other);

    void Clear();
    void Assign(const TMPVNode& node);
    // Copies libmpv's tree; false (and nothing changed) for a null pointer. With freeNode
    // the libmpv node's contents are released afterwards.
    bool LoadFromMPVNode(mpv_node* node, bool freeNode);

    int32_t Fmt() const { return m_nFmt; }
    // Each reader returns its own field whatever the format says.
    QString AsString() const { return m_sVal; }
    bool AsBool() const { return m_nVal != 0; }
    int64_t AsInteger() const { return m_nVal64; }
    int64_t AsInt64() const { return m_nVal64; }
    double AsDouble() const { return m_fVal; }
    // Each writer sets its own field and the format; the other fields stay.
    void SetAsString(const QString& v);
    void SetAsBool(bool v);
    void SetAsInteger(int64_t v) { SetAsInt64(v); }
    void SetAsInt64(int64_t v);
    void SetAsDouble(double v);
    const uint8_t* BytesPtr() const { return m_pBytes.get(); }
    uint64_t ByteLength() const { return m_nBytesLen; }
    // Never null: an empty child list is made on first use.
    TMPVNodeList& Nodes();
    // Becomes a node array (a map when any entry has a key); the copies are appended.
    void SetNodes(const TMPVNodeList& nodes);
    // Number of children, 0 without a child list (makes no list).
    int ChildCount() const;
    // The child list, or null while there is none.
    const TMPVNodeList* NodeList() const { return m_cNodes.get(); }
    QVariant Value() const;

private:
    int32_t m_nFmt = MPV_FORMAT_NONE;
    QString m_sVal;
    double m_fVal = 0;
    int32_t m_nVal = 0;
    int64_t m_nVal64 = 0;
    std::unique_ptr<TMPVNodeList> m_cNodes;
    std::unique_ptr<uint8_t[]> m_pBytes;
    uint64_t m_nBytesLen = 0;
};

// Keyed children of a node (empty keys in an array), in libmpv's order; owns its nodes.
class TMPVNodeList {
public:
    TMPVNodeList() = default;
    ~TMPVNodeList() = default;
    TMPVNodeList(const TMPVNodeList&) = delete;
    TMPVNodeList& operator=(const TMPVNodeList&) = delete;

    // Appends the entry and returns its index; -1 when it cannot be added (the node is
    // then freed here).
    int AddNode(const QString& key, std::unique_ptr<TMPVNode> node);
    TMPVNode* GetNode(int index) const { return m_items.at(size_t(index)).second.get(); }
    const QString& Key(int index) const { return m_items.at(size_t(index)).first; }
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }
    // Appends deep copies of every entry of `source`; this list is not emptied first.
    void Assign(const TMPVNodeList& source);

private:
    std::vector<std::pair<QString, std::unique_ptr<TMPVNode>>> m_items;
};

// Variant view of the data of one property change: empty, int (flag), qint64, double or
// QString. Formats without a scalar view (none, arrays, maps, bytes) give an empty variant;
// a node gives its Value().
QVariant MPVDataToVariant(mpv_format format, void* data);

// One value in libmpv's memory layout for a scalar format (flag, 64-bit integer, double or
// text): the buffer libmpv's property calls read from or write into, and the one path
// between it and a variant. A value made from a variant holds its own copy (a text as
// UTF-8, an empty text as ""); a value libmpv has written into frees libmpv's text when it
// goes. Other formats hold nothing (Data() is null).
class TMPVValue {
public:
    // Empty, for libmpv to write into.
    explicit TMPVValue(mpv_format format);
    // `value` converted to `format`: a flag is 0 or 1, a number is converted, a text is
    // the variant's text.
    TMPVValue(mpv_format format, const QVariant& value);
    ~TMPVValue();
    TMPVValue(const TMPVValue&) = delete;
    TMPVValue& operator=(const TMPVValue&) = delete;

    mpv_format Format() const { return m_format; }
    void* Data();
    // The value as a variant (MPVDataToVariant); empty while it holds no text.
    QVariant Value();
    // A short name of the format for log lines: "bool", "i64", "dbl" or "str".
    static const char* FormatLabel(mpv_format format);

private:
    const mpv_format m_format;
    int m_flag = 0;
    int64_t m_int64 = 0;
    double m_double = 0;
    QByteArray m_utf8;
    const char* m_text = nullptr;  // into m_utf8, or a text libmpv handed over
};

enum class TMPVTrackType { trkUnknown = 0, trkVideo, trkAudio, trkSub };

// One entry of "track-list".
class TMPVTrackInfo {
public:
    void Clear();
    // Fills the entry from one map; false (entry unchanged) for anything but a map.
    bool LoadFromNode(const TMPVNode& node);

    int64_t SrcID() const { return m_nSrcID; }
    TMPVTrackType TrackType() const { return m_eTrkType; }
    int64_t TrackID() const { return m_nTrkID; }
    QString Title() const { return m_sTitle; }
    QString Codec() const { return m_sCodec; }
    QString LangID() const { return m_sLang; }
    int64_t BitRate() const { return m_nBitrate; }
    int64_t VideoWidth() const { return m_nVal1; }
    int64_t AudioChannel() const { return m_nVal1; }
    int64_t VideoHeight() const { return m_nVal2; }
    int64_t AudioSampleRate() const { return m_nVal2; }
    double VideoFPS() const { return m_fVal3; }
    bool IsDefault() const { return m_bDefault; }

private:
    int64_t m_nSrcID = 0;
    TMPVTrackType m_eTrkType = TMPVTrackType::trkUnknown;
    int64_t m_nTrkID = 0;
    QString m_sTitle;
    QString m_sCodec;
    QString m_sLang;
    int64_t m_nBitrate = 0;
    int64_t m_nVal1 = 0;  // video width or audio channel count
    int64_t m_nVal2 = 0;  // video height or audio sample rate
    double m_fVal3 = 0;
    bool m_bDefault = false;
};

// The tracks of one file, in libmpv's order; owns its entries.
class TMPVTrackList {
public:
    // Rebuilds the list from the "track-list" array; false (list unchanged) for a non-array.
    bool LoadFromNode(const TMPVNode& node);
    int Count() const { return int(m_items.size()); }
    // Throws std::out_of_range outside 0..Count()-1.
    TMPVTrackInfo* GetItem(int index) const { return m_items.at(size_t(index)).get(); }
    TMPVTrackInfo* Items(int index) const { return GetItem(index); }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TMPVTrackInfo>> m_items;
};
