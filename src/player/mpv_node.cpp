/*
 * Copies libmpv's value trees into owned TMPVNode and TMPVNodeList objects, gives a QVariant view
 * of property data, and builds track entries from the track-list array. LoadFromMPVNode walks
 * libmpv's node depth first: each child is loaded into a fresh node and appended with its key to
 * the parent's list. Assign and the copy operations rebuild that same shape as a deep copy.
 * TMPVValue holds one scalar in libmpv's layout for property calls, and its Value goes through
 * MPVDataToVariant. TMPVTrackList keeps one TMPVTrackInfo for each map in the array.
 */
#include "player/mpv_node.h"

#include <cstring>
#include <new>

namespace {

QString FromUtf8(const char* text)
{
    // A null C string gives a null QString, so a missing key or text reads as empty.
    return text ? QString::fromUtf8(text) : QString();
}

}  // namespace

TMPVNode::TMPVNode() = default;

TMPVNode::~TMPVNode()
{
    Clear();
}

TMPVNode::TMPVNode(const TMPVNode& other)
{
    Assign(other);
}

TMPVNode& TMPVNode::operator=(const TMPVNode& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

void TMPVNode::Clear()
{
    // Every scalar goes back to its default, so a node reloaded with another format keeps no value
    // from the last one.
    m_nFmt = MPV_FORMAT_NONE;
    m_sVal.clear();
    m_fVal = 0;
    m_nVal = 0;
    m_nVal64 = 0;
    m_nBytesLen = 0;
    // Taken out of the field first, so the tree being freed is never reachable from here.
    std::unique_ptr<TMPVNodeList> children = std::move(m_cNodes);
    children.reset();
    m_pBytes.reset();
}

void TMPVNode::Assign(const TMPVNode& node)
{
    if (&node == this)
        return;
    // Clearing first is needed: the child list and byte block are only rebuilt when the source has
    // them, and the list's Assign appends, so old children would otherwise stay.
    Clear();
    m_nFmt = node.m_nFmt;
    m_sVal = node.m_sVal;
    m_fVal = node.m_fVal;
    m_nVal = node.m_nVal;
    m_nVal64 = node.m_nVal64;
    if (node.m_cNodes) {
        m_cNodes = std::make_unique<TMPVNodeList>();
        m_cNodes->Assign(*node.m_cNodes);
    }
    m_nBytesLen = node.m_nBytesLen;
    // The length is copied even when no block is, so ByteLength can be nonzero while BytesPtr is
    // null.
    if (node.m_pBytes && node.m_nBytesLen > 0) {
        m_pBytes = std::make_unique<uint8_t[]>(size_t(node.m_nBytesLen));
        std::memcpy(m_pBytes.get(), node.m_pBytes.get(), size_t(node.m_nBytesLen));
    }
}

bool TMPVNode::LoadFromMPVNode(mpv_node* node, bool freeNode)
{
    if (!node)
        return false;
    Clear();
    // Read as a plain number: libmpv may hand formats this program does not know.
    static_assert(sizeof(node->format) == sizeof(int32_t));
    std::memcpy(&m_nFmt, &node->format, sizeof m_nFmt);
    switch (m_nFmt) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        m_sVal = FromUtf8(node->u.string);
        break;
    case MPV_FORMAT_FLAG:
        m_nVal = node->u.flag;
        break;
    case MPV_FORMAT_INT64:
        m_nVal64 = node->u.int64;
        break;
    case MPV_FORMAT_DOUBLE:
        m_fVal = node->u.double_;
        break;
    case MPV_FORMAT_NODE_ARRAY:
    case MPV_FORMAT_NODE_MAP: {
        // The list is made before the null checks, so an array or map that libmpv sends without a
        // list still has an empty child list.
        m_cNodes = std::make_unique<TMPVNodeList>();
        const mpv_node_list* list = node->u.list;
        if (!list || !list->values)
            break;
        for (int i = 0; i < list->num; ++i) {
            auto child = std::make_unique<TMPVNode>();
            // Children never free anything, because mpv_free_node_contents on the root releases
            // the whole tree after the copy.
            child->LoadFromMPVNode(&list->values[i], false);
            // Only maps carry keys; array entries get a null key, which SetNodes later reads as
            // "array".
            const QString key = list->keys ? FromUtf8(list->keys[i]) : QString();
            // If AddNode fails with -1, that child is dropped and the rest still load.
            m_cNodes->AddNode(key, std::move(child));
        }
        break;
    }
    case MPV_FORMAT_BYTE_ARRAY: {
        const mpv_byte_array* ba = node->u.ba;
        if (ba) {
            m_nBytesLen = ba->size;
            // A byte array with size 0, or with no data, gives ByteLength 0 or the given size but
            // no block.
            if (ba->size > 0 && ba->data) {
                m_pBytes = std::make_unique<uint8_t[]>(ba->size);
                std::memcpy(m_pBytes.get(), ba->data, ba->size);
            }
        }
        break;
    }
    default:
        break;
    }
    // Freeing comes last, after every string has been copied into a QString.
    if (freeNode)
        mpv_free_node_contents(node);
    return true;
}

void TMPVNode::SetAsString(const QString& v)
{
    m_sVal = v;
    m_nFmt = MPV_FORMAT_STRING;
}

void TMPVNode::SetAsBool(bool v)
{
    m_nVal = v ? 1 : 0;
    m_nFmt = MPV_FORMAT_FLAG;
}

void TMPVNode::SetAsInt64(int64_t v)
{
    m_nVal64 = v;
    m_nFmt = MPV_FORMAT_INT64;
}

void TMPVNode::SetAsDouble(double v)
{
    m_fVal = v;
    m_nFmt = MPV_FORMAT_DOUBLE;
}

TMPVNodeList& TMPVNode::Nodes()
{
    // Made on first use, so callers can append to a node that had no children.
    if (!m_cNodes)
        m_cNodes = std::make_unique<TMPVNodeList>();
    return *m_cNodes;
}

void TMPVNode::SetNodes(const TMPVNodeList& nodes)
{
    // The format follows the keys. For keys "", "a" it becomes a map. For all empty keys, or no
    // entries, it becomes an array.
    m_nFmt = MPV_FORMAT_NODE_ARRAY;
    for (int i = 0; i < nodes.Count(); ++i)
        if (!nodes.Key(i).isEmpty()) {
            m_nFmt = MPV_FORMAT_NODE_MAP;
            break;
        }
    // Passing the node's own list only sets the format; any other list is appended after the
    // children already present.
    if (&nodes != m_cNodes.get())
        Nodes().Assign(nodes);
}

int TMPVNode::ChildCount() const
{
    return m_cNodes ? m_cNodes->Count() : 0;
}

QVariant TMPVNode::Value() const
{
    switch (m_nFmt) {
    case MPV_FORMAT_FLAG:
        // A flag reads as int 0 or 1, not as bool.
        return QVariant(int(m_nVal));
    case MPV_FORMAT_INT64:
        return QVariant(qint64(m_nVal64));
    case MPV_FORMAT_DOUBLE:
        return QVariant(m_fVal);
    case MPV_FORMAT_NODE:
    case MPV_FORMAT_NODE_ARRAY:
    case MPV_FORMAT_NODE_MAP:
        // Containers have no scalar view, so they show as text such as "nodes[3]".
        return QVariant(QStringLiteral("nodes[%1]").arg(ChildCount()));
    case MPV_FORMAT_BYTE_ARRAY:
        return QVariant(QStringLiteral("bytes[%1]").arg(m_nBytesLen));
    default:
        // Strings, MPV_FORMAT_NONE and formats this code does not name all give the string field,
        // which is empty unless one was loaded or set.
        return QVariant(m_sVal);
    }
}

int TMPVNodeList::AddNode(const QString& key, std::unique_ptr<TMPVNode> node)
{
    if (!node)
        return -1;
    try {
        m_items.emplace_back(key, std::move(node));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return int(m_items.size()) - 1;
}

void TMPVNodeList::Assign(const TMPVNodeList& source)
{
    if (&source == this) {
        // Appending copies of itself: copy the current entries first.
        const int n = Count();
        for (int i = 0; i < n; ++i)
            AddNode(Key(i), std::make_unique<TMPVNode>(*GetNode(i)));
        return;
    }
    for (int i = 0; i < source.Count(); ++i)
        AddNode(source.Key(i), std::make_unique<TMPVNode>(*source.GetNode(i)));
}

QVariant MPVDataToVariant(mpv_format format, void* data)
{
    // Null data gives an invalid variant for every format.
    if (!data)
        return {};
    switch (format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        // For strings, libmpv's data is a pointer to a char*, so it is dereferenced once more.
        return QVariant(FromUtf8(*static_cast<char**>(data)));
    case MPV_FORMAT_FLAG:
        return QVariant(int(*static_cast<int*>(data)));
    case MPV_FORMAT_INT64:
        return QVariant(qint64(*static_cast<int64_t*>(data)));
    case MPV_FORMAT_DOUBLE:
        return QVariant(*static_cast<double*>(data));
    case MPV_FORMAT_NODE: {
        TMPVNode node;
        // Not freed here, because the node's contents belong to the caller.
        node.LoadFromMPVNode(static_cast<mpv_node*>(data), false);
        return node.Value();
    }
    default:
        return {};
    }
}

TMPVValue::TMPVValue(mpv_format format) : m_format(format) {}

TMPVValue::TMPVValue(mpv_format format, const QVariant& value) : m_format(format)
{
    switch (format) {
    case MPV_FORMAT_FLAG:
        m_flag = value.toBool() ? 1 : 0;
        break;
    case MPV_FORMAT_INT64:
        m_int64 = value.toLongLong();
        break;
    case MPV_FORMAT_DOUBLE:
        m_double = value.toDouble();
        break;
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        m_utf8 = value.toString().toUtf8();
        m_text = m_utf8.constData();  // "" for an empty text, never null
        break;
    default:
        break;
    }
}

TMPVValue::~TMPVValue()
{
    // Only text that libmpv wrote through Data() is freed this way; the own UTF-8 copy goes with
    // m_utf8.
    if (m_text && m_text != m_utf8.constData())
        mpv_free(const_cast<char*>(m_text));
}

void* TMPVValue::Data()
{
    switch (m_format) {
    case MPV_FORMAT_FLAG:
        return &m_flag;
    case MPV_FORMAT_INT64:
        return &m_int64;
    case MPV_FORMAT_DOUBLE:
        return &m_double;
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        // The address of the pointer is handed out, so when libmpv writes a string, m_text points
        // to libmpv's memory, which the destructor then frees.
        return &m_text;
    default:
        return nullptr;
    }
}

QVariant TMPVValue::Value()
{
    // A string value that libmpv never filled reads as an invalid variant, not as an empty text.
    if ((m_format == MPV_FORMAT_STRING || m_format == MPV_FORMAT_OSD_STRING) && !m_text)
        return {};
    return MPVDataToVariant(m_format, Data());
}

const char* TMPVValue::FormatLabel(mpv_format format)
{
    switch (format) {
    case MPV_FORMAT_FLAG:
        return "bool";
    case MPV_FORMAT_INT64:
        return "i64";
    case MPV_FORMAT_DOUBLE:
        return "dbl";
    case MPV_FORMAT_STRING:
        return "str";
    // OSD strings and all other formats give "?".
    default:
        return "?";
    }
}

// Assigning a default-constructed entry resets every field to its member default.
void TMPVTrackInfo::Clear()
{
    *this = TMPVTrackInfo();
}

bool TMPVTrackInfo::LoadFromNode(const TMPVNode& node)
{
    // This check runs before Clear, so a non-map leaves the entry unchanged.
    if (node.Fmt() != MPV_FORMAT_NODE_MAP)
        return false;
    Clear();
    const TMPVNodeList* children = node.NodeList();
    for (int i = 0; children && i < children->Count(); ++i) {
        const QString& key = children->Key(i);
        const TMPVNode& v = *children->GetNode(i);
        if (key == QLatin1String("id")) {
            m_nTrkID = v.AsInt64();
        } else if (key == QLatin1String("type")) {
            // The type is compared in lower case, so "Audio" counts as audio; any other text gives
            // trkUnknown.
            const QString t = v.AsString().toLower();
            m_eTrkType = t == QLatin1String("video")   ? TMPVTrackType::trkVideo
                         : t == QLatin1String("audio") ? TMPVTrackType::trkAudio
                         : t == QLatin1String("sub")   ? TMPVTrackType::trkSub
                                                       : TMPVTrackType::trkUnknown;
        } else if (key == QLatin1String("src-id")) {
            m_nSrcID = v.AsInt64();
        } else if (key == QLatin1String("title")) {
            m_sTitle = v.AsString();
        } else if (key == QLatin1String("lang")) {
            m_sLang = v.AsString();
        } else if (key == QLatin1String("codec")) {
            m_sCodec = v.AsString();
        } else if (key == QLatin1String("default")) {
            m_bDefault = v.AsBool();
        } else if (key == QLatin1String("demux-w") || key == QLatin1String("demux-channel-count")) {
            // One field serves both track kinds, because a track carries either the video keys or
            // the audio keys. Keys not listed here are ignored, and for a repeated key the last
            // value wins.
            m_nVal1 = v.AsInt64();
        } else if (key == QLatin1String("demux-h") || key == QLatin1String("demux-samplerate")) {
            m_nVal2 = v.AsInt64();
        } else if (key == QLatin1String("demux-fps")) {
            m_fVal3 = v.AsDouble();
        } else if (key == QLatin1String("demux-bitrate")) {
            m_nBitrate = v.AsInt64();
        }
    }
    return true;
}

bool TMPVTrackList::LoadFromNode(const TMPVNode& node)
{
    if (node.Fmt() != MPV_FORMAT_NODE_ARRAY)
        return false;
    // For an array, the old entries are dropped even if no new entry loads.
    m_items.clear();
    const TMPVNodeList* children = node.NodeList();
    for (int i = 0; children && i < children->Count(); ++i) {
        auto info = std::make_unique<TMPVTrackInfo>();
        // Children that are not maps are skipped, so Count can be smaller than the array.
        if (info->LoadFromNode(*children->GetNode(i)))
            m_items.push_back(std::move(info));
    }
    return true;
}
