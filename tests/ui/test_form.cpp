// SPDX-License-Identifier: MIT
// The form helper on the 96-DPI test screen (15 twips a pixel).
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "ui/forms/form.h"

class TestForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fontPolicy()
    {
        const QStringList desktopFamilies = QApplication::font().families();
        QWidget window;
        form::InitForm(&window);
        QCOMPARE(window.font().pointSize(), 9);
        QCOMPARE(window.font().families().value(0), QStringLiteral("IPAPGothic"));
        // The whole program shares the face; the desktop's families stay behind it.
        QCOMPARE(QApplication::font().families().value(0), QStringLiteral("IPAPGothic"));
        for (const QString &family : desktopFamilies)
            QVERIFY(QApplication::font().families().contains(family));
        // Applying it again changes nothing.
        const QStringList once = QApplication::font().families();
        form::ApplyProgramFont();
        QCOMPARE(QApplication::font().families(), once);
        // Controls made after InitForm take the window's font.
        auto *button = new QPushButton(QStringLiteral("O&K"), &window);
        QCOMPARE(button->font().pointSize(), 9);
    }

    void placesInTwips()
    {
        QWidget window;
        auto *button = form::Place(new QPushButton(QStringLiteral("今すぐ変更する(&C)"), &window),
                                   240, 360, 2355, 345);
        QCOMPARE(button->geometry(), QRect(16, 24, 157, 23));
        auto *small = form::Place(new QCheckBox(&window), 240, 360, 3000, 600);
        QCOMPARE(small->geometry(), QRect(16, 24, 200, 40)); // room enough: kept as laid out
    }

    // An option whose caption needs more room grows about its middle line and to the right,
    // never past its parent's border.
    void optionsGrowInsideTheirParent_data()
    {
        QTest::addColumn<bool>("radio");
        QTest::newRow("check box") << false;
        QTest::newRow("option button") << true;
    }
    void optionsGrowInsideTheirParent()
    {
        QFETCH(bool, radio);
        QWidget parent;
        parent.resize(200, 100);
        const QString caption = QStringLiteral("起動するたびにセットを変更する、とても長い説明(&E)");
        QWidget *option = radio ? static_cast<QWidget *>(new QRadioButton(caption, &parent))
                                : static_cast<QWidget *>(new QCheckBox(caption, &parent));
        // 10, 40, 40 x 4 pixels: far too small for the caption.
        form::PlaceWidget(option, 150, 600, 600, 60);
        const QRect placed = option->geometry();
        QCOMPARE(placed.left(), 10);
        QVERIFY(placed.height() > 4);
        QVERIFY(qAbs((placed.top() + placed.bottom()) / 2.0 - 41.5) <= 0.5);
        QVERIFY(placed.width() > 40);
        QVERIFY(placed.right() < 200 - 1);
    }
};

QTEST_MAIN(TestForm)
#include "test_form.moc"
