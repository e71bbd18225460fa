// libmpv value trees, track lists, the state rules and the command text, without a player.
#include "player/mpv_node.h"
#include "player/mpv_player.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>

using S = TMPVPlayerState;

namespace {

// The node points at the caller's text without copying it, so it is valid only while that text
// lives; the const_cast is needed because the mpv_node string field is not const.
mpv_node strNode(const char* s)
{
    mpv_node n{};
    n.format = MPV_FORMAT_STRING;
    n.u.string = const_cast<char*>(s);
    return n;
}

mpv_node intNode(int64_t v)
{
    mpv_node n{};
    n.format = MPV_FORMAT_INT64;
    n.u.int64 = v;
    return n;
}

mpv_node dblNode(double v)
{
    mpv_node n{};
    n.format = MPV_FORMAT_DOUBLE;
    n.u.double_ = v;
    return n;
}

mpv_node flagNode(int v)
{
    mpv_node n{};
    n.format = MPV_FORMAT_FLAG;
    n.u.flag = v;
    return n;
}

// A map node over caller-owned arrays.
struct MapNode {
    std::vector<mpv_node> values;
    std::vector<char*> keys;
    mpv_node_list list{};
    mpv_node node{};
    // list and node point into this object's own vectors and fields, so a MapNode must not be
    // copied, moved or grown after it is built.
    MapNode(std::initializer_list<std::pair<const char*, mpv_node>> entries, bool isMap = true)
    {
        for (const auto& [k, v] : entries) {
            keys.push_back(const_cast<char*>(k));
            values.push_back(v);
        }
        list.num = int(values.size());
        list.values = values.data();
        // An array node is given null keys, while a map node gets one key per value.
        list.keys = isMap ? keys.data() : nullptr;
        node.format = isMap ? MPV_FORMAT_NODE_MAP : MPV_FORMAT_NODE_ARRAY;
        node.u.list = &list;
    }
};

TMPVNode loaded(mpv_node n)
{
    TMPVNode out;
    out.LoadFromMPVNode(&n, false);
    return out;
}

}  // namespace

class TestMpvNode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scalarsLoadAndShowTheirValue_data();
    void scalarsLoadAndShowTheirValue();
    void arraysMapsAndBytes();
    void nullSourceChangesNothing();
    void copyIsDeepAndOutlivesTheSource();
    void typedWritersSetTheirFormat();
    void nodesWriterPicksArrayOrMap();
    void dataToVariant();
    void valueInLibmpvLayout_data();
    void valueInLibmpvLayout();
    void valueWithoutScalarLayout();
    void trackListFromHandBuiltNodes();
    void stateRules_data();
    void stateRules();
    void endThreshold();
    void commandArgsSkipEmptyStrings();
    void numberText_data();
    void numberText();
    void numberTextIgnoresDecimalCommaLocale();
};

void TestMpvNode::scalarsLoadAndShowTheirValue_data()
{
    // kind picks the node to build inside the test, because an mpv_node cannot travel in a data
    // column; fmt and value are the format and the shown value expected.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("fmt");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("string") << 0 << int(MPV_FORMAT_STRING) << QVariant(QString::fromUtf8("Grüße"));
    QTest::newRow("osd string") << 1 << int(MPV_FORMAT_OSD_STRING) << QVariant(QString("00:01"));
    // A null C string is expected to load as a null QString.
    QTest::newRow("null string") << 2 << int(MPV_FORMAT_STRING) << QVariant(QString());
    QTest::newRow("flag") << 3 << int(MPV_FORMAT_FLAG) << QVariant(int(1));
    QTest::newRow("int64") << 4 << int(MPV_FORMAT_INT64) << QVariant(qint64(-9000000000LL));
    QTest::newRow("double") << 5 << int(MPV_FORMAT_DOUBLE) << QVariant(2.5);
    // Both a none format and an unknown format show as an empty string.
    QTest::newRow("none") << 6 << int(MPV_FORMAT_NONE) << QVariant(QString(""));
    QTest::newRow("unknown 42") << 7 << 42 << QVariant(QString(""));
}

void TestMpvNode::scalarsLoadAndShowTheirValue()
{
    QFETCH(int, kind);
    QFETCH(int, fmt);
    QFETCH(QVariant, value);
    mpv_node n{};
    switch (kind) {
    case 0: n = strNode("Grüße"); break;
    case 1: n = strNode("00:01"); n.format = MPV_FORMAT_OSD_STRING; break;
    case 2: n = strNode(nullptr); break;
    case 3: n = flagNode(1); break;
    case 4: n = intNode(-9000000000LL); break;
    case 5: n = dblNode(2.5); break;
    case 6: n.format = MPV_FORMAT_NONE; break;
    default: {
        const int32_t unknown = 42;  // stored as raw bytes, as libmpv would hand it
        std::memcpy(&n.format, &unknown, sizeof unknown);
        n.u.int64 = 77;
        break;
    }
    }
    TMPVNode node;
    node.SetAsDouble(9.0);  // leftovers of an earlier value must go
    QVERIFY(node.LoadFromMPVNode(&n, false));
    QCOMPARE(node.Fmt(), fmt);
    const QVariant v = node.Value();
    QCOMPARE(v.typeId(), value.typeId());
    QCOMPARE(v, value);
    // Only the double row may keep a nonzero double, so the 9.0 set beforehand must be cleared by
    // the load.
    if (kind != 5)
        QCOMPARE(node.AsDouble(), 0.0);
    if (kind == 7)
        QCOMPARE(node.AsInt64(), 0);  // an unknown format copies nothing
}

void TestMpvNode::arraysMapsAndBytes()
{
    MapNode arr({{"", intNode(1)}, {"", intNode(2)}, {"", intNode(3)}}, false);
    TMPVNode a = loaded(arr.node);
    QCOMPARE(a.Fmt(), int(MPV_FORMAT_NODE_ARRAY));
    // A list shows as its child count, here three.
    QCOMPARE(a.Value(), QVariant(QString("nodes[3]")));
    QCOMPARE(a.Nodes().Count(), 3);
    for (int i = 0; i < 3; ++i) {
        // Array children load with null keys.
        QCOMPARE(a.Nodes().Key(i), QString());
        QCOMPARE(a.Nodes().GetNode(i)->AsInt64(), i + 1);
    }

    // Key order is libmpv's, not sorted; nesting is copied.
    MapNode inner({{"x", dblNode(0.5)}});
    MapNode map({{"zeta", strNode("z")}, {"alpha", inner.node}, {"mid", flagNode(0)}});
    TMPVNode m = loaded(map.node);
    QCOMPARE(m.Fmt(), int(MPV_FORMAT_NODE_MAP));
    QCOMPARE(m.Nodes().Key(0), QString("zeta"));
    QCOMPARE(m.Nodes().Key(1), QString("alpha"));
    QCOMPARE(m.Nodes().Key(2), QString("mid"));
    // Child 1 is "alpha", whose only child holds 0.5, which shows that the nested map was copied.
    QCOMPARE(m.Nodes().GetNode(1)->Nodes().GetNode(0)->AsDouble(), 0.5);

    // Empty and value-less lists.
    MapNode empty({}, false);
    QCOMPARE(loaded(empty.node).Value(), QVariant(QString("nodes[0]")));
    mpv_node_list noValues{};
    noValues.num = 5;  // a count without values must not be read
    mpv_node nv{};
    nv.format = MPV_FORMAT_NODE_MAP;
    nv.u.list = &noValues;
    TMPVNode e = loaded(nv);
    QCOMPARE(e.Fmt(), int(MPV_FORMAT_NODE_MAP));
    QCOMPARE(e.Value(), QVariant(QString("nodes[0]")));
    // Even a list with no values loads as an empty child list rather than none.
    QVERIFY(e.NodeList() != nullptr);

    // Byte arrays: an owned copy.
    unsigned char bytes[16];
    // Each byte is i × 3, so byte 5 holds 15; it is read again after the source is zeroed to prove
    // that the loaded node holds its own copy.
    for (int i = 0; i < 16; ++i)
        bytes[i] = uchar(i * 3);
    mpv_byte_array ba{bytes, sizeof bytes};
    mpv_node bn{};
    bn.format = MPV_FORMAT_BYTE_ARRAY;
    bn.u.ba = &ba;
    TMPVNode b = loaded(bn);
    QCOMPARE(b.ByteLength(), quint64(16));
    QCOMPARE(b.Value(), QVariant(QString("bytes[16]")));
    QVERIFY(b.BytesPtr() != bytes);
    std::memset(bytes, 0, sizeof bytes);
    QCOMPARE(int(b.BytesPtr()[5]), 15);
    // A null, zero-length byte array loads as length 0 with a null pointer.
    mpv_byte_array none{nullptr, 0};
    bn.u.ba = &none;
    TMPVNode b0 = loaded(bn);
    QCOMPARE(b0.ByteLength(), quint64(0));
    QVERIFY(b0.BytesPtr() == nullptr);
    QCOMPARE(b0.Value(), QVariant(QString("bytes[0]")));
}

void TestMpvNode::nullSourceChangesNothing()
{
    TMPVNode n;
    n.SetAsString("keep");
    // A null source returns false and leaves the earlier string and format in place.
    QVERIFY(!n.LoadFromMPVNode(nullptr, true));
    QCOMPARE(n.Fmt(), int(MPV_FORMAT_STRING));
    QCOMPARE(n.AsString(), QString("keep"));
}

void TestMpvNode::copyIsDeepAndOutlivesTheSource()
{
    unsigned char bytes[4] = {1, 2, 3, 4};
    mpv_byte_array ba{bytes, sizeof bytes};
    mpv_node bn{};
    bn.format = MPV_FORMAT_BYTE_ARRAY;
    bn.u.ba = &ba;
    MapNode inner({{"title", strNode("deep")}, {"blob", bn}});
    MapNode outer({{"", inner.node}, {"", intNode(7)}}, false);

    auto source = std::make_unique<TMPVNode>();
    source->LoadFromMPVNode(&outer.node, false);
    TMPVNode copy(*source);
    TMPVNode assigned;
    assigned.SetAsString("old");
    assigned = *source;
    // The copies were made before this change, so they must still read "deep".
    source->Nodes().GetNode(0)->Nodes().GetNode(0)->SetAsString("changed");
    source.reset();  // under AddressSanitizer any shared child or block would be a use after free

    for (const TMPVNode* n : {&copy, &assigned}) {
        QCOMPARE(n->Fmt(), int(MPV_FORMAT_NODE_ARRAY));
        const TMPVNode* map = n->NodeList()->GetNode(0);
        QCOMPARE(map->NodeList()->GetNode(0)->AsString(), QString("deep"));
        const TMPVNode* blob = map->NodeList()->GetNode(1);
        QCOMPARE(blob->ByteLength(), quint64(4));
        QCOMPARE(int(blob->BytesPtr()[3]), 4);
        QCOMPARE(n->NodeList()->GetNode(1)->AsInt64(), 7);
    }
    // The two copies hold separate byte blocks, so neither frees the other's.
    QVERIFY(copy.NodeList()->GetNode(0)->NodeList()->GetNode(1)->BytesPtr()
            != assigned.NodeList()->GetNode(0)->NodeList()->GetNode(1)->BytesPtr());

    // Clear resets the format to none, drops the child list and shows an empty string.
    copy.Clear();
    QCOMPARE(copy.Fmt(), int(MPV_FORMAT_NONE));
    QVERIFY(copy.NodeList() == nullptr);
    QCOMPARE(copy.Value(), QVariant(QString("")));
}

void TestMpvNode::typedWritersSetTheirFormat()
{
    TMPVNode n;
    n.SetAsBool(true);
    QCOMPARE(n.Fmt(), int(MPV_FORMAT_FLAG));
    QVERIFY(n.AsBool());
    n.SetAsBool(false);
    QVERIFY(!n.AsBool());
    n.SetAsInteger(12);
    QCOMPARE(n.Fmt(), int(MPV_FORMAT_INT64));
    QCOMPARE(n.AsInt64(), 12);
    n.SetAsDouble(1.25);
    QCOMPARE(n.Fmt(), int(MPV_FORMAT_DOUBLE));
    // Each typed writer sets the format and its own field and leaves the other fields as they
    // were, so 12 survives the double write and 1.25 survives the string write.
    QCOMPARE(n.AsInt64(), 12);  // the other fields stay as they were
    n.SetAsString("s");
    QCOMPARE(n.Fmt(), int(MPV_FORMAT_STRING));
    QCOMPARE(n.AsDouble(), 1.25);
}

// SetNodes makes an array when every key is empty and a map once any key is given.
void TestMpvNode::nodesWriterPicksArrayOrMap()
{
    TMPVNodeList plain;
    plain.AddNode({}, std::make_unique<TMPVNode>());
    TMPVNode a;
    a.SetNodes(plain);
    QCOMPARE(a.Fmt(), int(MPV_FORMAT_NODE_ARRAY));

    TMPVNodeList keyed;
    auto v = std::make_unique<TMPVNode>();
    v->SetAsInt64(5);
    keyed.AddNode({}, std::make_unique<TMPVNode>());
    keyed.AddNode("k", std::move(v));
    a.SetNodes(keyed);
    QCOMPARE(a.Fmt(), int(MPV_FORMAT_NODE_MAP));
    QCOMPARE(a.Nodes().Count(), 3);  // appended after the children already there
    QCOMPARE(a.Nodes().GetNode(2)->AsInt64(), 5);
    // Clearing the source list after SetNodes leaves the node's child intact, so SetNodes copies
    // the children.
    keyed.Clear();
    QCOMPARE(a.Nodes().GetNode(2)->AsInt64(), 5);
}

void TestMpvNode::dataToVariant()
{
    // MPVDataToVariant takes a pointer to the value as libmpv hands it, so a string is passed as a
    // pointer to a char pointer.
    char* text = const_cast<char*>("abc");
    int flag = 1;
    int64_t i64 = 1LL << 40;
    double d = -0.25;
    QCOMPARE(MPVDataToVariant(MPV_FORMAT_STRING, &text), QVariant(QString("abc")));
    // A flag comes back as an int, not a bool.
    QCOMPARE(MPVDataToVariant(MPV_FORMAT_FLAG, &flag).typeId(), QMetaType::Int);
    QCOMPARE(MPVDataToVariant(MPV_FORMAT_INT64, &i64), QVariant(qint64(1LL << 40)));
    QCOMPARE(MPVDataToVariant(MPV_FORMAT_DOUBLE, &d), QVariant(-0.25));
    MapNode arr({{"", intNode(1)}, {"", intNode(2)}}, false);
    QCOMPARE(MPVDataToVariant(MPV_FORMAT_NODE, &arr.node), QVariant(QString("nodes[2]")));
    // A none format gives an invalid variant whether or not data is given, and a map format is
    // refused here; only MPV_FORMAT_NODE reads a node.
    QVERIFY(!MPVDataToVariant(MPV_FORMAT_NONE, nullptr).isValid());
    QVERIFY(!MPVDataToVariant(MPV_FORMAT_NONE, &flag).isValid());
    QVERIFY(!MPVDataToVariant(MPV_FORMAT_NODE_MAP, &arr.node).isValid());
}

void TestMpvNode::valueInLibmpvLayout_data()
{
    QTest::addColumn<int>("fmt");
    QTest::addColumn<QVariant>("in");
    QTest::addColumn<QVariant>("out");
    QTest::newRow("flag true") << int(MPV_FORMAT_FLAG) << QVariant(true) << QVariant(1);
    QTest::newRow("flag false") << int(MPV_FORMAT_FLAG) << QVariant(false) << QVariant(0);
    // Any nonzero flag is written as 1.
    QTest::newRow("flag from 7") << int(MPV_FORMAT_FLAG) << QVariant(7) << QVariant(1);
    QTest::newRow("int64 large") << int(MPV_FORMAT_INT64) << QVariant(qint64(-9000000000LL))
                                 << QVariant(qint64(-9000000000LL));
    QTest::newRow("int64 from int") << int(MPV_FORMAT_INT64) << QVariant(270) << QVariant(qint64(270));
    QTest::newRow("double") << int(MPV_FORMAT_DOUBLE) << QVariant(12.5) << QVariant(12.5);
    QTest::newRow("double from int") << int(MPV_FORMAT_DOUBLE) << QVariant(3) << QVariant(3.0);
    QTest::newRow("text") << int(MPV_FORMAT_STRING) << QVariant(QString::fromUtf8("Grüße/видео"))
                          << QVariant(QString::fromUtf8("Grüße/видео"));
    // A null QString is expected to be written as an empty text.
    QTest::newRow("empty text") << int(MPV_FORMAT_STRING) << QVariant(QString()) << QVariant(QString(""));
}

void TestMpvNode::valueInLibmpvLayout()
{
    QFETCH(int, fmt);
    QFETCH(QVariant, in);
    QFETCH(QVariant, out);
    // The value owns the buffer that Data returns, so the pointer is used only while the value
    // lives.
    TMPVValue value(mpv_format(fmt), in);
    void* data = value.Data();
    QVERIFY(data);
    // Read as libmpv reads the buffer of a property write.
    switch (fmt) {
    case MPV_FORMAT_FLAG:
        QCOMPARE(*static_cast<int*>(data), out.toInt());
        break;
    case MPV_FORMAT_INT64:
        QCOMPARE(*static_cast<int64_t*>(data), out.toLongLong());
        break;
    case MPV_FORMAT_DOUBLE:
        QCOMPARE(*static_cast<double*>(data), out.toDouble());
        break;
    default: {
        // For strings the buffer holds a char pointer, as libmpv expects for a string property
        // write.
        const char* text = *static_cast<const char**>(data);
        QVERIFY(text);  // an empty text is written as "", never as no text
        QCOMPARE(QString::fromUtf8(text), out.toString());
        break;
    }
    }
    const QVariant back = value.Value();
    QCOMPARE(back.typeId(), out.typeId());
    QCOMPARE(back, out);
}

void TestMpvNode::valueWithoutScalarLayout()
{
    // Nothing written into a text buffer: no value, so a read keeps what its caller held.
    TMPVValue empty(MPV_FORMAT_STRING);
    QVERIFY(!empty.Value().isValid());
    // A node format has no scalar layout, so no buffer is given and no value is read back.
    TMPVValue node(MPV_FORMAT_NODE, QVariant(5));
    QVERIFY(!node.Data());
    QVERIFY(!node.Value().isValid());
}

void TestMpvNode::trackListFromHandBuiltNodes()
{
    // The "Video" type is expected to match despite its capital letter, and "unknown-key" to be
    // ignored.
    MapNode video({{"id", intNode(1)}, {"type", strNode("Video")}, {"codec", strNode("h264")},
                   {"demux-w", intNode(640)}, {"demux-h", intNode(480)}, {"demux-fps", dblNode(25)},
                   {"default", flagNode(1)}, {"src-id", intNode(0)}, {"unknown-key", intNode(9)}});
    MapNode audio({{"id", intNode(2)}, {"type", strNode("audio")}, {"lang", strNode("deu")},
                   {"demux-channel-count", intNode(2)}, {"demux-samplerate", intNode(48000)},
                   {"demux-bitrate", intNode(128000)}, {"title", strNode("Kommentar")}});
    // Shared fields: the later key wins; "subtitle" is no known type.
    MapNode mixed({{"type", strNode("subtitle")}, {"demux-w", intNode(640)}, {"demux-channel-count", intNode(2)},
                   {"id", intNode(3)}, {"id", intNode(4)}});
    MapNode noType({{"id", intNode(5)}, {"type", strNode("sub")}, {"type", intNode(3)}});
    // The entry "not a map" is skipped, so five entries give four tracks.
    MapNode arr({{"", video.node}, {"", audio.node}, {"", strNode("not a map")}, {"", mixed.node},
                 {"", noType.node}},
                false);

    TMPVTrackList list;
    QVERIFY(list.LoadFromNode(loaded(arr.node)));
    QCOMPARE(list.Count(), 4);
    const TMPVTrackInfo* v = list.Items(0);
    QCOMPARE(v->TrackType(), TMPVTrackType::trkVideo);
    QCOMPARE(v->TrackID(), 1);
    QCOMPARE(v->Codec(), QString("h264"));
    QCOMPARE(v->VideoWidth(), 640);
    QCOMPARE(v->VideoHeight(), 480);
    QCOMPARE(v->VideoFPS(), 25.0);
    QVERIFY(v->IsDefault());
    const TMPVTrackInfo* a = list.Items(1);
    QCOMPARE(a->TrackType(), TMPVTrackType::trkAudio);
    QCOMPARE(a->LangID(), QString("deu"));
    QCOMPARE(a->AudioChannel(), 2);
    QCOMPARE(a->AudioSampleRate(), 48000);
    QCOMPARE(a->BitRate(), 128000);
    QCOMPARE(a->Title(), QString("Kommentar"));
    QVERIFY(!a->IsDefault());
    const TMPVTrackInfo* m = list.Items(2);
    QCOMPARE(m->TrackType(), TMPVTrackType::trkUnknown);
    // Width and channel count share a field, so the later key's 2 replaces 640; the second "id"
    // wins too, giving 4.
    QCOMPARE(m->VideoWidth(), 2);
    QCOMPARE(m->AudioChannel(), 2);
    QCOMPARE(m->TrackID(), 4);
    // "type" given twice: the later one (no text) leaves the type unknown.
    QCOMPARE(list.Items(3)->TrackType(), TMPVTrackType::trkUnknown);
    // Reading past the end throws instead of returning null.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Items(4));

    // Anything but an array leaves the list as it was; an entry that is no map is refused.
    QVERIFY(!list.LoadFromNode(loaded(video.node)));
    QCOMPARE(list.Count(), 4);
    TMPVTrackInfo info;
    QVERIFY(info.LoadFromNode(loaded(audio.node)));
    // A single track refuses an array and keeps its earlier ID, 2.
    QVERIFY(!info.LoadFromNode(loaded(arr.node)));
    QCOMPARE(info.TrackID(), 2);
    MapNode emptyArr({}, false);
    // An empty array is accepted and empties the list.
    QVERIFY(list.LoadFromNode(loaded(emptyArr.node)));
    QCOMPARE(list.Count(), 0);
}

void TestMpvNode::stateRules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("from");
    QTest::addColumn<double>("pos");
    QTest::addColumn<bool>("flagA");
    QTest::addColumn<bool>("flagB");
    QTest::addColumn<int>("to");
    // 9.95 is the threshold for a 10-second file: EndThreshold puts it 0.05 before the duration.
    const double lenMax = 9.95;
    auto row = [](const char* name, const char* rule, S from, double pos, bool a, bool b, S to) {
        QTest::newRow(name) << QString(rule) << int(from) << pos << a << b << int(to);
    };
    row("play before end", "pos", S::mpsPlay, 9.9, false, false, S::mpsPlay);
    row("play at threshold ends", "pos", S::mpsPlay, lenMax, false, false, S::mpsEnd);
    row("end at threshold-0.1 stays", "pos", S::mpsEnd, lenMax - 0.1, false, false, S::mpsEnd);
    // Ending and resuming use different positions, 9.95 and 9.95 - 0.1 = 9.85, so a position
    // between them keeps whichever state it had.
    row("end below threshold-0.1 plays", "pos", S::mpsEnd, lenMax - 0.1 - 1e-9, false, false, S::mpsPlay);
    row("loading ignores position", "pos", S::mpsLoading, 100, false, false, S::mpsLoading);
    row("pause ignores position", "pos", S::mpsPause, 100, false, false, S::mpsPause);
    row("pause from play", "pause", S::mpsPlay, 0, true, false, S::mpsPause);
    row("pause from end", "pause", S::mpsEnd, 0, true, false, S::mpsPause);
    row("resume from pause", "pause", S::mpsPause, 0, false, false, S::mpsPlay);
    row("resume leaves loading", "pause", S::mpsLoading, 0, false, false, S::mpsLoading);
    row("resume leaves end", "pause", S::mpsEnd, 0, false, false, S::mpsEnd);
    // For "loaded" and "endfile", flagA says whether the event is for the current file; flagB on
    // "endfile" marks a failure.
    row("loaded current plays", "loaded", S::mpsLoading, 0, true, false, S::mpsPlay);
    row("loaded current while paused plays", "loaded", S::mpsPause, 0, true, false, S::mpsPlay);
    row("loaded stale keeps loading", "loaded", S::mpsLoading, 0, false, false, S::mpsLoading);
    row("end of playing file", "endfile", S::mpsPlay, 0, true, false, S::mpsEnd);
    row("end of paused file", "endfile", S::mpsPause, 0, true, false, S::mpsEnd);
    row("end of stale file while loading", "endfile", S::mpsLoading, 0, false, false, S::mpsLoading);
    row("stale end keeps play", "endfile", S::mpsPlay, 0, false, false, S::mpsPlay);
    // An end of the current file while loading, without a failure, keeps the loading state.
    row("replaced while loading", "endfile", S::mpsLoading, 0, true, false, S::mpsLoading);
    // A failure of the current file gives the error state while loading, but only the end state
    // during play.
    row("failed load", "endfile", S::mpsLoading, 0, true, true, S::mpsErr);
    row("stale failure while loading", "endfile", S::mpsLoading, 0, false, true, S::mpsLoading);
    row("failure during play ends", "endfile", S::mpsPlay, 0, true, true, S::mpsEnd);
    row("error stays", "endfile", S::mpsErr, 0, true, false, S::mpsErr);
    // eof-reached: the position 9.9 lies before the threshold, as the last frame of a short clip.
    row("eof ends play before the threshold", "eof", S::mpsPlay, 9.9, true, false, S::mpsEnd);
    row("eof keeps end", "eof", S::mpsEnd, 9.9, true, false, S::mpsEnd);
    row("eof leaves loading", "eof", S::mpsLoading, 9.9, true, false, S::mpsLoading);
    row("eof leaves pause", "eof", S::mpsPause, 9.9, true, false, S::mpsPause);
    row("eof leaves error", "eof", S::mpsErr, 9.9, true, false, S::mpsErr);
    // With eof false, an ended file plays again if the position lies below the resume point, and
    // stays ended at the threshold.
    row("sought back from eof plays", "eof", S::mpsEnd, 9.9, false, false, S::mpsPlay);
    row("no eof at the threshold stays ended", "eof", S::mpsEnd, lenMax, false, false, S::mpsEnd);
    row("no eof leaves play", "eof", S::mpsPlay, 9.9, false, false, S::mpsPlay);
    row("no eof leaves loading", "eof", S::mpsLoading, 0, false, false, S::mpsLoading);
}

void TestMpvNode::stateRules()
{
    QFETCH(QString, rule);
    QFETCH(int, from);
    QFETCH(double, pos);
    QFETCH(bool, flagA);
    QFETCH(bool, flagB);
    QFETCH(int, to);
    const S s = S(from);
    S got = s;
    // Every rule uses the threshold of a 10-second file, matching lenMax in the data rows.
    if (rule == "pos")
        got = MPVState::OnPosition(s, pos, 9.95);
    else if (rule == "pause")
        got = MPVState::OnPause(s, flagA);
    else if (rule == "eof")
        got = MPVState::OnEofReached(s, flagA, pos, 9.95);
    else if (rule == "loaded")
        got = MPVState::OnFileLoaded(s, flagA);
    else
        got = MPVState::OnEndFile(s, flagA, flagB);
    QCOMPARE(int(got), to);
}

void TestMpvNode::endThreshold()
{
    QCOMPARE(MPVState::EndThreshold(3.0), 2.95);
    // Unknown duration: no position ends the file, and no position revives an ended one.
    const double none = MPVState::EndThreshold(0);
    QVERIFY(std::isinf(none));
    QCOMPARE(MPVState::EndThreshold(-1), none);
    QCOMPARE(MPVState::OnPosition(S::mpsPlay, 1e9, none), S::mpsPlay);
    QCOMPARE(MPVState::OnPosition(S::mpsEnd, 0, none), S::mpsEnd);
    // A NaN position changes nothing, because no comparison with it holds.
    QCOMPARE(MPVState::OnPosition(S::mpsPlay, std::nan(""), 1.0), S::mpsPlay);
    // A stream without a duration ends by eof-reached and plays again when sought back.
    QCOMPARE(MPVState::OnEofReached(S::mpsPlay, true, 1e9, none), S::mpsEnd);
    QCOMPARE(MPVState::OnEofReached(S::mpsEnd, false, 5, none), S::mpsPlay);
}

void TestMpvNode::commandArgsSkipEmptyStrings()
{
    // Empty strings are dropped, and the rest are encoded as UTF-8 bytes.
    const auto args = MPVCommandArgs({"seek", "", "absolute"});
    QCOMPARE(args.size(), size_t(2));
    QCOMPARE(args[0], QByteArray("seek"));
    QCOMPARE(args[1], QByteArray("absolute"));
    const auto utf = MPVCommandArgs({"loadfile", QString::fromUtf8("/tmp/Видео ü.mp4")});
    QCOMPARE(utf[1], QString::fromUtf8("/tmp/Видео ü.mp4").toUtf8());
    QVERIFY(MPVCommandArgs({"", ""}).empty());
}

// Up to 15 significant digits are kept, with a point and no trailing zeros; below 0.00001 and from
// 16 digits up, the text switches to E notation.
void TestMpvNode::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 12.0 << "12";
    QTest::newRow("half") << 12.5 << "12.5";
    QTest::newRow("negative") << -5.0 << "-5";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("third") << 1.0 / 3 << "0.333333333333333";
    QTest::newRow("small fixed") << 0.00001 << "0.00001";
    QTest::newRow("tiny") << 0.000001 << "1E-6";
    QTest::newRow("tiny with digits") << -0.0000015 << "-1.5E-6";
    QTest::newRow("15 digits") << 123456789012345.0 << "123456789012345";
    QTest::newRow("16 digits") << 1234567890123456.0 << "1.23456789012346E15";
    QTest::newRow("hours") << 7200.25 << "7200.25";
    // 0.1 + 0.2 is 0.30000000000000004, which rounds to 0.3 at 15 digits.
    QTest::newRow("rounds to 15") << 0.1 + 0.2 << "0.3";
}

void TestMpvNode::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(MPVFloatToStr(value), text);
}

void TestMpvNode::numberTextIgnoresDecimalCommaLocale()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess p;
    // A German locale is built in a temporary folder with localedef, so the test does not depend
    // on the locales installed on the machine, and it is skipped when that fails.
    p.start("localedef", {"-i", "de_DE", "-f", "UTF-8", dir.path() + "/de_DE.UTF-8"});
    const bool built = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit
                       && QFile::exists(dir.path() + "/de_DE.UTF-8/LC_NUMERIC");
    if (!built)
        QSKIP("no locale with a decimal comma could be made (localedef or the locales package is missing)");
    const QByteArray oldPath = qgetenv("LOCPATH");
    // LOCPATH makes the C library look for locales in that folder.
    qputenv("LOCPATH", dir.path().toLocal8Bit());
    const char* set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!set) {
        // The environment is restored before skipping so that later tests see it unchanged.
        qputenv("LOCPATH", oldPath);
        QSKIP("the locale made with localedef could not be selected");
    }
    char probe[32];
    // The probe shows that printf in this locale really writes a comma.
    std::snprintf(probe, sizeof probe, "%.1f", 12.5);
    const QString seek = MPVFloatToStr(12.5);
    const QString tiny = MPVFloatToStr(0.0000025);
    // The C locale and LOCPATH are restored before any comparison, because a failed QCOMPARE
    // returns at once and would leave them changed.
    std::setlocale(LC_NUMERIC, "C");
    if (oldPath.isNull())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", oldPath);
    QCOMPARE(QString(probe), QString("12,5"));  // the locale really uses a comma
    QCOMPARE(seek, QString("12.5"));
    QCOMPARE(tiny, QString("2.5E-6"));
}

// QProcess and QTemporaryDir need only a core application object, with no GUI.
QTEST_GUILESS_MAIN(TestMpvNode)
#include "tst_mpv_node.moc"
