// Placing forms inside other widgets as the layout code expects.
#include "widgets/widget_util.h"

#include <QBoxLayout>
#include <QTest>
#include <QWidget>

class TestWidgetUtil : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void embedFormStacksByAlignment();
};

void TestWidgetUtil::embedFormStacksByAlignment()
{
    QWidget parent;
    parent.resize(400, 600);
    auto* topA = new QWidget;
    auto* topB = new QWidget;
    auto* bottom = new QWidget;
    auto* client = new QWidget;
    auto* hidden = new QWidget;
    topA->setWindowFlag(Qt::Window);  // a top-level form until embedded
    for (QWidget* w : {topA, topB, bottom})
        w->setFixedHeight(50);
    EmbedForm(topA, &parent, true, TAlign::alTop);
    EmbedForm(topB, &parent, true, TAlign::alTop);
    EmbedForm(bottom, &parent, true, TAlign::alBottom);
    EmbedForm(client, &parent, true, TAlign::alClient);
    EmbedForm(hidden, &parent, false, TAlign::alClient);
    QCOMPARE(topA->parentWidget(), &parent);
    QVERIFY(!topA->isWindow());
    QVERIFY(topA->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(hidden->isHidden());
    QVERIFY(!client->isHidden());
    parent.show();
    parent.layout()->activate();
    QCOMPARE(topA->geometry(), QRect(0, 0, 400, 50));
    QCOMPARE(topB->geometry(), QRect(0, 50, 400, 50));
    QCOMPARE(bottom->geometry(), QRect(0, 550, 400, 50));
    QCOMPARE(client->geometry(), QRect(0, 100, 400, 450));

    // Side by side: left children stack from the left, right ones stand at the right edge.
    QWidget row;
    row.resize(600, 100);
    auto* l1 = new QWidget;
    auto* l2 = new QWidget;
    auto* r = new QWidget;
    for (QWidget* w : {l1, l2, r})
        w->setFixedWidth(100);
    EmbedForm(l1, &row, true, TAlign::alLeft);
    EmbedForm(r, &row, true, TAlign::alRight);
    EmbedForm(l2, &row, true, TAlign::alLeft);
    row.show();
    row.layout()->activate();
    QCOMPARE(l1->x(), 0);
    QCOMPARE(l2->x(), 100);
    QCOMPARE(r->x(), 500);
    // Re-aligning moves the child; alNone leaves it placed by hand.
    SetAlign(r, TAlign::alLeft);
    row.layout()->activate();
    QCOMPARE(r->x(), 200);
    SetAlign(r, TAlign::alNone);
    QCOMPARE(row.layout()->indexOf(r), -1);
    QCOMPARE(r->parentWidget(), &row);
}

QTEST_MAIN(TestWidgetUtil)
#include "tst_widget_util.moc"
